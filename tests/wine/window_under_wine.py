#!/usr/bin/env python3
"""orvabsl.exe under wine on a virtual X display, driven by keys as a user
drives it.

    window_under_wine.py --wine WINE --prefix DIR --window orvabsl.exe
                         [--screenshot PNG] CASE

CASE demo: the window starts with --demo; its start-up box is closed with
Enter, Start is pressed with Enter, and the demo update runs to its end
("Finished updating device" in the error file); Esc then closes the window
and the program ends.
CASE screenshot: the same with the line at its real speed, and a picture of
the window during the upload written to PNG (what wine draws, on a display
without a window manager).
Exits 0 when the case holds; prints what differs otherwise.
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = "HandRead Firmware Updater"
STARTUP_BOX_TITLE = "Data Erase Warning"
FINISHED = b"Finished updating device"
UPDATE_SECONDS = 180
UPLOAD_UNDER_WAY_SECONDS = 15


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, seconds, description):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        time.sleep(0.2)
    raise Failure("timed out waiting for " + description)


class Display:
    """Xvfb on a display number of its own."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        check(number.isdigit(), "Xvfb named no display")
        self.name = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class Window:
    """The program's windows, found and given keys through xdotool."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display.name)

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return result.stdout.split()

    def find(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % title)
        return found[0] if found else None

    def key(self, window, key):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", key)

    def picture(self, window, path):
        x, y, width, height = self.geometry(window)
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                        path], env=self.env, check=True)

    def geometry(self, window):
        lines = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                               capture_output=True, text=True).stdout.split()
        values = dict(line.split("=", 1) for line in lines)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def error_files(prefix):
    return glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming", "Orvalis", "OrvaBSL",
                                  MAIN_TITLE + ".errors.txt"))


def file_sizes(prefix):
    return {path: os.path.getsize(path) for path in error_files(prefix)}


def written_since(prefix, sizes):
    """What the error files gained since `sizes`."""
    gained = b""
    for path in error_files(prefix):
        with open(path, "rb") as f:
            f.seek(sizes.get(path, 0))
            gained += f.read()
    return gained


def run_demo(args, screenshot):
    display = Display()
    env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all", DISPLAY=display.name)
    env.pop("QT_QPA_PLATFORM", None)
    sizes = file_sizes(args.prefix)
    program_args = ["--demo"] + (["--pace"] if screenshot else [])
    with tempfile.TemporaryFile() as output:
        program = subprocess.Popen([args.wine, args.window, *program_args], env=env, stdout=output,
                                   stderr=output)
        try:
            window = Window(display)
            box = wait_for(lambda: window.find(STARTUP_BOX_TITLE), 60, "the start-up box")
            window.key(box, "Return")
            wait_for(lambda: window.find(STARTUP_BOX_TITLE) is None, 10, "the start-up box to close")
            main = wait_for(lambda: window.find(MAIN_TITLE), 10, "the main window")
            window.key(main, "Return")
            if screenshot:
                # At the line's real speed the upload is under way by then.
                time.sleep(UPLOAD_UNDER_WAY_SECONDS)
                window.picture(main, screenshot)
                return
            wait_for(lambda: FINISHED in written_since(args.prefix, sizes), UPDATE_SECONDS,
                     "\"Finished updating device\" in the error file")
            # The run ends in the status line; Esc then closes the window and
            # the program ends.
            window.key(main, "Escape")
            try:
                program.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass
            check(program.poll() is not None, "the window did not close on Esc")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            display.close()
            output.seek(0)
            told = output.read().decode("utf-8", "replace")
            if told.strip():
                print(told)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True, help="what runs a Windows program: the build's wine-run")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--screenshot", help="the picture's file, for the screenshot case")
    parser.add_argument("case", choices=["demo", "screenshot"])
    args = parser.parse_args()
    try:
        if args.case == "screenshot":
            check(args.screenshot, "the screenshot case needs --screenshot")
            run_demo(args, os.path.abspath(args.screenshot))
        else:
            run_demo(args, None)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    print("passed:", args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
