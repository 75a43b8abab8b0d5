#!/usr/bin/env python3
"""The Windows release as scripts/package --windows makes it, installed,
replaced, removed and unpacked under wine.

    windows_release.py --cpack CPACK --config CPackConfig.cmake --version V
                       --readme README.md --wine WINE --wineserver WINESERVER
                       --window 0|1

Makes the setup program and the zip once with CPack, and a newer setup
program; then, each in a fresh wine prefix:
- the zip: named orvabsl-V-win64.zip, it holds the programs, the DLLs they
  need, README.md and a licence text for each part inside; unpacked alone,
  both programs start;
- the setup program, orvabsl-V-win64-setup.exe, run silently (/S): it puts
  the zip's files into Program Files\\Orvalis\\OrvaBSL, a Start-menu shortcut
  to the window and one Apps entry (name, version, publisher); the installed
  orvabsl-cli.exe runs the demo to its end (result 1) and the installed
  window starts; the newer setup program over it leaves one program folder
  and one Apps entry, with its version; the silent uninstall removes the
  program folder, the shortcut and the Apps entry and leaves the user's data
  folder and settings.
Exits 0 when all holds; prints what differs otherwise.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile

from wine_cli import Failure, check, run_program

APPS_NAME = "OrvaBSL Firmware Updater"
PUBLISHER = "Orvalis Devices, Inc"
INSTALL_FOLDER = ("Program Files", "Orvalis", "OrvaBSL")
START_MENU = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")
SHORTCUT = "OrvaBSL Firmware Updater.lnk"
SETTINGS_KEY = r"HKCU\Software\Orvalis Devices, Inc\OrvaBSL"
WINDOW_SECONDS = 120

# The parts inside the release, each known by a phrase of its licence text.
LICENSED_PARTS = {
    "GCC's runtime and C++ library": b"GCC RUNTIME LIBRARY EXCEPTION",
    "the MinGW-w64 runtime's POSIX threads": b"winpthreads",
    "the JSON library": b"nlohmann",
    "the command-line parser": b"CLI11",
}
QT_PARTS = {
    "Qt, under the LGPL 3": b"GNU LESSER GENERAL PUBLIC LICENSE",
    "the GPL 3 the LGPL builds on": b"GNU GENERAL PUBLIC LICENSE",
    "where Qt's source comes from": b"qt6-base",
}


def make_packages(args, folder):
    """The setup program and the zip of the build's version, and a setup
    program of a newer one: their paths."""
    made = os.path.join(folder, "made")
    subprocess.run([args.cpack, "--config", args.config, "-B", made], check=True, capture_output=True)
    names = sorted(name for name in os.listdir(made) if name.endswith((".exe", ".zip")))
    setup = "orvabsl-%s-win64-setup.exe" % args.version
    archive = "orvabsl-%s-win64.zip" % args.version
    check(names == sorted([setup, archive]), "packages made: %s, expected %s and %s" % (names, setup, archive))
    newer_version = newer(args.version)
    newer_made = os.path.join(folder, "newer")
    # Compressed the quick way: only its version differs.
    subprocess.run([args.cpack, "--config", args.config, "-B", newer_made, "-G", "NSIS",
                    "-D", "CPACK_NSIS_COMPRESSOR=zlib",
                    "-D", "CPACK_PACKAGE_VERSION=%s" % newer_version,
                    "-D", "CPACK_PACKAGE_FILE_NAME=orvabsl-%s-win64" % newer_version],
                   check=True, capture_output=True)
    newer_setup = os.path.join(newer_made, "orvabsl-%s-win64-setup.exe" % newer_version)
    check(os.path.isfile(newer_setup), "no newer setup program made")
    return os.path.join(made, setup), os.path.join(made, archive), newer_setup, newer_version


def newer(version):
    numbers = version.split(".")
    numbers[-1] = str(int(numbers[-1]) + 1)
    return ".".join(numbers)


class Prefix:
    """A fresh wine prefix of the suite's own: nothing installed in it."""

    def __init__(self, args, folder):
        self.args = args
        self.path = folder
        self.env = dict(os.environ, WINEPREFIX=folder, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="winemenubuilder.exe=d")
        self.wine("wineboot", "--init")

    def drive(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def wine(self, *command, env=None):
        """Runs a program and waits until every program of the prefix ended
        (an uninstaller goes on in a copy of itself); its exit status."""
        status = subprocess.run([self.args.wine, *command], env=env or self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=600).returncode
        self.wait()
        return status

    def wait(self):
        subprocess.run([self.args.wineserver, "-w"], env=self.env, timeout=600)

    def end(self):
        subprocess.run([self.args.wineserver, "-k"], env=self.env, timeout=60)

    def registry_keys(self, hive, pattern):
        """The keys of a registry file (system.reg or user.reg) whose path
        matches `pattern`, each with its values as text."""
        with open(os.path.join(self.path, hive), encoding="utf-8", errors="replace") as f:
            text = f.read()
        keys = {}
        for block in re.split(r"\n(?=\[)", text):
            head = re.match(r"\[([^\]]*)\]", block)
            if head and re.search(pattern, head.group(1).replace("\\\\", "\\")):
                keys[head.group(1).replace("\\\\", "\\")] = dict(re.findall(r'^"([^"]*)"="(.*)"$', block, re.M))
        return keys

    def run(self, program, *program_args):
        """A program of the prefix with its exit status, stdout and stderr."""
        args = argparse.Namespace(wine=self.args.wine, prefix=self.path)
        return run_program(args, program, *program_args)


def release_files(archive):
    return sorted(name for name in archive.namelist() if not name.endswith("/"))


def check_zip_contents(args, path):
    """The zip's files; it holds the programs, README.md, the DLLs and licence
    texts, nothing else."""
    with zipfile.ZipFile(path) as archive:
        files = release_files(archive)
        programs = ["orvabsl-cli.exe"] + (["orvabsl.exe"] if args.window else [])
        for program in programs:
            check(program in files and archive.read(program)[:2] == b"MZ", "%s is not in the zip" % program)
        with open(args.readme, "rb") as f:
            check(archive.read("README.md") == f.read(), "README.md differs from the source's")
        licences = {name: archive.read(name) for name in files if name.startswith("licenses/")}
        parts = dict(LICENSED_PARTS, **(QT_PARTS if args.window else {}))
        for part, phrase in parts.items():
            check(any(phrase in text for text in licences.values()), "no licence text of %s" % part)
        others = [name for name in files if not name.startswith("licenses/") and name not in programs
                  and name != "README.md" and not name.lower().endswith(".dll")]
        check(not others, "the zip holds more than programs, DLLs, README and licences: %s" % others)
        if args.window:
            for needed in ("Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "libstdc++-6.dll",
                           "platforms/qwindows.dll", "platforms/qoffscreen.dll"):
                check(needed in files, "%s is not in the zip" % needed)
        return files


def check_window_starts(prefix, program):
    """The window starts on Qt's offscreen platform and keeps running: its
    demo says where its virtual instrument is once the application exists,
    which a missing DLL or platform plugin prevents."""
    env = dict(prefix.env, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryFile() as err:
        window = subprocess.Popen([prefix.args.wine, program, "--demo"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=err)
        deadline = time.monotonic() + WINDOW_SECONDS
        said = b""
        while time.monotonic() < deadline and window.poll() is None and b"memory:demo" not in said:
            time.sleep(1)
            err.seek(0)
            said = err.read()
        time.sleep(3)
        running = window.poll() is None
        prefix.end()
        window.wait(timeout=60)
    check(b"memory:demo" in said and running,
          "the window did not start (%s): %r" % ("still running" if running else "ended", said[-2000:]))


def check_zip_alone(args, folder, path, files):
    """The zip unpacked into a fresh prefix, with nothing installed: both
    programs start."""
    prefix = Prefix(args, os.path.join(folder, "zip-prefix"))
    unpacked = prefix.drive("OrvaBSL")
    with zipfile.ZipFile(path) as archive:
        archive.extractall(unpacked)
    status, out, err = prefix.run(os.path.join(unpacked, "orvabsl-cli.exe"), "--version")
    check(status == 0 and args.version in out, "the unpacked command line does not run (%d): %r %r" % (status, out, err))
    if args.window:
        check_window_starts(prefix, os.path.join(unpacked, "orvabsl.exe"))
    prefix.end()


def apps_entries(prefix):
    return prefix.registry_keys("system.reg", r"\\Uninstall\\%s$" % re.escape(APPS_NAME))


def installed_files(prefix):
    folder = prefix.drive(*INSTALL_FOLDER)
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/") for name in names]
    return sorted(found)


def check_installed(args, prefix, files, version):
    """One program folder holding the zip's files and the uninstaller, the
    Start-menu shortcut, one Apps entry of `version`."""
    check(os.listdir(prefix.drive("Program Files", "Orvalis")) == ["OrvaBSL"],
          "program folders: %s" % os.listdir(prefix.drive("Program Files", "Orvalis")))
    installed = installed_files(prefix)
    check(installed == sorted(files + ["Uninstall.exe"]),
          "installed files differ from the zip's: %s" % sorted(set(installed) ^ set(files + ["Uninstall.exe"])))
    entries = apps_entries(prefix)
    check(len(entries) == 1, "Apps entries: %s" % list(entries))
    values = next(iter(entries.values()))
    expected = {"DisplayName": APPS_NAME, "DisplayVersion": version, "Publisher": PUBLISHER}
    check(all(values.get(name) == value for name, value in expected.items()), "the Apps entry says %s" % values)
    shortcuts = shortcuts_in(prefix)
    if args.window:
        check(SHORTCUT in [os.path.basename(s) for s in shortcuts], "Start-menu shortcuts: %s" % shortcuts)


def shortcuts_in(prefix):
    found = []
    for root, _, names in os.walk(prefix.drive(*START_MENU)):
        found += [os.path.join(root, name) for name in names if name.endswith(".lnk")]
    return found


def check_setup(args, folder, setup, newer_setup, newer_version, files):
    prefix = Prefix(args, os.path.join(folder, "setup-prefix"))
    check(prefix.wine(setup, "/S") == 0, "the setup program failed")
    check_installed(args, prefix, files, args.version)

    program_folder = "C:\\" + "\\".join(INSTALL_FOLDER)
    status, out, err = prefix.run(program_folder + "\\orvabsl-cli.exe", "--json", "demo")
    try:
        report = json.loads(out)
    except ValueError:
        raise Failure("the installed demo wrote no JSON (%d): %r %r" % (status, out, err))
    check(status == 0 and report.get("result") == 1, "the installed demo ended with %s" % report.get("result"))
    data_folders = glob.glob(prefix.drive("users", "*", "AppData", "Roaming", "Orvalis", "OrvaBSL"))
    check(data_folders, "the demo made no data folder")
    if args.window:
        check_window_starts(prefix, program_folder + "\\orvabsl.exe")
    # The user's settings, as the programs keep them.
    check(prefix.wine("reg", "add", SETTINGS_KEY, "/v", "VerboseLog", "/t", "REG_DWORD", "/d", "1", "/f") == 0,
          "the settings could not be written")

    check(prefix.wine(newer_setup, "/S") == 0, "the newer setup program failed")
    check_installed(args, prefix, files, newer_version)

    check(prefix.wine(program_folder + "\\Uninstall.exe", "/S") == 0, "the uninstaller failed")
    check(not os.path.exists(prefix.drive("Program Files", "Orvalis")), "the program folder is left: %s"
          % installed_files(prefix))
    check(not shortcuts_in(prefix), "shortcuts left: %s" % shortcuts_in(prefix))
    check(not apps_entries(prefix), "the Apps entry is left")
    check(all(os.path.isdir(data) for data in data_folders), "the uninstaller removed the data folder")
    check(prefix.registry_keys("user.reg", r"^Software\\Orvalis Devices, Inc\\OrvaBSL$"),
          "the uninstaller removed the settings")
    prefix.end()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--cpack", "--config", "--version", "--readme", "--wine", "--wineserver"):
        parser.add_argument(option, required=True)
    parser.add_argument("--window", type=int, choices=(0, 1), required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="orva-release-") as folder:
        try:
            setup, archive, newer_setup, newer_version = make_packages(args, folder)
            files = check_zip_contents(args, archive)
            check_zip_alone(args, folder, archive, files)
            check_setup(args, folder, setup, newer_setup, newer_version, files)
        except Failure as failure:
            print("FAILED:", failure)
            return 1
    print("passed: the Windows release")
    return 0


if __name__ == "__main__":
    sys.exit(main())
