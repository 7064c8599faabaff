"""Seeds for the dialog, window and call-sequence targets: the scenarios of
the widget, window, raster, depth and PDF tests encoded in the bytes the
targets decode (fuzz/input_bytes.h, ui_targets.h, calls_target.h).
Events are keys and typed texts: a point's byte count depends on the size
the window gets at run time. Arguments read inside one call are encoded
left to right, as clang evaluates them.
Usage: scenario_seeds.py <corpus dir> <export table dir>"""
import glob, os, re, struct, sys

out, table_dir = sys.argv[1], sys.argv[2]


class Enc:
    def __init__(self):
        self.b = bytearray()

    def u8(self, v):
        self.b.append(v & 0xFF)

    def u32(self, v):
        self.b += struct.pack('>I', v & 0xFFFFFFFF)

    def flag(self, v):
        self.u8(1 if v else 0)

    def range(self, lo, hi, v):
        assert lo <= v <= hi, (lo, hi, v)
        span, d = hi - lo, v - lo
        if span < 256:
            self.u8(d)
        elif span < 65536:
            self.b += struct.pack('>H', d)
        else:
            self.u32(d)

    def any_int(self, v):
        if -2 <= v <= 40:
            self.u8(0); self.range(-2, 40, v)
        elif -1000 <= v <= 1000:
            self.u8(3); self.range(-1000, 1000, v)
        else:
            self.u8(5); self.u32(v)

    def any_float(self, v):
        if v != v:
            self.u8(0)
        elif v in (float('inf'), float('-inf')):
            self.u8(1); self.flag(v > 0)
        elif v * 4 == int(v * 4) and -2000 <= v * 4 <= 2000:
            self.u8(4); self.range(-2000, 2000, int(v * 4))
        else:
            self.u8(3); self.b += struct.pack('>I', struct.unpack('<I', struct.pack('<f', v))[0])

    def text(self, s, most=256):
        data = s.encode('latin-1') if isinstance(s, str) else bytes(s)
        self.range(0, most, len(data))
        self.b += data


def save(target, name, enc):
    with open(os.path.join(out, target, name), 'wb') as f:
        f.write(bytes(enc.b))


# ---- events (keys only) ---------------------------------------------------
KEYS = ['tab', 'left', 'up', 'right', 'down', 'return', 'escape', 'f10', 'space', 'back', 'delete', 'home',
        'end', 'prior', 'next', 'A', 'C', 'V', 'X', 'Z', 'O', 'Q', '0', '5', '9', 'f1']
TYPED = ['12', '-3.5e2', 'abc', 'x y', '..', '/', 'sub/', 'sub', 'missing.txt', 'nowhere/file.dat', '*.txt',
         'a.txt', 'C:\\', '\\\\', '1d5', '', 'ÄÖü', '0x1F', '9999999999', 'sub/../a.txt']


def events(e, items):
    """items: 'key', 'shift+key', 'ctrl+key', 'alt+key', '"text"', 'close', 'up:left' ..."""
    for it in items:
        if it == 'close':
            e.u8(11)
        elif it.startswith('"'):
            e.u8(8); e.u8(TYPED.index(it[1:-1]))
        else:
            *mods, key = it.split('+')
            e.u8(6)
            e.u8((1 if 'shift' in mods else 0) | (2 if 'ctrl' in mods else 0) | (4 if 'alt' in mods else 0))
            e.u8(KEYS.index(key))


# ---- dialogs ----------------------------------------------------------------
KINDS = ['label', 'check', 'push', 'scale', 'vscale', 'bar', 'list', 'droplist', 'box', 'stext', 'table', 'draw',
         'text', 'ltext', 'file', 'popup', 'separator', 'ok', 'base']


def widget(e, kind, parent=0, callback=True, **o):
    e.u8(parent); e.u8(KINDS.index(kind))
    if kind == 'check': e.flag(o.get('on', 0))
    elif kind in ('scale', 'vscale'):
        e.flag(o.get('opt', 0)); e.flag(o.get('positive', 1)); e.range(-1, 3, o.get('decimals', 0))
    elif kind == 'bar': e.range(0, 7, o.get('opt', 0)); e.flag(o.get('typ', 0))
    elif kind == 'list':
        e.range(0, 3, o.get('typ', 0)); e.range(1, 10, o.get('lines', 4)); e.range(0, 11, o.get('sel', 1))
    elif kind == 'droplist': e.range(-40, 40, o.get('opt', 0)); e.range(0, 5, o.get('sel', 1))
    elif kind == 'box': e.range(0, 2, o.get('typ', 0)); e.range(0, 4, o.get('sel', 1))
    elif kind == 'stext': e.range(0, 6, o.get('a', 2)); e.range(0, 20, o.get('b', 5))
    elif kind == 'table':
        e.flag(o.get('o8', 0)); e.flag(o.get('o9', 0))
        for k in ('o10', 'o11', 'o12'): e.range(0, 3, o.get(k, 0))
        e.range(1, 10, o.get('o16', 1)); e.range(0, 2, o.get('mask', 0))
        widths = o.get('widths', 0)
        e.flag(widths)
        if widths: e.range(1, 3, widths)
        e.range(1, 12, o.get('rows', 3)); e.range(1, 6, o.get('columns', 2))
    elif kind == 'draw': e.flag(o.get('typ', 0)); e.flag(o.get('opt', 0))
    elif kind == 'text': e.range(0, 3, o.get('opt', 0)); e.range(0, 2, o.get('typ', 0)); e.flag(o.get('number', 0))
    elif kind == 'ltext': e.range(-10, 110, o.get('width', 50))
    elif kind == 'file': e.flag(o.get('typ', 0)); e.flag(o.get('opt', 0)); e.flag(o.get('txt_mask', 1))
    elif kind == 'popup':
        e.flag(o.get('typ', 0)); e.range(0, 4, o.get('entries', 2))
        return
    elif kind == 'separator': e.flag(o.get('typ', 0))
    elif kind == 'base': e.range(0, 2, o.get('arrangement', 0))
    if kind not in ('label', 'ok', 'separator', 'base', 'table', 'draw'):
        e.u8(1 if callback else 0)


def dialog(name, seed, widgets, keys, arrangement=0, typ11=0, typ9=0, opt21=0, width=None, help_text=False):
    e = Enc()
    e.u32(seed)
    e.flag(typ11)
    if typ9: e.u8(1); e.u8(1)
    else: e.u8(0)
    e.range(0, 3, opt21)
    e.flag(width is not None)
    if width is not None: e.range(-100, 60, width)
    e.flag(help_text)
    e.range(0, 2, arrangement)
    e.range(0, 24, len(widgets))
    for w in widgets:
        w(e)
    e.u8(1)  # not moved
    events(e, keys)
    save('dialog', 'scenario_' + name, e)


W = lambda kind, parent=0, callback=True, **o: (lambda e: widget(e, kind, parent, callback, **o))

# The value tests: a text field, a number field, a check box, OK.
dialog('values', 7, [W('label'), W('text'), W('text', number=1, opt=1), W('check', on=1), W('ok')],
       ['tab', '"abc"', 'tab', '"-3.5e2"', 'tab', 'space', 'tab', 'return'])
# Lists: a list of several lines, a drop-down list, radio boxes, moved by arrows.
dialog('lists', 11, [W('list', lines=5, sel=2), W('droplist', sel=3), W('box', sel=1), W('ok')],
       ['tab', 'down', 'down', 'end', 'tab', 'alt+down', 'down', 'return', 'tab', 'right', 'right', 'tab', 'space'])
# Scales and a progress bar, by keys and page keys.
dialog('scales', 13, [W('scale', decimals=1), W('vscale', positive=0), W('bar', opt=3), W('ok')],
       ['right', 'right', 'next', 'tab', 'prior', 'home', 'end', 'tab', 'return'])
# Tables with masks, typed cells, Tab between cells.
dialog('tables', 17, [W('table', mask=1, rows=4, columns=3, o10=1), W('table', mask=2, rows=2, columns=2, widths=2),
                      W('ok')],
       ['"12"', 'tab', '"1d5"', 'tab', '"abc"', 'down', '"9999999999"', 'shift+tab', 'delete', 'tab', 'tab', 'return'])
# The file field: typed paths, a folder, a name that does not exist.
dialog('files', 19, [W('file'), W('file', typ=1, opt=1, txt_mask=0), W('ok')],
       ['"sub/"', 'return', '"missing.txt"', 'tab', '"nowhere/file.dat"', 'tab', '"sub/../a.txt"', 'return'])
# A menu bar with entries, opened by F10 and Alt, and a push button.
dialog('menus', 23, [W('popup', entries=3), W('popup', typ=1, entries=2), W('push'), W('ok')],
       ['f10', 'down', 'return', 'alt+Z', 'escape', 'f10', 'right', 'down', 'return', 'tab', 'space'])
# A draw widget, scrolled text and a scrolled dialog of many widgets.
dialog('scrolled', 29, [W('draw'), W('stext', a=3, b=10)] + [W('ltext', width=30)] * 8 + [W('ok')],
       ['tab'] * 6 + ['next', 'ctrl+end', 'ctrl+home', '"x y"', 'return'], arrangement=1, opt21=2)
# Nested containers and callbacks on every widget; closed by its frame.
dialog('nested', 31, [W('base', arrangement=1), W('check', parent=1), W('push', parent=1), W('base', parent=1),
                      W('text', parent=2), W('separator'), W('list', parent=2, lines=3), W('ok')],
       ['tab', 'space', 'tab', 'return', 'tab', '"12"', 'ctrl+A', 'ctrl+C', 'ctrl+V', 'close'],
       typ11=1, width=20, help_text=True)
# Escape and F1 on a help dialog.
dialog('escape', 37, [W('ltext'), W('droplist', opt=10), W('ok')], ['f1', 'escape', 'tab', 'escape'],
       help_text=True, typ9=1)


# ---- graphics windows -------------------------------------------------------
def window(name, code_index, steps, page=(3000, 2100), size_mode=1, place=(20, 20, 300, 200), buffer=0, options=0):
    e = Enc()
    e.u8(code_index)
    e.range(-1, 4000, page[0]); e.range(-1, 3000, page[1]); e.range(-1, 3, size_mode)
    x, y, w, h = place
    e.range(-50, 300, x); e.range(-50, 300, y); e.range(0, 500, w); e.range(0, 400, h)
    e.u8(0)  # resolution
    e.range(0, 2, buffer); e.range(0, 3, options)
    for s in steps:
        s(e)
    save('window', 'scenario_' + name, e)


def draw(colour, lines, fill, symbol, char):
    def f(e):
        e.u8(0); e.any_int(colour)
        e.range(1, 6, len(lines))
        for x, y, pen in lines:
            e.range(-50, 600, x); e.range(-50, 500, y); e.range(0, 3, pen)
        for v, lo, hi in zip(fill, (-10, -10, -5, -5, 0), (300, 300, 300, 300, 255)):
            e.range(lo, hi, v)
        for v, lo, hi in zip(symbol, (-1, 0, 0, 0), (20, 300, 300, 30)):
            e.range(lo, hi, v)
        for v, lo, hi in zip(char, (0, 0, 0), (255, 300, 300)):
            e.range(lo, hi, v)
    return f


def keys(*items):
    def f(e):
        e.u8(1); e.range(1, 40, len(items)); events(e, items)
    return f


def cursor(kind, capacity=8):  # kind 0..1: qqwcu1/2 (polylines), 2..5: qqwcu3..6
    def f(e):
        if kind < 2:
            e.u8(4); e.range(-1, 16, capacity); e.flag(kind == 0)
        else:
            e.u8(5); e.range(-1, 6, 2); e.u8(kind - 2)
    return f


def pause(mode, extra=0):
    def f(e):
        e.u8(6); e.range(0, 5, mode)
        if mode == 4: e.range(0, 20, extra)
        else: e.range(0, 2, extra)
    return f


def second(op, code=1, arg=1):  # op 0 open, 1 select, 2 close, 3 hide
    def f(e):
        e.u8(9); e.range(0, 8, code); e.range(0, 200, 40); e.range(0, 200, 40); e.range(0, 300, 120)
        e.range(0, 300, 90); e.u8(op)
        if op: e.range(-1, 9, arg)
        if op == 3: e.flag(1)
    return f


simple = lambda k: (lambda e: (e.u8(8), e.u8(k)))
title = lambda e: (e.u8(11), e.flag(1))
newpage = lambda e: e.u8(7)

lines = [(10, 10, 3), (200, 150, 2), (20, 180, 2)]
window('draw_pause', 0, [draw(0x010000FF, lines, (10, 10, 60, 40, 7), (3, 100, 100, 12), (65, 30, 30)), title,
                         keys('return'), pause(0)])
window('pause_modes', 1, [draw(5, lines[:2], (0, 0, 300, 300, 255), (20, 50, 50, 8), (66, 10, 10)), keys('space'),
                          pause(1), newpage, keys('escape'), pause(2, 1), pause(4, 3)], buffer=1)
window('cursors', 2, [draw(1, lines, (5, 5, 20, 20, 40), (16, 30, 30, 8), (90, 5, 5)), keys('return', 'escape'),
                      cursor(0), keys('escape'), cursor(1, 3), cursor(2), cursor(3), cursor(4), cursor(5),
                      pause(3)])
window('two_windows', 3, [second(0, 2), draw(3, lines, (1, 1, 50, 50, 3), (0, 10, 10, 5), (48, 1, 1)), second(1, arg=1),
                          second(3, arg=2), simple(0), simple(1), simple(2), second(2, arg=2), pause(3)],
       page=(4000, 2800), size_mode=0, buffer=2, options=1)
window('palette', 4, [draw(0, [(1, 1, 3), (60, 40, 2)], (10, 10, 20, 20, 200), (20, 30, 30, 30), (255, 299, 299)),
                      keys('ctrl+C', 'tab', 'f10'), pause(5), simple(3)], size_mode=2, place=(0, 0, 0, 0))
window('edges', 5, [draw(-1, [(-50, -50, 3), (600, 500, 2)], (-10, -10, -5, -5, 0), (-1, 0, 0, 0), (0, 0, 0)),
                    pause(4, 20)], page=(-1, -1), size_mode=-1, place=(-50, -50, 500, 400), options=3)


# ---- call sequences ---------------------------------------------------------
def routines():
    kinds_of = {'int': 'i', 'float': 'f', 'tor_addr': 'a', 'int*': 'I', 'float*': 'F', 'unsigned short*': 'S',
                'unsigned char*': 'B', 'void*': 'B', 'tor_addr*': 'A'}
    out_list = []
    for table in sorted(glob.glob(os.path.join(table_dir, '*.tbl'))):
        for line in open(table):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            m = re.match(r'^([A-Za-z_]\w*)\s+(\d+)\s*(.*)$', line)
            name, args = m.group(1), m.group(3).strip()
            arg_list = []
            if args and args != 'void':
                for part in args.split(','):
                    t, a = re.match(r'^(.*[ *])([A-Za-z_]\w*)$', part.strip()).groups()
                    t = re.sub(r'\s+', ' ', t).replace(' *', '*').strip()
                    base = re.sub(r'^const ', '', t)
                    kind = 't' if t == 'const char*' else 'T' if t == 'char*' else kinds_of[base]
                    arg_list.append((kind, a))
            out_list.append((name, arg_list))
    return out_list


ROUTINES = routines()
INDEX = {name: k for k, (name, _) in enumerate(ROUTINES)}
FILE_CHARS = 'abcxyz019._'


def file_name(e, s):
    e.range(0, 10, len(s))
    for c in s:
        e.u8(FILE_CHARS.index(c))


def call(e, name, *values):
    e.range(0, len(ROUTINES) - 1, INDEX[name])
    args = dict(ROUTINES)[name]
    assert len(args) == len(values), (name, args)
    for (kind, arg), v in zip(args, values):
        is_file = arg in ('name', 'filename', 'file', 'directory') or (name == 'qqppng' and arg == 'target')
        # Handles are never made here, so a window argument reads no choice.
        assert not (kind == 'A' or (kind == 'I' and arg == 'handle')), name
        if kind == 'i': e.any_int(v)
        elif kind == 'f': e.any_float(v)
        elif kind == 'a':
            if arg in ('callback', 'routine'): e.flag(v)
            elif arg == 'value': e.text(v); e.u8(1)
            else: e.any_int(v)
        elif kind in 'IF':
            v = v if isinstance(v, list) else [v]
            e.range(1, 8, len(v))
            for x in v:
                (e.any_int if kind == 'I' else e.any_float)(x)
        elif kind == 'B':
            if is_file: file_name(e, v)
            else:
                e.range(0, 64, len(v)); e.b += bytes(v)
        elif kind in 'tT':
            if is_file: file_name(e, v)
            else: e.text(v)


def sequence(name, calls):
    e = Enc()
    for c in calls:
        call(e, *c)
    save('calls', 'scenario_' + name, e)


xs, ys = [10.0, 200.0, 120.0, 10.0], [10.0, 20.0, 150.0, 10.0]
sequence('raster', [('qqvini', 320, 200, 0, 0, 1, 0), ('qqvclr', 7), ('qqvdrw', 5, 5, 0), ('qqvdrw', 300, 190, 1),
                    ('qqvlin', 0, 199, 319, 0), ('qqvfll', 20, 20, 80, 60, 3), ('qqvpol', xs, ys, 4, 0),
                    ('qqvsym', 3, 100, 100, 9), ('qqvpix', 1, 1, 255), ('qqvrpx', 1, 1, 0),
                    ('qqvfil', 'xa.b', 0, 0), ('qqvfin',)])
sequence('raster_twice', [('qqvini', 16, 16, 0, 0, 0, 0), ('qqvini', 16, 16, 0, 0, 0, 0), ('qqvfin',), ('qqvfin',),
                          ('qqvdrw', 1, 1, 1), ('qqvfll', 0, 0, 5, 5, 1), ('qqvrow', [1, 2, 3], 0, 0, 3)])
sequence('raster_edges', [('qqvini', -1, 2147483647, 0, 0, 1, 0), ('qqvini', 40, 30, 0, 0, 1, 0),
                          ('qqvlin', -2147483648, 0, 2147483647, 29, ), ('qqvfll', 40, 30, -5, -5, 1000),
                          ('qqvpol', [float('nan'), float('inf')], [0.5, -1e30], 64, 0), ('qqvfin',)])
sequence('depth', [('qqvini', 64, 48, 0, 0, 1, 0), ('qqzbuf', 1, 0), ('qqztri', [1, 60, 30], [1, 5, 40], [1, 2, 3],
                    [0.5, 0.25, 1.0], 1), ('qqzlin', [0, 63], [0, 47], 4, [0.0, 1.0], 1), ('qqzbuf', 0, 0),
                    ('qqsini', 1, 16, 0), ('qqsput', [0.0, 1.0, 0.0], [0.0, 0.0, 1.0], [0.5], 2.0, 3),
                    ('qqsget', [0.0], [0.0], 1, [0.0], 0), ('qqsini', 0, 0, 0), ('qqvfin',)])
sequence('seed_grid', [('qqseed1', [0.0], [1.0], [0.0], [1.0], [0.0], [1.0], [0.25], [8], [0], [0]),
                       ('qqseed2', [0.0, 0.5, 1.0], [0.0, 0.5, 1.0], [0.0, 0.25, 1.0], [3], [3], [0]),
                       ('qqseed3', [0.5], [0.5], [0.0], [1.0], [0]),
                       ('qqdlau', [0.0, 1.0, 0.0, 1.0], [0.0, 0.0, 1.0, 1.0], 4, [0], [0], [0], 8, [0], [0])])
sequence('pdf', [('qqpdf1', 'a.c', 600, 400, 0, 0), ('qqpdf3', 255, 0, 0, 0), ('qqpdf2', [10.0], [10.0], 0),
                 ('qqpdf2', [200.0], [150.0], 1), ('qqpdf4', [5.0], [5.0], [50.0], [40.0]),
                 ('qqpdf9', 'Outline', [1], [0]), ('qqpdf7', list(b'q 1 0 0 1 0 0 cm Q'), 18),
                 ('qqpfree',), ('qqpdf2', [1.0], [1.0], 1)])
sequence('pdf_memory', [('qqpdf1', '', 200, 100, 1, 0), ('qqpdf3', 0, 0, 255, 1), ('qqpdf2', [0.0], [0.0], 0),
                        ('qqpdf6', [], [64], [0]), ('qqpfree',), ('qqpfree',)])
sequence('window', [('qqwini', 72, [3000], [2100], [1], [10], [10], [200], [150], [0], '', [0], [0], [0]),
                    ('qqwclr', 16711935), ('qqwdrw', 1, 1, 3), ('qqwdrw', 60, 40, 2), ('qqwfll', 10, 10, 20, 20, 40),
                    ('qqwfnt', 'a', 14, 90, [0], [0]), ('qqwcha', 65, 20, 20, 0), ('qqwtit', 'round'),
                    ('qqwfin', 3), ('qqwfree',), ('qqwdrw', 1, 1, 2), ('qqwfree',)])
sequence('widgets', [('qqdlab', 1, 'early', [0]), ('qqdini', 0, [0]), ('qqdlab', 1, 'Label', [0]),
                     ('qqdlis', 1, 'a|b|c', 2, [0]), ('qqdlis', 99, 'x', 5, [0]), ('qqdok', 1, [0]), ('qqdfin',),
                     ('qqdfin',), ('qqdfree',), ('qqdok', 1, [0])])
