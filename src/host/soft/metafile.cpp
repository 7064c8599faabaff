// Soft host metafiles: a recording context that writes a standard Windows
// metafile (the 18-byte header, one record per call, the end record).
// Objects get the lowest free slot of the file's object table when first
// selected and give it back when deleted, as a player numbers them.
#include <algorithm>
#include <cstdio>
#include <new>

#include "host/soft/internal.h"

namespace host::soft::detail {

// Collects the drawing calls made on a metafile context as 16-bit words in memory and lays them
// out as a file image when the context is closed. CreateMetaFileA attaches a recorder to a new
// context, the meta_ functions append records to it, and CloseMetaFile puts the header in front
// and deletes the context. Contexts being recorded are also listed in recorders(), so that
// deleting an object reaches every recording that uses it. A listed context must have a recorder,
// because meta_object_deleted uses it without a check.
struct MetaRecorder {
  std::string path;
  std::FILE* file = nullptr;
  std::vector<uint16_t> words;
  // Freed slots are zeroed and the vector never shrinks, so its size at the end is the largest
  // number of slots ever in use, which the header needs.
  std::vector<uintptr_t> objects;  // slot -> handle; 0 free
  size_t max_record = 0;
  // Set when a record could not be stored and never cleared; CloseMetaFile then gives up the whole
  // metafile.
  bool failed = false;
};

namespace {
std::vector<Dc*>& recorders() {
  static std::vector<Dc*> v;
  return v;
}

// The size counts words and includes the three words of size and function: selecting slot 2 has
// one parameter and becomes 4, 0, 0x012D, 2. Running out of memory can leave half a record behind,
// which is why the failure spoils the recording instead of being passed on.
void push_record(MetaRecorder* m, uint16_t function, const uint16_t* params, size_t n) {
  try {
    size_t size = 3 + n;
    m->words.push_back(uint16_t(size));
    m->words.push_back(uint16_t(size >> 16));
    m->words.push_back(function);
    m->words.insert(m->words.end(), params, params + n);
    m->max_record = std::max(m->max_record, size);
  } catch (const std::bad_alloc&) {
    m->failed = true;
  }
}

// Low word first: RGB(255, 0, 0) is 0x000000FF and becomes 0x00FF, 0x0000.
void push_colour(std::vector<uint16_t>& w, COLORREF c) {
  w.push_back(uint16_t(c));
  w.push_back(uint16_t(c >> 16));
}

// The record that creates an object in the file; false when the object
// kind has none.
bool create_record(MetaRecorder* m, Object* o) {
  std::vector<uint16_t> w;
  uint16_t fn = 0;
  switch (o->kind) {
    case Kind::pen: {
      Pen* p = static_cast<Pen*>(o);
      fn = 0x02FA;
      w.push_back(uint16_t(p->style));
      w.push_back(uint16_t(p->width));
      // The record holds the width as a point, whose y is not used.
      w.push_back(0);
      push_colour(w, p->colour);
      break;
    }
    case Kind::brush: {
      Brush* b = static_cast<Brush*>(o);
      fn = 0x02FC;
      w.push_back(uint16_t(b->style));
      // A system colour is looked up now, so the file keeps the colour of the moment of recording.
      push_colour(w, b->sys_colour >= 0 ? GetSysColor(b->sys_colour) : b->colour);
      w.push_back(uint16_t(b->hatch));
      break;
    }
    case Kind::font: {
      const LOGFONTW& lf = static_cast<Font*>(o)->log;
      fn = 0x02FB;
      // Negative values survive the cut to 16 bits as two's complement: a height of -12 becomes
      // 0xFFF4.
      for (LONG v : {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight}) w.push_back(uint16_t(v));
      w.push_back(uint16_t(lf.lfItalic | lf.lfUnderline << 8));
      w.push_back(uint16_t(lf.lfStrikeOut | lf.lfCharSet << 8));
      w.push_back(uint16_t(lf.lfOutPrecision | lf.lfClipPrecision << 8));
      w.push_back(uint16_t(lf.lfQuality | lf.lfPitchAndFamily << 8));
      // The whole face name field is written, two 8-bit characters to a word with the first in the
      // low byte; characters from 256 up become question marks.
      for (int i = 0; i < LF_FACESIZE; i += 2) {
        auto byte = [&](int k) { return uint16_t(lf.lfFaceName[k] < 256 ? lf.lfFaceName[k] : '?'); };
        w.push_back(uint16_t(byte(i) | byte(i + 1) << 8));
      }
      break;
    }
    case Kind::palette: {
      Palette* p = static_cast<Palette*>(o);
      fn = 0x00F7;
      w.push_back(0x0300);
      w.push_back(uint16_t(p->entries.size()));
      for (const PALETTEENTRY& e : p->entries) {
        w.push_back(uint16_t(e.peRed | e.peGreen << 8));
        w.push_back(uint16_t(e.peBlue | e.peFlags << 8));
      }
      break;
    }
    default: return false;
  }
  push_record(m, fn, w.data(), w.size());
  return true;
}
}  // namespace

// Does nothing for a null context or one without a recorder, so drawing code can call it
// unconditionally.
void meta_record_words(Dc* dc, uint16_t function, const std::vector<uint16_t>& params) {
  if (dc && dc->rec) push_record(dc->rec.get(), function, params.data(), params.size());
}

void meta_record(Dc* dc, uint16_t function, std::initializer_list<uint16_t> params) {
  if (dc && dc->rec) push_record(dc->rec.get(), function, params.begin(), params.size());
}

// Returns the object's slot, or -1 when nothing is recorded, the handle is unknown or its kind has
// no creation record. With slots {A, 0, C}, selecting D for the first time writes its creation
// record, puts it in slot 1 and then writes the selection of 1.
int meta_select(Dc* dc, uintptr_t object) {
  MetaRecorder* m = dc->rec.get();
  Object* o = find(object);
  if (!m || !o) return -1;
  auto it = std::find(m->objects.begin(), m->objects.end(), object);
  int slot;
  if (it != m->objects.end()) {
    slot = int(it - m->objects.begin());
  } else {
    auto free_slot = std::find(m->objects.begin(), m->objects.end(), uintptr_t(0));
    // A player fills its lowest free slot when it meets the creation record, so this must come
    // before the selection that names the slot.
    if (!create_record(m, o)) return -1;
    if (free_slot == m->objects.end()) {
      m->objects.push_back(object);
      slot = int(m->objects.size()) - 1;
    } else {
      *free_slot = object;
      slot = int(free_slot - m->objects.begin());
    }
  }
  meta_record(dc, o->kind == Kind::palette ? 0x0234 : 0x012D, {uint16_t(slot)});
  return slot;
}

// The slot is zeroed, not erased: erasing it would renumber the later objects, whose numbers are
// already in the records.
void meta_object_deleted(uintptr_t object) {
  for (Dc* dc : recorders()) {
    MetaRecorder* m = dc->rec.get();
    for (size_t i = 0; i < m->objects.size(); ++i)
      if (m->objects[i] == object) {
        meta_record(dc, 0x01F0, {uint16_t(i)});
        m->objects[i] = 0;
      }
  }
}

Dc::Dc() : Object(Kind::dc) {}

Dc::~Dc() {
  if (rec) {
    auto& v = recorders();
    // Also right for a context that never got into the list, as when CreateMetaFileA fails to add
    // it: nothing is found and nothing erased.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    // A context deleted before it was closed leaves no file behind.
    if (rec->file) {
      std::fclose(rec->file);
      std::remove(rec->path.c_str());
    }
  }
}

}  // namespace host::soft::detail

namespace host {

using namespace soft::detail;

HDC CreateMetaFileA(const char* name) {
  std::unique_ptr<MetaRecorder> m(new (std::nothrow) MetaRecorder);
  Dc* dc = new (std::nothrow) Dc;
  if (!m || !dc) {
    delete dc;
    return nullptr;
  }
  // Without a name the metafile lives in memory only, and file stays null.
  if (name) {
    m->path = name;
    m->file = std::fopen(name, "wb");
    if (!m->file) {
      delete dc;
      SetLastError(2);
      return nullptr;
    }
  }
  dc->type = Dc::meta;
  // From here on the context owns the recorder, and its destructor closes and removes the file if
  // creation fails later.
  dc->rec = std::move(m);
  // The context starts with the usual objects, none of them in the file yet.
  dc->s.pen = reinterpret_cast<uintptr_t>(GetStockObject(BLACK_PEN));
  dc->s.brush = reinterpret_cast<uintptr_t>(GetStockObject(WHITE_BRUSH));
  dc->s.font = reinterpret_cast<uintptr_t>(GetStockObject(SYSTEM_FONT));
  dc->s.palette = reinterpret_cast<uintptr_t>(GetStockObject(DEFAULT_PALETTE));
  uintptr_t h = add_object(dc);
  if (!h) return nullptr;
  // The objects were put in place directly, without a selection, so their counts are raised by
  // hand.
  for (uintptr_t o : {dc->s.pen, dc->s.brush, dc->s.font, dc->s.palette})
    if (Object* obj = find(o)) ++obj->selected;
  try {
    recorders().push_back(dc);
  } catch (const std::bad_alloc&) {
    DeleteDC(reinterpret_cast<HDC>(h));
    return nullptr;
  }
  return reinterpret_cast<HDC>(h);
}

HMETAFILE CloseMetaFile(HDC h) {
  Dc* dc = find_as<Dc>(h, Kind::dc);
  if (!dc || dc->type != Dc::meta) return nullptr;
  MetaRecorder* m = dc->rec.get();
  // The end record is 3, 0, 0. It must be added before the total is taken and the failure flag is
  // read.
  meta_record(dc, 0x0000, {});
  Metafile* mf = new (std::nothrow) Metafile;
  bool ok = mf && !m->failed;
  if (ok) {
    // Sizes are in words, nine of them for the header: an empty recording has 9 + 3 = 12 words, or
    // 24 bytes.
    size_t total = 9 + m->words.size();
    uint16_t header[9] = {1, 9, 0x0300, uint16_t(total), uint16_t(total >> 16),
                          uint16_t(m->objects.size()), uint16_t(m->max_record), uint16_t(m->max_record >> 16), 0};
    try {
      mf->bytes.reserve(total * 2);
      // Bytes are split by hand, low byte first, so the result does not depend on the machine's
      // byte order.
      for (uint16_t w : header) mf->bytes.push_back(uint8_t(w)), mf->bytes.push_back(uint8_t(w >> 8));
      for (uint16_t w : m->words) mf->bytes.push_back(uint8_t(w)), mf->bytes.push_back(uint8_t(w >> 8));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok && m->file) {
    ok = std::fwrite(mf->bytes.data(), 1, mf->bytes.size(), m->file) == mf->bytes.size();
    // The close comes before the test of ok so that it happens after a short write too; it can
    // itself report a failed write.
    ok = std::fclose(m->file) == 0 && ok;
    // Tells the context's destructor that the file is finished and must not be removed.
    m->file = nullptr;
    if (!ok) std::remove(m->path.c_str());
  }
  // The recorder goes with the context, so m must not be used below. The handle is used up even
  // when closing fails.
  DeleteDC(h);
  if (!ok) {
    delete mf;
    return nullptr;
  }
  return reinterpret_cast<HMETAFILE>(add_object(mf));
}

BOOL DeleteMetaFile(HMETAFILE h) {
  if (!find_as<Metafile>(h, Kind::metafile)) return FALSE;
  remove_object(reinterpret_cast<uintptr_t>(h));
  return TRUE;
}

}  // namespace host
