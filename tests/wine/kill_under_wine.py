#!/usr/bin/env python3
"""orvabsl-cli.exe under wine ended by TerminateProcess midway through an update.

orva-sim serves a virtual HandRead 1.37 on a COM port of the prefix (as in
cli_under_wine.py) and holds its answer at the case's step;
terminate_when_told.exe runs the update and ends it with TerminateProcess,
as Task Manager's End task does, once the instrument holds (or the port's
journal shows the step). The instrument is switched off and on, and the next
run must leave it with the new firmware and its own settings, and nothing in
the data folder but the port's lock and the error file.

    kill_under_wine.py --wine WINE --prefix DIR --cli orvabsl-cli.exe
                       --terminate terminate_when_told.exe --sim orva-sim --port N CASE

CASE: upload, restart-wait, restore.
Exits 0 when the case holds; prints what differs otherwise.
"""
import glob
import json
import os
import subprocess
import sys
import time

from cli_under_wine import Sim, update
from wine_cli import case_parser, check, run_case, windows_path, wine_environment

# What terminate_when_told.exe exits with when it ended the program.
TERMINATED = 99
HOLD_SECONDS = 180

# Each case: the instrument's fault (none: the run is ended once the journal
# shows the step) and the journal's step when the run is ended. In each the
# next run continues the update from the ended run's backup.
CASES = {
    "upload": (["--fault-at", "silence:W:200"], "erase begun"),
    "restart-wait": ([], "firmware restarted"),
    "restore": (["--fault-at", "silence:set -sn"], "firmware restarted"),
}


def journal_step(data_folder):
    """The step the port's journal holds ("" without a journal)."""
    for path in glob.glob(os.path.join(data_folder, "*.port-*.backup")):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("step="):
                    return line[len("step="):].strip()
    return ""


def left_over(data_folder):
    """The files in the data folder but the port's lock and the error file."""
    return sorted(name for name in os.listdir(data_folder)
                  if not name.endswith(".lock") and not name.endswith(".errors.txt"))


def run_ended_midway(args, folder, sim, data_folder, step, held_by_fault):
    stop_file = os.path.join(folder, "stop")
    with open(os.path.join(folder, "ended.out"), "wb") as out, open(os.path.join(folder, "ended.err"), "wb") as err:
        process = subprocess.Popen(
            [args.wine, args.terminate, windows_path(stop_file), args.cli, "--json", "--data-dir",
             windows_path(data_folder), "update", "--port", "COM%d" % args.port, "--yes"],
            env=wine_environment(args), stdout=out, stderr=err)
    try:
        deadline = time.monotonic() + HOLD_SECONDS
        while process.poll() is None and time.monotonic() < deadline:
            held = sim.state()["faultTriggered"] if held_by_fault else journal_step(data_folder) == step
            if held:
                break
            time.sleep(0.005 if not held_by_fault else 0.1)
        check(process.poll() is None, "the run ended before the step %r (status %s)" % (step, process.returncode))
        check(time.monotonic() < deadline, "the run never reached the step %r" % step)
        with open(stop_file, "w"):
            pass
        status = process.wait(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
    check(status == TERMINATED, "the run was not terminated: status %d" % status)
    check(journal_step(data_folder) == step, "journal at %r, not %r" % (journal_step(data_folder), step))


def kill_case(args, folder):
    faults, step = CASES[args.case]
    sim = Sim(args, folder, faults)
    data_folder = os.path.join(folder, "data")
    try:
        run_ended_midway(args, folder, sim, data_folder, step, bool(faults))
        restarts = sim.state()["counts"]["restarts"]
        sim.power_cycle()
        deadline = time.monotonic() + 10
        while sim.state()["counts"]["restarts"] == restarts and time.monotonic() < deadline:
            time.sleep(0.1)

        started = time.monotonic()
        status, report = update(args, sim, data_folder)
        wall = time.monotonic() - started
        check(status == 0 and report["result"] == 1, "the next run failed: %s" % json.dumps(report))
        check(report.get("resumed") is True, "the next run did not continue the update: %s" % json.dumps(report))
        check(report.get("settingsRestored", "all") == "all", "settings restored: %s" % report.get("settingsRestored"))
        after = sim.state()
        check(after["versionText"] == "HR 1.38" and after["imageComplete"], "instrument: %s" % after["versionText"])
        check(after["settings"] == sim.state_at_start["settings"],
              "settings changed: %s -> %s" % (sim.state_at_start["settings"], after["settings"]))
        check(not left_over(data_folder), "left in the data folder: %s" % left_over(data_folder))
        print("%s: next run %s s (report), %.1f s (wall)" % (args.case, report.get("seconds"), wall))
    finally:
        sim.stop()


def main():
    parser = case_parser(__doc__.splitlines()[0], {case: kill_case for case in CASES})
    parser.add_argument("--terminate", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--port", type=int, required=True)
    args = parser.parse_args()
    return run_case({args.case: kill_case}, args)


if __name__ == "__main__":
    sys.exit(main())
