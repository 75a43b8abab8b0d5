"""What the suites of orvabsl-cli.exe under wine share: running the program
in the build's prefix, the paths it sees and how a case reports."""
import argparse
import json
import os
import subprocess
import tempfile

RUN_SECONDS = 600


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wine_environment(args):
    """The environment of a Windows program under wine in the build's prefix."""
    env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all")
    # The program talks to servers on the loopback interface directly.
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
        env.pop(name, None)
    return env


def run_program(args, program, *program_args):
    """A Windows program under wine in the build's prefix: its exit status,
    stdout and stderr."""
    env = wine_environment(args)
    # Into files, not pipes: the wine server a program may start keeps its
    # pipes open for as long as it lives, well after the program ended.
    with tempfile.TemporaryFile() as out_file, tempfile.TemporaryFile() as err_file:
        status = subprocess.run([args.wine, program, *program_args], env=env, stdout=out_file,
                                stderr=err_file, timeout=RUN_SECONDS).returncode
        out_file.seek(0)
        err_file.seek(0)
        out = out_file.read().decode("utf-8", "replace")
        err = err_file.read().decode("utf-8", "replace")
    return status, out, err


def run_cli(args, *cli_args):
    """orvabsl-cli.exe --json ...: its exit status and its one JSON object."""
    status, out, err = run_program(args, args.cli, "--json", *cli_args)
    try:
        report = json.loads(out)
    except ValueError:
        raise Failure("no JSON object on stdout (status %d): %r\n%s" % (status, out, err))
    return status, report


def windows_path(path):
    """The path as the Windows program names it: on wine's Z: drive."""
    return "Z:" + path.replace("/", "\\")


def case_parser(description, cases):
    """The arguments every script takes: the program, the prefix and the case."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--wine", required=True, help="what runs a Windows program: the build's wine-run")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("case", choices=sorted(cases))
    return parser


def run_case(cases, args):
    """Runs the case args.case in a temporary folder; the exit status of the script."""
    with tempfile.TemporaryDirectory(prefix="orva-wine-") as folder:
        try:
            cases[args.case](args, folder)
        except Failure as failure:
            print("FAILED:", failure)
            return 1
    print("passed:", args.case)
    return 0
