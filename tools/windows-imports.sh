#!/bin/sh
# The Windows programs must start on a bare Windows: they may import only
# the system's own DLLs. Wine brings some others along (zlib1.dll among
# them), so a run under wine would not show that one is missing. Names each
# DLL beyond the system's and exits non-zero when there is any.
#
#   sh tools/windows-imports.sh EXE...
status=0
for exe in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p') || { status=1; continue; }
  for dll in $dlls; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
      kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
        msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | ws2_32.dll | bcrypt.dll | crypt32.dll | \
        shlwapi.dll | comdlg32.dll | winspool.drv | version.dll | ntdll.dll) ;;
      *) echo "windows-imports: $exe needs $dll, which Windows does not bring" >&2; status=1 ;;
    esac
  done
done
exit $status
