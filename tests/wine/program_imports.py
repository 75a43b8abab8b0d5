#!/usr/bin/env python3
"""The DLLs a program of the updater imports as it starts, read from its file.

    program_imports.py --program FILE.exe [--own NAME ...] --delayed NAME ...

Windows looks for the DLLs a program imports in the program's own folder
first, except for the system's KnownDLLs, which it always takes from the
system folder. So a program imports at start only the C runtime, KnownDLLs
and the DLLs it ships itself (--own: the window's Qt and compiler runtime,
beside it in its folder); the other system DLLs it may use (--delayed) are
delay-load imports, loaded at first use from the system folder. GNU ld
leaves the delay-load directory of the file's header empty (the program's
delay-load helper finds its tables without it), so those are named from the
DLL names the file holds, for the report. Exits 0 when all holds; prints
what differs otherwise.
"""
import argparse
import sys

import pefile

# The C runtime, and the KnownDLLs of Windows 10 (the registry key
# Session Manager\KnownDLLs) with ntdll and kernelbase, which are always the
# system's.
C_RUNTIME = {"msvcrt.dll", "ucrtbase.dll"}
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "kernelbase.dll", "msctf.dll", "normaliz.dll",
    "nsi.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}


def names(entries):
    return {entry.dll.decode().lower() for entry in entries}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--own", nargs="*", default=[], help="DLLs the program ships beside it")
    parser.add_argument("--delayed", nargs="+", required=True, help="system DLLs it may load, at first use")
    args = parser.parse_args()
    pe = pefile.PE(args.program)
    imported = names(getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    with open(args.program, "rb") as program:
        content = program.read().lower()
    delayed = sorted(name for name in args.delayed if name.lower().encode() + b"\0" in content)
    own = {name.lower() for name in args.own}
    failures = []
    for name in sorted(imported):
        if name not in C_RUNTIME | KNOWN_DLLS | own and not name.startswith("api-ms-win-crt-"):
            failures.append("%s is imported at start and would be looked for beside the program first" % name)
    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("passed: %s imports at start %s; at first use %s" % (args.program, sorted(imported), sorted(delayed)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
