#!/usr/bin/env python3
"""Runs a program against a web service on the loopback interface that keeps
its answers waiting, and ends with the program's exit status.

    held_service.py [--] PROGRAM [ARGUMENT...]

The service answers its front page ("/") at once, the version finder's pages
after HOLD_SECONDS, and never answers a POST: it reads the body slowly, a
piece every PIECE_SECONDS, and keeps the connection open until the client
closes it. The program finds the service's
address ("http://127.0.0.1:<port>") in ORVA_HELD_SERVICE. The service runs
outside the program, so that a Windows program under wine meets it as it
would meet a real one.
"""
import http.server
import os
import socketserver
import subprocess
import sys
import threading
import time

HOLD_SECONDS = 4
PIECE_BYTES = 16384
PIECE_SECONDS = 0.05
FRONT_PAGE = b"<html>Orvalis</html>"
VERSION_ANSWER = b"1.38 http://www.orvalis.com/hr.html"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/versionfinder/"):
            time.sleep(HOLD_SECONDS)
            self.answer(VERSION_ANSWER)
        else:
            self.answer(FRONT_PAGE)

    def do_POST(self):
        remaining = int(self.headers.get("Content-Length", "0"))
        while remaining > 0:
            piece = self.rfile.read(min(remaining, PIECE_BYTES))
            if not piece:
                return
            remaining -= len(piece)
            time.sleep(PIECE_SECONDS)
        # Never answers: waits until the client gives up.
        while self.rfile.read(1):
            pass
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    command = sys.argv[1:]
    if command and command[0] == "--":
        command = command[1:]
    if not command:
        sys.exit(__doc__)
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    environment = dict(os.environ, ORVA_HELD_SERVICE="http://127.0.0.1:%d" % server.server_address[1])
    status = subprocess.call(command, env=environment)
    server.shutdown()
    sys.exit(status)


if __name__ == "__main__":
    main()
