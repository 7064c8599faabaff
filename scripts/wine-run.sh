#!/usr/bin/env bash
# Runs a Windows test program under 32-bit Wine, with a private prefix and a
# virtual display when there is none.
set -u
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${TOR_WINEPREFIX:-$HOME/.wine-tordll}}
export WINEARCH=win32
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
WINE=$(command -v wine || true)
[ -n "$WINE" ] || { echo "wine-run: wine is not installed" >&2; exit 127; }
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Only one process creates the prefix; the others wait for it.
  # Windows are not handed to a window manager: there is none on the virtual
  # display, and Wine would wait two seconds for one at every window it hides.
  ( flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    fi
    wineserver -w ) 9>"${WINEPREFIX}.lock"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$WINE" "$@"
fi
exec "$WINE" "$@"
