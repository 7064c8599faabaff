#!/usr/bin/env bash
# Runs a Windows program under Wine of the program's own architecture (32-bit
# Wine for i686, 64-bit Wine for x86-64), with a private prefix of that
# architecture and a virtual display when there is none.
set -u
export WINEDEBUG=${WINEDEBUG:--all}
# No debugger: a crash ends the program with the exception's code at once.
# (With winedbg attached the exit status is sometimes 0, a crash taken for a
# pass.) Set WINEDLLOVERRIDES=mscoree,mshtml= for winedbg's backtraces.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}

# The machine field of the PE header: 8664 is x86-64. TOR_WINEARCH overrides.
pe_arch() {
  local off machine
  off=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return
  [ -n "$off" ] || return
  machine=$(od -An -tx2 -j$((off + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
  [ "$machine" = 8664 ] && echo win64
}
arch=${TOR_WINEARCH:-}
if [ -z "$arch" ] && [ $# -gt 0 ] && [ -f "$1" ]; then arch=$(pe_arch "$1"); fi
arch=${arch:-win32}
export WINEARCH=$arch

if [ "$arch" = win64 ]; then
  WINE=$(command -v wine64 || true)
  [ -n "$WINE" ] || { [ -x /usr/lib/wine/wine64 ] && WINE=/usr/lib/wine/wine64; }
  [ -n "$WINE" ] || { echo "wine-run: wine64 is not installed" >&2; exit 127; }
  export WINELOADER=$WINE
  export WINEPREFIX=${WINEPREFIX:-${TOR_WINEPREFIX:-$HOME/.wine-tordll64}}
else
  WINE=$(command -v wine || true)
  [ -n "$WINE" ] || { echo "wine-run: wine is not installed" >&2; exit 127; }
  export WINEPREFIX=${WINEPREFIX:-${TOR_WINEPREFIX:-$HOME/.wine-tordll}}
fi

# The faces the soft host draws with the metric-compatible Liberation fonts
# are mapped to the same fonts in the prefix, so that both hosts draw the
# same text. A prefix made before the mapping gets it on its next run.
FONTS_REG=$(cd "$(dirname "$0")" && pwd)/wine-fonts.reg
fonts_mapped() { grep -qF '"Times New Roman"="Liberation Serif"' "$WINEPREFIX/user.reg" 2>/dev/null; }
if [ ! -f "$WINEPREFIX/system.reg" ] || ! fonts_mapped; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Only one process creates the prefix; the others wait for it.
  # Windows are not handed to a window manager: there is none on the virtual
  # display, and Wine would wait two seconds for one at every window it hides.
  ( flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$WINE" wineboot.exe -i >/dev/null 2>&1
      "$WINE" reg.exe add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    fi
    fonts_mapped || "$WINE" regedit.exe /S "Z:$FONTS_REG" >/dev/null 2>&1
    wineserver -w ) 9>"${WINEPREFIX}.lock"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$WINE" "$@"
fi
exec "$WINE" "$@"
