#!/usr/bin/env python3
"""orvabsl-cli.exe under wine with every file it reads or writes in a folder
whose name the system's code page cannot spell (accented, Cyrillic and CJK
characters), the locale pinned to C.UTF-8 (code page Windows-1252).

    files_under_wine.py --wine WINE --prefix DIR --cli orvabsl-cli.exe
                        --sim orva-sim --port N CASE

CASE (a row of one table): firmware-flash, firmware-update, dump, kept-backup,
port-record, feedback-cut-error-file, attachment. The cases with an
instrument use COM ports N and N+1; the feedback cases an HTTP server on
loopback. Exits 0 when the case holds; prints what differs otherwise.
"""
import argparse
import json
import os
import sys

from cli_under_wine import Sim
from web_under_wine import FEEDBACK_PATH, LoopbackServer, Reply, form_parts
from wine_cli import case_parser, check, run_case, run_cli, windows_path

FOLDER_NAME = "Données Привет 数据"
FIRMWARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware", "HR-1-38.txt")
ERROR_FILE = "HandRead Firmware Updater.errors.txt"
ERROR_FILE_TAIL = 32768  # what a feedback keeps of the error file
LOGGED_BY_THE_RUN = 4096  # room for the lines the feedback run adds


def named_folder(folder):
    path = os.path.join(folder, FOLDER_NAME)
    os.makedirs(path, exist_ok=True)
    return path


def firmware_in(folder):
    path = os.path.join(folder, "HR-1-38.txt")
    with open(FIRMWARE, "rb") as source, open(path, "wb") as copy:
        copy.write(source.read())
    return path


def sim_on(args, folder, port_offset=0, extra=()):
    on_port = argparse.Namespace(**vars(args))
    on_port.port = args.port + port_offset
    os.makedirs(folder, exist_ok=True)
    return Sim(on_port, folder, extra)


def cli(args, data, *cli_args):
    return run_cli(args, "--data-dir", windows_path(data), *cli_args)


def titles(report):
    return [box["title"] for box in report.get("boxes", [])]


def case_firmware_flash(args, folder):
    named = named_folder(folder)
    sim = sim_on(args, folder, extra=["--in-loader"])
    try:
        status, report = cli(args, os.path.join(named, "data"), "flash", "--port", "COM%d" % args.port, "--firmware",
                             windows_path(firmware_in(named)))
        check(status == 0 and report["result"] == 1, "the flash failed: %s" % json.dumps(report))
        check(sim.state()["versionText"] == "HR 1.38", "instrument: %s" % sim.state()["versionText"])
    finally:
        sim.stop()


def case_firmware_update(args, folder):
    named = named_folder(folder)
    sim = sim_on(args, folder)
    try:
        status, report = cli(args, os.path.join(named, "data"), "update", "--port", "COM%d" % args.port, "--rep",
                             "--yes", "--firmware", windows_path(firmware_in(named)))
        check(status == 0 and report["result"] == 1, "the update failed: %s" % json.dumps(report))
        after = sim.state()
        check(after["versionText"] == "HR 1.38" and after["imageComplete"], "instrument: %s" % after["versionText"])
        check(after["settings"] == sim.state_at_start["settings"], "settings changed")
    finally:
        sim.stop()


def case_dump(args, folder):
    named = named_folder(folder)
    dump = os.path.join(named, "Дамп 转储.txt")
    # The built-in image: only the dump's own file is in the folder.
    status, report = cli(args, os.path.join(named, "data"), "dump", "--out", windows_path(dump))
    check(status == 0 and report["result"] == 1, "the dump failed: %s" % json.dumps(report))
    check(os.path.isfile(dump), "no dump at %s: %s" % (dump, os.listdir(named)))
    with open(dump, "rb") as f:
        text = f.read()
    check(text.startswith(b"@") and b"\n@FFE0\n" in text.upper(), "not a dump: %r" % text[:80])


def case_kept_backup(args, folder):
    """A run that stopped before the erase left the backup of the same
    settings under the instrument's serial number: the next run reads it,
    finds it unchanged and forgets it, without a box about an earlier file
    kept."""
    data = os.path.join(named_folder(folder), "data")
    os.makedirs(data)
    sim = sim_on(args, folder)
    try:
        port = "COM%d" % args.port
        status, report = cli(args, data, "settings", "save", "--port", port, "--out",
                             windows_path(os.path.join(data, "HandRead.HR1-04417.settings.txt")))
        check(status == 0 and report["result"] >= 1, "save failed: %s" % json.dumps(report))
        status, report = cli(args, data, "update", "--port", port, "--yes")
        check(status == 0 and report["result"] == 1, "the update failed: %s" % json.dumps(report))
        check("Earlier Settings Kept" not in titles(report) and "backup" not in report,
              "the unchanged backup was kept: %s" % json.dumps(report))
        left = [name for name in os.listdir(data) if ".settings" in name]
        check(not left, "backup files left: %s" % left)
    finally:
        sim.stop()


def case_port_record(args, folder):
    """A run on two ports cut off on one leaves that port's record; the next
    run there finds the loader running and restores from the recorded backup."""
    data = os.path.join(named_folder(folder), "data")
    good = sim_on(args, os.path.join(folder, "good"))
    cut = sim_on(args, os.path.join(folder, "cut"), 1, ["--sn", "HR1-00102", "--cut-after", "200"])
    try:
        ports = ["COM%d" % args.port, "COM%d" % (args.port + 1)]
        status, report = cli(args, data, "update", "--port", ports[0], "--port", ports[1], "--yes")
        check(status == 1 and [run["result"] for run in report["runs"]][0] == 1 and report["runs"][1]["result"] < 0,
              "the run on two ports: %s" % json.dumps(report))
        records = [name for name in os.listdir(data) if name.endswith(".backup")]
        check(len(records) == 1, "port records: %s" % os.listdir(data))
        cut.power_cycle()
        status, report = cli(args, data, "update", "--port", ports[1], "--yes")
        check(status == 0 and report["result"] == 1, "the run after the cut failed: %s" % json.dumps(report))
        after = cut.state()
        check(after["versionText"] == "HR 1.38", "instrument: %s" % after["versionText"])
        check(after["settings"] == cut.state_at_start["settings"],
              "settings not restored: %s -> %s" % (cut.state_at_start["settings"], after["settings"]))
        check(not [name for name in os.listdir(data) if name.endswith(".backup")], "the record stayed")
    finally:
        good.stop()
        cut.stop()


def feedback(args, data, *options):
    server = LoopbackServer()
    try:
        server.replies[FEEDBACK_PATH] = Reply(body=b"<html>Script Completed</html>")
        status, report = cli(args, data, "feedback", "--service", server.url, "--name", "Ann Lee", "--email",
                             "ann@example.com", "--message", "Works.", *options)
        check(status == 0 and report["result"] == 1, "the feedback failed: %s" % json.dumps(report))
        return {part[0]: part for part in form_parts(server.requests[0])}
    finally:
        server.stop()


def case_feedback_cut_error_file(args, folder):
    data = os.path.join(named_folder(folder), "data")
    os.makedirs(data)
    lines = b"".join(b"1 Jan 2026 10:00:%02d - COM3: line %06d\r\n" % (n % 60, n) for n in range(4000))
    error_file = os.path.join(data, ERROR_FILE)
    with open(error_file, "wb") as f:
        f.write(lines)
    parts = feedback(args, data)
    # Only the tail went, from a line's start on (with what the run itself logged after the cut).
    sent = parts[ERROR_FILE][3]
    check(sent and b"line 000000" not in sent and len(sent) <= ERROR_FILE_TAIL + LOGGED_BY_THE_RUN,
          "the error file was sent as %d bytes, not its last %d" % (len(sent), ERROR_FILE_TAIL))
    check(sent.startswith(b"1 Jan 2026 "), "the tail does not start with a line: %r" % sent[:40])
    check(os.path.getsize(error_file) <= ERROR_FILE_TAIL + LOGGED_BY_THE_RUN, "the error file was not cut")


def case_attachment(args, folder):
    named = named_folder(folder)
    notes = os.path.join(named, "Заметки 笔记.txt")
    content = "Données Привет 数据\r\n".encode("utf-8") * 100
    with open(notes, "wb") as f:
        f.write(content)
    parts = feedback(args, os.path.join(named, "data"), "--attach", windows_path(notes))
    attached = [part for part in parts.values() if part[1] == windows_path(notes)]
    check(attached and attached[0][3] == content, "the attachment did not arrive: %s" % list(parts))


CASES = {
    "firmware-flash": case_firmware_flash,
    "firmware-update": case_firmware_update,
    "dump": case_dump,
    "kept-backup": case_kept_backup,
    "port-record": case_port_record,
    "feedback-cut-error-file": case_feedback_cut_error_file,
    "attachment": case_attachment,
}


def main():
    parser = case_parser(__doc__.splitlines()[0], CASES)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--port", type=int, required=True)
    args = parser.parse_args()
    # Wine takes the arguments from UTF-8 and gives the program the code page
    # of the locale's language: C's is Windows-1252, which has none of the
    # Cyrillic and CJK characters, so that only the wide calls find the files.
    os.environ.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
    return run_case(CASES, args)


if __name__ == "__main__":
    sys.exit(main())
