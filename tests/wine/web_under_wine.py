#!/usr/bin/env python3
"""orvabsl-cli.exe's web commands under wine against an HTTP server on loopback.

The server answers each path with a canned reply (whole, or without end) and
records every request; the Windows program reaches it through WinHTTP.

    web_under_wine.py --wine WINE --prefix DIR --cli orvabsl-cli.exe CASE

Exits 0 when the case holds; prints what differs otherwise.
"""
import os
import re
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from wine_cli import case_parser, check, run_case, run_cli, windows_path

FINDER_PATH = "/versionfinder/HandRead-Firmware.html"
FEEDBACK_PATH = "/php-bin/app_feedback.php"
ANSWER_MAX = 65536   # what the version check reads of an answer
ENDLESS_PIECE = 16384  # each piece of an endless answer, and the server's send buffer


class Reply:
    def __init__(self, status=200, body=b"", endless=False, silent=False, trickle=0):
        self.status = status
        self.body = body
        self.endless = endless
        self.silent = silent  # read the request and never answer
        self.trickle = trickle  # seconds between the body's bytes; 0: the body at once


class LoopbackServer:
    """An HTTP/1.1 server on 127.0.0.1 in a thread of its own."""

    def __init__(self, tls_folder=None):
        self.replies = {}
        self.requests = []
        self.endless_sent = 0
        self.trickled = 0  # bytes of a trickled body sent
        self.endless_closed = threading.Event()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *_):
                pass

            def answer(self):
                length = int(self.headers.get("Content-Length", 0))
                body = self.rfile.read(length) if length else b""
                server.requests.append({"method": self.command, "path": self.path,
                                        "headers": self.headers, "body": body})
                reply = server.replies.get(self.path, Reply(404, b"not here"))
                if reply.silent:
                    self.close_connection = True
                    try:
                        while self.connection.recv(1024):  # until the client gives up
                            pass
                    except OSError:
                        pass
                    return
                self.send_response(reply.status)
                if reply.endless:
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, ENDLESS_PIECE)
                    self.send_header("Connection", "close")
                    self.end_headers()
                    server.send_endless(self.wfile, reply.body)
                    self.close_connection = True
                    return
                self.send_header("Content-Length", str(len(reply.body)))
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                if not reply.trickle:
                    self.wfile.write(reply.body)
                    return
                try:
                    for byte in reply.body:
                        self.wfile.write(bytes([byte]))
                        self.wfile.flush()
                        server.trickled += 1
                        time.sleep(reply.trickle)
                except OSError:
                    self.close_connection = True

            do_GET = answer
            do_POST = answer

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        scheme = "http"
        if tls_folder:
            scheme = "https"
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*self_signed_identity(tls_folder))
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.url = "%s://127.0.0.1:%d" % (scheme, self.server.server_address[1])
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def send_endless(self, out, start):
        """`start`, then blanks until the client closes the connection."""
        piece = start
        try:
            while True:
                out.write(piece)
                out.flush()
                self.endless_sent += len(piece)
                piece = b" " * ENDLESS_PIECE
        except OSError:
            self.endless_closed.set()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def self_signed_identity(folder):
    """A certificate for 127.0.0.1 that no authority signed, and its key."""
    certificate = os.path.join(folder, "server.crt")
    key = os.path.join(folder, "server.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate],
                   check=True, capture_output=True)
    return certificate, key


def socket_buffers():
    """What the systems may hold of an answer the client no longer reads: the
    client's receive buffer, as large as the system lets it grow, and the
    server's send buffer (the size asked for, which the system doubles)."""
    with open("/proc/sys/net/ipv4/tcp_rmem") as f:
        most = int(f.read().split()[2])
    return most + 2 * ENDLESS_PIECE


def header_parameter(value, name):
    """A parameter of a header's value as sent: a quoted one up to the next
    quote, backslashes kept (form-data sends file names unescaped)."""
    found = re.search(r'(?:^|[;\s])' + name + r'=("([^"]*)"|[^;\s]*)', value)
    if not found:
        return None
    return found.group(2) if found.group(2) is not None else found.group(1)


def form_parts(request):
    """The parts of a multipart/form-data request, in order: (name, file name, content type, body)."""
    content_type = request["headers"]["Content-Type"]
    check(content_type.startswith("multipart/form-data"), "not a multipart body: %s" % content_type)
    delimiter = b"--" + header_parameter(content_type, "boundary").encode()
    body = request["body"]
    check(body.startswith(delimiter + b"\r\n") and body.endswith(b"\r\n" + delimiter + b"--\r\n"),
          "the body is not delimited: %r ... %r" % (body[:80], body[-80:]))
    parts = []
    for raw in body[len(delimiter) + 2:-len(delimiter) - 6].split(b"\r\n" + delimiter + b"\r\n"):
        head, _, content = raw.partition(b"\r\n\r\n")
        headers = dict(line.decode("utf-8").split(": ", 1) for line in head.split(b"\r\n"))
        disposition = headers["Content-Disposition"]
        parts.append((header_parameter(disposition, "name"), header_parameter(disposition, "filename"),
                      headers.get("Content-Type"), content))
    return parts


def with_server(case):
    def run(args, folder):
        server = LoopbackServer()
        try:
            case(args, folder, server)
        finally:
            server.stop()
    return run


def check_version(args, folder, server):
    return run_cli(args, "--data-dir", windows_path(os.path.join(folder, "data")), "check-version", "--service",
                   server.url)


@with_server
def case_version_found(args, folder, server):
    server.replies[FINDER_PATH] = Reply(body=b"1.38 http://www.orvalis.com/HR.exe\r\n")
    status, report = check_version(args, folder, server)
    check(status == 0 and report["result"] == 138, "report: %s" % report)
    check(report["latest"] == 138 and report["download"], "report: %s" % report)
    check(report["box"]["title"] == "Version Finder", "box: %s" % report["box"])
    request = server.requests[0]
    check(request["method"] == "GET" and request["path"] == FINDER_PATH, "request: %s" % request["path"])
    check(request["headers"]["User-Agent"] == "Mozilla/3.0 (compatible; Indy Library)",
          "user agent: %s" % request["headers"]["User-Agent"])
    check(request["headers"]["Accept"] == "text/html, */*", "accept: %s" % request["headers"]["Accept"])


@with_server
def case_version_newer(args, folder, server):
    server.replies[FINDER_PATH] = Reply(body=b"1.40 http://www.orvalis.com/hr.html")
    status, report = check_version(args, folder, server)
    check(status == 0 and report["result"] == 140, "report: %s" % report)
    check(report["url"] == "http://www.orvalis.com/hr.html" and not report["download"], "report: %s" % report)
    check(report["box"]["title"] == "New Version Available", "box: %s" % report["box"])
    check("available at http://www.orvalis.com/hr.html" in report["box"]["text"], "box: %s" % report["box"])


@with_server
def case_version_malformed(args, folder, server):
    server.replies[FINDER_PATH] = Reply(body=b"1.40 no address")
    status, report = check_version(args, folder, server)
    check(status == 1 and report["result"] == -1002, "report: %s" % report)
    check(report["box"]["title"] == "Version Check Error" and "[error -1002]" in report["box"]["text"],
          "box: %s" % report["box"])


@with_server
def case_version_endless(args, folder, server):
    server.replies[FINDER_PATH] = Reply(body=b"1.40 http://www.orvalis.com/hr.html", endless=True)
    status, report = check_version(args, folder, server)
    check(status == 0 and report["result"] == 140, "report: %s" % report)
    check(report["url"] == "http://www.orvalis.com/hr.html", "url: %r" % report["url"])
    check(server.endless_closed.wait(10), "the connection stayed open")
    check(0 < server.endless_sent <= ANSWER_MAX + socket_buffers(),
          "the server could send %d bytes" % server.endless_sent)


@with_server
def case_version_server_error(args, folder, server):
    server.replies[FINDER_PATH] = Reply(500, b"1.40 http://www.orvalis.com/hr.html")
    status, report = check_version(args, folder, server)
    check(status == 1 and report["result"] == -1001, "report: %s" % report)
    check(report["box"]["title"] == "Version Check Error", "box: %s" % report["box"])
    check(report["box"]["text"].endswith("\n\nError: the service answered with status 500 Internal Server Error"),
          "box: %r" % report["box"]["text"])


def check_version_ends_at_limit(args, folder, server, seconds, error):
    """The check fails with `error` after `seconds` (and less than half a minute more)."""
    started = time.monotonic()
    status, report = check_version(args, folder, server)
    waited = time.monotonic() - started
    check(status == 1 and report["result"] == -1001, "report: %s" % report)
    check(report["box"]["text"].endswith("\n\nError: " + error), "box: %r" % report["box"]["text"])
    check(seconds - 1 <= waited < seconds + 30, "the request ended after %.1f s" % waited)


@with_server
def case_version_silent(args, folder, server):
    server.replies[FINDER_PATH] = Reply(silent=True)
    check_version_ends_at_limit(args, folder, server, 30, "the service sent nothing for 30 seconds")


@with_server
def case_version_trickle(args, folder, server):
    # A byte every half second: never quiet for long, never done in time.
    server.replies[FINDER_PATH] = Reply(body=b"1.40 http://www.orvalis.com/hr.html" + b" " * 200, trickle=0.5)
    check_version_ends_at_limit(args, folder, server, 60, "the service did not finish its answer within 60 seconds")


def case_version_untrusted(args, folder):
    server = LoopbackServer(tls_folder=folder)
    try:
        server.replies[FINDER_PATH] = Reply(body=b"1.40 http://www.orvalis.com/hr.html")
        status, report = check_version(args, folder, server)
    finally:
        server.stop()
    check(status == 1 and report["result"] == -1001, "report: %s" % report)
    # The certificate's refusal ends the handshake; wine tells it as the secure channel's failure.
    check(report["box"]["text"].endswith(("\n\nError: the server's certificate was not accepted",
                                          "\n\nError: the secure connection to the server failed")),
          "box: %r" % report["box"]["text"])
    check(not server.requests, "the request was sent: %s" % server.requests)


def feedback(args, folder, server, *options):
    return run_cli(args, "--data-dir", windows_path(os.path.join(folder, "data")), "feedback", "--service",
                   server.url, "--name", "Ann Lee", "--message", "Works.", *options)


@with_server
def case_feedback_sent(args, folder, server):
    server.replies[FEEDBACK_PATH] = Reply(body=b"<html>Script Completed</html>")
    notes = os.path.join(folder, "notes.txt")
    content = b"binary\0bytes\r\n" * 1000
    with open(notes, "wb") as f:
        f.write(content)
    status, report = feedback(args, folder, server, "--email", "ann@example.com", "--company", "Fields Ltd",
                              "--type", "bug", "--attach", windows_path(notes))
    check(status == 0 and report["result"] == 1, "report: %s" % report)
    check(report["box"]["title"] == "Feedback Successfully Sent", "box: %s" % report["box"])
    request = server.requests[0]
    check(request["method"] == "POST" and request["path"] == FEEDBACK_PATH, "request: %s" % request["path"])
    parts = form_parts(request)
    names = [part[0] for part in parts]
    check(names == ["EmailTo", "EmailSubject", "Name", "Company Name", "Email", "Telephone", "Respond Via",
                    "Registered Name", "Registered Company", "Software Version", "Installation Path",
                    "Computer Information", "Feedback", "HandRead Firmware Updater.errors.txt", "notes.txt"],
          "parts: %s" % names)
    values = {part[0]: part[3] for part in parts[:13]}
    for name, value in (("EmailTo", b"support@orvalis.com"), ("EmailSubject", b"HandRead Firmware Updater Bug Report"),
                        ("Name", b"Ann Lee"), ("Company Name", b"Fields Ltd"), ("Email", b"ann@example.com"),
                        ("Telephone", b""), ("Respond Via", b"Email"), ("Feedback", b"Works.")):
        check(values[name] == value, "%s: %r" % (name, values[name]))
    check(values["Installation Path"].lower().endswith(b"orvabsl-cli.exe"),
          "installation path: %r" % values["Installation Path"])
    check(values["Computer Information"].startswith(b"Windows") or b"(Version " in values["Computer Information"],
          "computer: %r" % values["Computer Information"])
    error_file = parts[13]
    check(error_file[1].endswith("HandRead Firmware Updater.errors.txt") and error_file[2] == "text/plain",
          "error file part: %s" % (error_file[:3],))
    check(b"Launching web feedback with an empty error file." in error_file[3], "error file: %r" % error_file[3])
    chosen = parts[14]
    check(chosen[1] == windows_path(notes), "file name: %r" % chosen[1])
    check(chosen[3] == content, "the attachment arrived as %d bytes" % len(chosen[3]))


@with_server
def case_feedback_server_error(args, folder, server):
    server.replies[FEEDBACK_PATH] = Reply(500, b"Script Completed")
    status, report = feedback(args, folder, server, "--phone", "555 0100")
    check(status == 1 and report["result"] == -1000, "report: %s" % report)
    check(report["box"]["title"] == "Error Sending Feedback", "box: %s" % report["box"])
    check("\n\nError: the service answered with status 500" in report["box"]["text"], "box: %r" % report["box"])
    check(len(server.requests) == 1, "requests: %d" % len(server.requests))


CASES = {
    "version-found": case_version_found,
    "version-newer": case_version_newer,
    "version-malformed": case_version_malformed,
    "version-endless": case_version_endless,
    "version-server-error": case_version_server_error,
    "version-silent": case_version_silent,
    "version-trickle": case_version_trickle,
    "version-untrusted": case_version_untrusted,
    "feedback-sent": case_feedback_sent,
    "feedback-server-error": case_feedback_server_error,
}


if __name__ == "__main__":
    sys.exit(run_case(CASES, case_parser(__doc__.splitlines()[0], CASES).parse_args()))
