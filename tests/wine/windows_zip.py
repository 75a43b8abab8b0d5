#!/usr/bin/env python3
"""The Windows zip as scripts/package --windows makes it, checked.

    windows_zip.py --cpack CPACK --config CPackConfig.cmake --version V
                   --readme README.md --wine WINE --prefix DIR

Makes the zip with CPack in a temporary folder and checks that it is named
orvabsl-cli-V-win64.zip, holds the program, the README and a licence text for
each part the program carries inside it (and nothing else), and that the
program runs from the unpacked zip alone under wine.
Exits 0 when all holds; prints what differs otherwise.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import zipfile

from wine_cli import Failure, check, run_program

# The parts linked into the program, each known by a phrase of its licence text.
LICENSED_PARTS = {
    "GCC's runtime and C++ library": b"GCC RUNTIME LIBRARY EXCEPTION",
    "the MinGW-w64 runtime's POSIX threads": b"winpthreads",
    "the JSON library": b"nlohmann",
    "the command-line parser": b"CLI11",
}


def check_zip(args, folder):
    subprocess.run([args.cpack, "--config", args.config, "-B", folder], check=True, capture_output=True)
    zips = [name for name in os.listdir(folder) if name.endswith(".zip")]
    name = "orvabsl-cli-%s-win64.zip" % args.version
    check(zips == [name], "zips made: %s, expected %s" % (zips, name))
    with zipfile.ZipFile(os.path.join(folder, name)) as archive:
        files = [entry for entry in archive.namelist() if not entry.endswith("/")]
        licences = [entry for entry in files if entry.startswith("licenses/")]
        others = sorted(set(files) - set(licences))
        check(others == ["README.md", "orvabsl-cli.exe"], "beside the licences the zip holds %s" % others)
        check(archive.read("orvabsl-cli.exe")[:2] == b"MZ", "orvabsl-cli.exe is not a Windows program")
        with open(args.readme, "rb") as f:
            check(archive.read("README.md") == f.read(), "README.md differs from the source's")
        texts = {entry: archive.read(entry) for entry in licences}
        for part, phrase in LICENSED_PARTS.items():
            check(any(phrase in text for text in texts.values()), "no licence text of %s" % part)
        unpacked = os.path.join(folder, "unpacked")
        archive.extractall(unpacked)
    status, out, err = run_program(args, os.path.join(unpacked, "orvabsl-cli.exe"), "--version")
    check(status == 0 and args.version in out, "the unpacked program does not run (status %d): %r %r" % (status, out, err))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--cpack", "--config", "--version", "--readme", "--wine", "--prefix"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="orva-zip-") as folder:
        try:
            check_zip(args, folder)
        except Failure as failure:
            print("FAILED:", failure)
            return 1
    print("passed: the Windows zip")
    return 0


if __name__ == "__main__":
    sys.exit(main())
