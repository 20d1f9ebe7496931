#!/usr/bin/env python3
"""An HTTP server on a free loopback port that answers every request with one status and JSON body.

fixed_answer_server.py STATUS BODY [PIECE_BYTES] -- prints "port N" once it listens; serves until
killed. A BODY of @FILE is that file's content, for bodies too long for a command line. With PIECE_BYTES
the body goes out in pieces of that size, each a moment after the one before, so that a client reads it
in pieces.
"""
import http.server
import sys
import time

status, body = int(sys.argv[1]), sys.argv[2].encode()
piece = int(sys.argv[3]) if len(sys.argv) > 3 else 0
if body.startswith(b"@"):
    with open(body[1:], "rb") as file:
        body = file.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not piece:
            self.wfile.write(body)
            return
        for at in range(0, len(body), piece):
            self.wfile.write(body[at:at + piece])
            self.wfile.flush()
            time.sleep(0.002)

    do_GET = do_POST = answer

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(f"port {server.server_port}", flush=True)
server.serve_forever()
