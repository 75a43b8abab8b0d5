#!/usr/bin/env python3
"""orvabsl-cli.exe under wine against orva-sim, end to end.

orva-sim (the Linux program) serves a virtual instrument on a pseudo-terminal;
the terminal is linked into the wine prefix's dosdevices folder as a COM port,
so the Windows program opens it as \\\\.\\COMn through its own serial line.

    cli_under_wine.py --wine WINE --prefix DIR --cli orvabsl-cli.exe
                      [--sim orva-sim --port N] CASE

CASE: update, settings-round-trip, cable-cut, non-ascii-data-folder (with an
instrument: --sim and --port); ports (the prefix's own serial ports); demo
(the program's own virtual instrument, on a port in memory).
Exits 0 when the case holds; prints what differs otherwise.
"""
import json
import os
import signal
import subprocess
import sys
import time

from wine_cli import Failure, case_parser, check, run_case, run_cli, windows_path

BUILT_IN_VERSION = 138


class Sim:
    """orva-sim on a pseudo-terminal, linked into the prefix as COMn."""

    def __init__(self, args, folder, extra=()):
        self.state_file = os.path.join(folder, "state.json")
        self.process = subprocess.Popen(
            [args.sim, "--type", "HR", "--version", "1.37", "--state", self.state_file, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.slave = self.process.stdout.readline().strip()
        check(self.slave.startswith("/dev/"), "orva-sim printed no port: %r" % self.slave)
        self.link = os.path.join(args.prefix, "dosdevices", "com%d" % args.port)
        if os.path.lexists(self.link):
            os.remove(self.link)
        os.symlink(self.slave, self.link)
        self.state_at_start = self.wait_for_state()

    def wait_for_state(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                with open(self.state_file, encoding="utf-8") as f:
                    return json.load(f)
            except (OSError, ValueError):
                time.sleep(0.05)
        raise Failure("orva-sim wrote no state")

    def state(self):
        # The state is rewritten on every change; a reader may meet it half written.
        for _ in range(50):
            try:
                with open(self.state_file, encoding="utf-8") as f:
                    return json.load(f)
            except ValueError:
                time.sleep(0.1)
        raise Failure("the state file does not read")

    def power_cycle(self):
        """Switches the instrument off and on: a cut cable plugged in again."""
        self.process.send_signal(signal.SIGUSR1)
        time.sleep(0.5)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        if os.path.lexists(self.link):
            os.remove(self.link)


def update(args, sim, data_folder):
    status, report = run_cli(args, "--data-dir", windows_path(data_folder), "update", "--port",
                             "COM%d" % args.port, "--yes")
    return status, report


def case_update(args, folder):
    sim = Sim(args, folder)
    try:
        status, report = update(args, sim, os.path.join(folder, "data"))
        check(status == 0 and report["result"] == 1, "the update failed: %s" % json.dumps(report))
        check(report["identity"]["versionText"] == "HR 1.37", "identity: %s" % report["identity"])
        check(report["newVersion"] == BUILT_IN_VERSION, "new version: %s" % report.get("newVersion"))
        after = sim.state()
        check(after["versionText"] == "HR 1.38" and after["imageComplete"], "instrument: %s" % after["versionText"])
        check(after["settings"] == sim.state_at_start["settings"],
              "settings changed: %s -> %s" % (sim.state_at_start["settings"], after["settings"]))
        check(not after["reservedViolations"], "reserved flash written: %s" % after["reservedViolations"])
    finally:
        sim.stop()


def case_settings_round_trip(args, folder):
    sim = Sim(args, folder)
    settings_file = os.path.join(folder, "HR settings.txt")
    port = "COM%d" % args.port
    try:
        status, report = run_cli(args, "--data-dir", windows_path(os.path.join(folder, "data")), "settings",
                                 "save", "--port", port, "--out", windows_path(settings_file))
        check(status == 0 and report["result"] >= 1, "save failed: %s" % json.dumps(report))
        with open(settings_file, "rb") as f:
            saved = f.read()
        check(b"FIELD07" in saved, "the saved file lacks the instrument's name")
        sim.stop()
        # A fresh instrument of the same kind takes the saved settings.
        sim = Sim(args, folder, ["--sn", "HR1-09999"])
        status, report = run_cli(args, "--data-dir", windows_path(os.path.join(folder, "data")), "settings",
                                 "restore", "--port", port, "--in", windows_path(settings_file))
        check(status == 0 and report["result"] >= 1, "restore failed: %s" % json.dumps(report))
        restored = sim.state()["settings"]
        for key in ("name", "units", "contr", "cal", "adc15", "adc30"):
            check(key in restored, "setting %s missing after restore" % key)
        check(restored["name"] == "FIELD07", "name after restore: %s" % restored["name"])
    finally:
        sim.stop()


def case_cable_cut(args, folder):
    sim = Sim(args, folder, ["--cut-after", "200"])
    try:
        status, report = update(args, sim, os.path.join(folder, "data"))
        check(status == 1 and report["result"] < 0, "the cut run did not fail: %s" % json.dumps(report))
        check(sim.state()["cableCut"], "the cable was not cut")
        check(sim.state()["versionText"] != "HR 1.38", "the cut run finished the image")
        sim.power_cycle()
        status, report = update(args, sim, os.path.join(folder, "data"))
        check(status == 0 and report["result"] == 1, "the run after the cut failed: %s" % json.dumps(report))
        after = sim.state()
        check(after["versionText"] == "HR 1.38" and after["imageComplete"], "instrument: %s" % after["versionText"])
    finally:
        sim.stop()


def case_non_ascii_data_folder(args, folder):
    data_folder = os.path.join(folder, "Données Ölçüm 数据")
    sim = Sim(args, folder)
    try:
        status, report = update(args, sim, data_folder)
        check(status == 0 and report["result"] == 1, "the update failed: %s" % json.dumps(report))
        check(os.path.isdir(data_folder), "no data folder %s" % data_folder)
        names = os.listdir(data_folder)
        check(any(name.endswith(".errors.txt") for name in names), "no log in the data folder: %s" % names)
        check(report["log"].startswith(windows_path(data_folder).replace("\\", "/")) or
              report["log"].startswith(windows_path(data_folder)), "log elsewhere: %s" % report["log"])
        with open(os.path.join(data_folder, [n for n in names if n.endswith(".errors.txt")][0]), "rb") as f:
            check(b"successfully" in f.read().lower(), "the log does not tell the update's end")
        after = sim.state()
        check(after["settings"] == sim.state_at_start["settings"], "settings changed")
    finally:
        sim.stop()


def case_ports(args, folder):
    """The port list under wine: the device manager's list is read (wine's has
    no "Ports" devices), and probing finds the prefix's COM1."""
    data_folder = os.path.join(folder, "data")
    listings = {}
    for extra in ([], ["--all"]):
        status, report = run_cli(args, "--data-dir", windows_path(data_folder), "ports", *extra)
        check(status == 0 and report["result"] >= 0, "ports %s failed: %s" % (extra, json.dumps(report)))
        ports = report["ports"]
        names = [port["name"] for port in ports]
        numbers = [port["number"] for port in ports]
        check(all(name == "COM%d" % number for name, number in zip(names, numbers)),
              "not COM ports by their numbers: %s" % json.dumps(ports))
        check(len(set(numbers)) == len(numbers), "a number listed twice: %s" % json.dumps(ports))
        listings[bool(extra)] = ports
    # Without --all nothing was probed: the device list was read.
    log_names = os.listdir(data_folder) if os.path.isdir(data_folder) else []
    for name in log_names:
        with open(os.path.join(data_folder, name), "rb") as f:
            check(b"probing COM1 to COM16" not in f.read(), "the device list was not used")
    com1 = [port for port in listings[True] if port["name"] == "COM1"]
    check(com1 == [{"name": "COM1", "display": "COM1 Communications Port", "number": 1, "access": True}],
          "COM1 not found by probing: %s" % json.dumps(listings[True]))
    check(listings[True][:len(listings[False])] == listings[False],
          "the listed ports do not come first: %s" % json.dumps(listings))


def case_demo(args, folder):
    """The demo without a pseudo-terminal: the virtual HandRead 1.37 answers
    inside the program on the memory line and is updated to the built-in
    image; its backup file, in the data folder's "demo" folder, goes at the end."""
    data_folder = os.path.join(folder, "data")
    status, report = run_cli(args, "--data-dir", windows_path(data_folder), "demo")
    check(status == 0 and report["result"] == 1, "the demo failed: %s" % json.dumps(report))
    check(report["port"] == "memory:demo", "port: %s" % report["port"])
    check(report["identity"]["versionText"] == "HR 1.37", "identity: %s" % report["identity"])
    check(report["newVersion"] == BUILT_IN_VERSION, "new version: %s" % report.get("newVersion"))
    demo_folder = os.path.join(data_folder, "demo")
    check(os.path.isdir(demo_folder), "no demo folder in the data folder")
    left = [name for name in os.listdir(demo_folder) if ".settings." in name]
    check(not left, "backup files left after a successful demo: %s" % left)


CASES = {
    "demo": case_demo,
    "ports": case_ports,
    "update": case_update,
    "settings-round-trip": case_settings_round_trip,
    "cable-cut": case_cable_cut,
    "non-ascii-data-folder": case_non_ascii_data_folder,
}


def main():
    parser = case_parser(__doc__.splitlines()[0], CASES)
    parser.add_argument("--sim")
    parser.add_argument("--port", type=int)
    args = parser.parse_args()
    if args.case not in ("ports", "demo") and not (args.sim and args.port):
        parser.error("the case %s needs --sim and --port" % args.case)
    return run_case(CASES, args)


if __name__ == "__main__":
    sys.exit(main())
