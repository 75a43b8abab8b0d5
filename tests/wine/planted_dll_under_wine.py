#!/usr/bin/env python3
"""DLLs planted beside orvabsl-cli.exe under the names of the system DLLs it
uses are never loaded, even where wine is told to prefer a DLL found on the
disk to its own (WINEDLLOVERRIDES=...=n,b): the program takes the system's
from the system folder at first use.

    planted_dll_under_wine.py --wine WINE --prefix DIR --cli orvabsl-cli.exe
                              --stand-in version.dll --importer version_importer.exe

The stand-in lies beside the program as version.dll, winhttp.dll,
bcrypt.dll and crypt32.dll; each copy leaves "<name>-loaded" when it is
loaded. A program that imports version.dll the ordinary way (--importer)
must take the stand-in, which shows that a planted DLL would be loaded if
nothing prevented it. orvabsl-cli.exe then starts, and checks the version
over WinHTTP against a server on loopback, with none of them loaded. Exits 0
when all holds; prints what differs otherwise.
"""
import argparse
import os
import shutil
import sys
import tempfile

from web_under_wine import FINDER_PATH, LoopbackServer, Reply
from wine_cli import Failure, check, run_cli, run_program, windows_path

PLANTED = ("version.dll", "winhttp.dll", "bcrypt.dll", "crypt32.dll")


def loaded(folder):
    """The planted DLLs that were loaded, by their markers (named as the
    program asked for the DLL: in any letter case)."""
    markers = {entry.lower() for entry in os.listdir(folder)}
    return sorted(name for name in PLANTED if name + "-loaded" in markers)


def forget_loads(folder):
    for entry in os.listdir(folder):
        if entry.lower().endswith(".dll-loaded"):
            os.remove(os.path.join(folder, entry))


def check_planted(args, folder, server):
    cli = shutil.copy(args.cli, os.path.join(folder, "orvabsl-cli.exe"))
    importer = shutil.copy(args.importer, os.path.join(folder, "version_importer.exe"))
    for name in PLANTED:
        shutil.copy(args.stand_in, os.path.join(folder, name))
    status, out, err = run_program(args, importer)
    check(loaded(folder) == ["version.dll"], "the ordinary importer did not load the stand-in (status %d, loaded %s)"
          " %s%s" % (status, loaded(folder), out, err))
    forget_loads(folder)

    status, out, err = run_program(args, cli, "--version")
    check(status == 0, "orvabsl-cli.exe --version failed (status %d): %s%s" % (status, out, err))
    check(not loaded(folder), "orvabsl-cli.exe --version loaded %s" % loaded(folder))
    server.replies[FINDER_PATH] = Reply(body=b"1.38 http://www.orvalis.com/HR.exe\r\n")
    status, report = run_cli(args, "--data-dir", windows_path(os.path.join(folder, "data")), "check-version",
                             "--service", server.url)
    check(status == 0 and report["result"] == 138, "check-version: %s" % report)
    check(not loaded(folder), "orvabsl-cli.exe check-version loaded %s" % loaded(folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True, help="what runs a Windows program: the build's wine-run")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--stand-in", required=True)
    parser.add_argument("--importer", required=True)
    args = parser.parse_args()
    # Wine prefers a DLL of these names it finds on the disk to its own.
    os.environ["WINEDLLOVERRIDES"] = ";".join(name[:-4] + "=n,b" for name in PLANTED)
    server = LoopbackServer()
    try:
        with tempfile.TemporaryDirectory(prefix="orva-wine-") as folder:
            check_planted(args, folder, server)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        server.stop()
    print("passed: no planted DLL was loaded")
    return 0


if __name__ == "__main__":
    sys.exit(main())
