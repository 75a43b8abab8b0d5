#!/usr/bin/env python3
"""The paced whole update of the Windows program under wine, once on a COM
port (a pseudo-terminal the wine prefix sees as COMn) and once over
rfc2217:// through ser2net on loopback, in one run: both times and their
ratio (target: within 3 %). It measures wine's sockets and serial line as
much as the updater's; network_update_bench measures the same on Linux.

    bench/network_update_under_wine.py --wine build-windows/wine-run
        --prefix build-windows/wine-prefix --cli build-windows/src/cli/orvabsl-cli.exe
        --sim build/src/sim/orva-sim [--port 50]

Each virtual HandRead 1.37 moves 10 bits a byte at 9600 baud (orva-sim
--pace) and is updated to the built-in image.
"""
import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))

from cli_under_wine import Sim  # noqa: E402
from network_under_wine import Ser2net  # noqa: E402
from wine_cli import run_cli, windows_path  # noqa: E402


def paced_update(args, folder, port):
    started = time.monotonic()
    status, report = run_cli(args, "--data-dir", windows_path(os.path.join(folder, "data")), "update", "--port", port,
                             "--yes")
    seconds = time.monotonic() - started
    if status != 0 or report.get("result") != 1:
        raise SystemExit("the update on %s failed: %s" % (port, report))
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--port", type=int, default=50, help="the COM port number for the pseudo-terminal")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="orva-wine-bench-") as folder:
        local_folder = os.path.join(folder, "com")
        served_folder = os.path.join(folder, "rfc2217")
        os.makedirs(local_folder)
        os.makedirs(served_folder)
        local = Sim(args, local_folder, ["--pace"])
        served = Sim(args, served_folder, ["--pace"])
        server = Ser2net(served.slave, served_folder)
        try:
            com_s = paced_update(args, local_folder, "COM%d" % args.port)
            network_s = paced_update(args, served_folder, server.name)
        finally:
            server.stop()
            local.stop()
            served.stop()
    print("| figure | value | target |")
    print("| --- | --- | --- |")
    print("| Whole update under wine on a COM port (pseudo-terminal): wall | %.1f s | |" % com_s)
    print("| Whole update under wine over rfc2217 through ser2net: wall | %.1f s | |" % network_s)
    print("| Over rfc2217 against the COM port | %+.1f %% | 3 %% |" % ((network_s / com_s - 1) * 100))
    return 0


if __name__ == "__main__":
    sys.exit(main())
