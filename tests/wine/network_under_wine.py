#!/usr/bin/env python3
"""orvabsl-cli.exe under wine on ports on the network: orva-sim (the Linux
program) on a pseudo-terminal served by ser2net on loopback, reached as
rfc2217://127.0.0.1:PORT or socket://127.0.0.1:PORT through Winsock.

    network_under_wine.py --wine WINE --prefix DIR --cli orvabsl-cli.exe
                          --sim orva-sim CASE

CASE: identify, update, socket-port, second-client, server-stopped.
A network port's write lasts its wire time, so the updates load a small
firmware file (file mode) instead of the built-in image.
Exits 0 when the case holds; prints what differs otherwise.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

from wine_cli import Failure, case_parser, check, run_case, run_cli, windows_path

START_SECONDS = 5


class Sim:
    """orva-sim on a pseudo-terminal, its state in a file."""

    def __init__(self, args, folder, name="sim", extra=()):
        self.state_file = os.path.join(folder, name + ".json")
        self.process = subprocess.Popen(
            [args.sim, "--type", "HR", "--version", "1.37", "--state", self.state_file, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.slave = self.process.stdout.readline().strip()
        check(self.slave.startswith("/dev/"), "orva-sim printed no port: %r" % self.slave)
        self.state_at_start = self.state()

    def state(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                with open(self.state_file, encoding="utf-8") as f:
                    return json.load(f)
            except (OSError, ValueError):
                time.sleep(0.05)
        raise Failure("orva-sim wrote no state")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """Told without connecting (a connection makes ser2net open its device):
    the port cannot be bound."""
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return True
    return False


class Ser2net:
    """ser2net serving one device on a free loopback port (chardelay off)."""

    def __init__(self, device, folder, raw=False):
        self.program = shutil.which("ser2net") or "/usr/sbin/ser2net"
        check(os.access(self.program, os.X_OK), "ser2net is not installed (scripts/setup installs it)")
        self.port = free_port()
        self.folder = folder
        self.scheme = "socket" if raw else "rfc2217"
        self.config = os.path.join(folder, "ser2net-%d.yaml" % self.port)
        with open(self.config, "w") as f:
            f.write("%%YAML 1.1\n---\nconnection: &instrument\n"
                    "    accepter: %s,127.0.0.1,%d\n"
                    "    connector: serialdev,%s,9600n81,local\n"
                    "    options:\n      chardelay: false\n" % ("tcp" if raw else "telnet(rfc2217),tcp", self.port, device))
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen([self.program, "-n", "-u", "-c", self.config, "-P",
                                         os.path.join(self.folder, "ser2net-%d.pid" % self.port)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_SECONDS
        while not listening(self.port):
            check(self.process.poll() is None, "ser2net ended at its start")
            check(time.monotonic() < deadline, "ser2net did not listen within %d s" % START_SECONDS)
            time.sleep(0.01)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)

    @property
    def name(self):
        return "%s://127.0.0.1:%d" % (self.scheme, self.port)


def small_firmware(folder):
    """A HandRead 1.38 firmware file of a few kilobytes: 2 KB of filler, a
    start-up sequence and the version's marker, the reset vector on it."""
    filler_start, filler = 0x1100, 2048
    start = filler_start + filler
    code = bytes([0x31, 0x40, 0x00, 0x0A, 0xB2, 0x40, 0x80, 0x5A, 0x20, 0x01,
                  0x30, 0x40, 0x0E, 0x11, 0x03, 0x43, 0xFF, 0x3F, 0x30, 0x41]) + b"ORVA-FW HR 1.38\0"
    if len(code) % 2:
        code += b"\xff"
    body = bytes(0x30 + i % 64 for i in range(filler)) + code
    vectors = b"\xff\xff" * 15 + bytes([start & 0xFF, start >> 8])

    def section(address, data):
        lines = ["@%04X" % address]
        for i in range(0, len(data), 16):
            lines.append(" ".join("%02X" % b for b in data[i:i + 16]))
        return "\n".join(lines) + "\n"

    path = os.path.join(folder, "HR 1.38.txt")
    with open(path, "w") as f:
        f.write(section(filler_start, body) + section(0xFFE0, vectors) + "q\n")
    return path


def served(args, folder, raw=False):
    sim = Sim(args, folder)
    return sim, Ser2net(sim.slave, folder, raw)


def cli(args, folder, *cli_args):
    return run_cli(args, "--data-dir", windows_path(os.path.join(folder, "data")), "--log",
                   windows_path(os.path.join(folder, "errors.txt")), *cli_args)


def log_text(folder):
    try:
        with open(os.path.join(folder, "errors.txt"), "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def update(args, folder, port):
    return cli(args, folder, "update", "--port", port, "--rep", "--yes", "--firmware",
               windows_path(small_firmware(folder)))


def check_updated(sim, report):
    check(report["result"] == 1, "the update failed: %s" % json.dumps(report))
    after = sim.state()
    check(after["versionText"] == "HR 1.38" and after["imageComplete"], "instrument: %s" % after["versionText"])
    check(after["settings"] == sim.state_at_start["settings"],
          "settings changed: %s -> %s" % (sim.state_at_start["settings"], after["settings"]))


def stopping(*things):
    def done():
        for thing in things:
            thing.stop()
    return done


def case_identify(args, folder):
    sim, server = served(args, folder)
    try:
        status, report = cli(args, folder, "identify", "--port", server.name)
        check(status == 0 and report["version_text"] == "HR 1.37",
              "identify: %s\n%s" % (json.dumps(report), log_text(folder)))
    finally:
        stopping(server, sim)()


def case_update(args, folder):
    sim, server = served(args, folder)
    try:
        status, report = update(args, folder, server.name)
        check(status == 0, "status %d: %s" % (status, log_text(folder)))
        check_updated(sim, report)
    finally:
        stopping(server, sim)()


def case_socket_port(args, folder):
    sim, server = served(args, folder, raw=True)
    try:
        status, report = cli(args, folder, "identify", "--port", server.name, "--baud", "4")
        check(status == 0 and report["version_text"] == "HR 1.37" and report["baud"] == 9600,
              "identify: %s\n%s" % (json.dumps(report), log_text(folder)))
        status, report = update(args, folder, server.name)
        check(status == 0, "status %d: %s" % (status, log_text(folder)))
        check_updated(sim, report)
    finally:
        stopping(server, sim)()


def case_second_client(args, folder):
    sim, server = served(args, folder)
    holder = socket.create_connection(("127.0.0.1", server.port))
    try:
        time.sleep(0.5)  # ser2net has taken its device for the first client
        status, report = cli(args, folder, "update", "--port", server.name)
        check(status == 1 and report["result"] == -20, "report: %s" % json.dumps(report))
        box = report["boxes"][-1]["text"]
        check("is already in use by another application" in box, "box: %s" % box)
        check("the server ended the connection at once: \"Port already in use\"" in log_text(folder),
              "log: %s" % log_text(folder))
        check(sim.state()["versionText"] == "HR 1.37", "the instrument was changed")
    finally:
        holder.close()
        stopping(server, sim)()


def case_server_stopped(args, folder):
    sim, server = served(args, folder)
    try:
        outcome = {}

        def run():
            outcome["run"] = update(args, folder, server.name)

        runner = threading.Thread(target=run)
        runner.start()
        deadline = time.monotonic() + 120
        while sim.state()["counts"]["writeFrames"] < 2:
            check(time.monotonic() < deadline and runner.is_alive(), "the upload never started: %s" % log_text(folder))
            time.sleep(0.05)
        server.stop()
        runner.join()
        status, report = outcome["run"]
        check(status == 1 and report["result"] == -21, "the cut run: %s" % json.dumps(report))
        check(report["boxes"][-1]["title"] == "Firmware Upload Error", "boxes: %s" % report["boxes"])
        check("the server ended the connection" in log_text(folder), "log: %s" % log_text(folder))
        check(not sim.state()["imageComplete"], "the image was completed")
        server.start()
        status, report = update(args, folder, server.name)
        check(status == 0, "status %d: %s" % (status, log_text(folder)))
        check_updated(sim, report)
    finally:
        stopping(server, sim)()


CASES = {
    "identify": case_identify,
    "update": case_update,
    "socket-port": case_socket_port,
    "second-client": case_second_client,
    "server-stopped": case_server_stopped,
}


def main():
    parser = case_parser(__doc__.splitlines()[0], CASES)
    parser.add_argument("--sim", required=True)
    return run_case(CASES, parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
