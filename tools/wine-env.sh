# Prepares wine for running the Windows build headless, quietly and fast.
# Source it (". tools/wine-env.sh") before running "wine nuvo7800.exe"; it
# returns non-zero when wine cannot be made ready.
#
# Why each setting:
# - WINEDEBUG=-all: no debug channel output on stderr (it would mix with the
#   program's own error stream); also silences Debian's "wine32 is missing"
#   hint, which the wrapper prints unless debugging is off.
# - No DISPLAY: the information box cannot be shown, so MessageBoxA returns
#   at once instead of waiting for a click.
# - explorer.exe=d: without a display, every window call otherwise waits
#   10 seconds for the desktop process to come up; disabled, it fails at once.
#   mscoree/mshtml/winemenubuilder: no Mono/Gecko prompts, no menu entries.
# - One prefix per user, made once (about 4 s, 700 MB) and reused.
# - A lingering wineserver, with its system services started here with
#   their output on /dev/null: services started by a test run would inherit
#   that run's stdout/stderr and hold its pipes open for seconds.

unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;explorer.exe,winemenubuilder.exe=d"
export WINEPREFIX="${NUVO_WINEPREFIX:-${TMPDIR:-/tmp}/nuvo7800-wine-$(id -u)}"
NUVO_WINE_LINGER="${NUVO_WINE_LINGER:-60}"

nuvo_wine_prepare() {
  command -v wine >/dev/null 2>&1 || { echo "wine-env: wine not found" >&2; return 1; }
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX" || return 1
    # Two jobs starting at once must not both build the prefix.
    if command -v flock >/dev/null 2>&1; then
      flock "$WINEPREFIX" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot -i' \
        </dev/null >/dev/null 2>&1
    else
      wineboot -i </dev/null >/dev/null 2>&1
    fi
    wineserver -w || :
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-env: cannot create $WINEPREFIX" >&2; return 1; }
  fi
  # Fails harmlessly when a server for this prefix is already running.
  wineserver -p"$NUVO_WINE_LINGER" </dev/null >/dev/null 2>&1 || :
  wineboot </dev/null >/dev/null 2>&1 || :
  return 0
}

nuvo_wine_prepare
