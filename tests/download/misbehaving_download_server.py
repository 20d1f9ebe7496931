#!/usr/bin/env python3
"""A download server that misbehaves on purpose, for the download tests. Serves on 127.0.0.1 at a free
port, prints "port N" and answers until it is killed. Each path is one way of answering:

  /no-length    HEAD without Content-Length, GET with a chunked body of 300,000 bytes
  /grown        HEAD announces 1,000 bytes, GET sends 250,000 (the file changed between probe and transfer)
  /shrunk       HEAD announces 250,000 bytes, GET sends 1,000
  /short        HEAD and GET announce 5,000 bytes, GET sends 2,000 and closes the connection
  /cut-chunked  GET sends chunks and closes the connection before the last one
  /echo-auth    GET answers with the request's Authorization header, or "none"
  /redirect-here       GET redirects to /echo-auth on the same server
  /redirect-elsewhere  GET redirects to /echo-auth on a second listener at 127.0.0.2 (another server)
  /no-content   GET answers 204 without a body
  /choices      GET answers 300 with a body of 1,000 bytes
  /nowhere      GET answers 302 without Location, with a body of 1,000 bytes
  /loop         GET redirects to itself
It prints "port N" for 127.0.0.1 and "other M" for the listener on 127.0.0.2.
"""
import http.server
import socketserver
import sys
import threading


def body(size):
    return bytes((i * 7 + i // 4096) % 256 for i in range(size))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def head(self, length):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()

    def chunked(self, data, complete):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()
        for start in range(0, len(data), 65536):
            chunk = data[start:start + 65536]
            self.wfile.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
        if complete:
            self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()
        self.close_connection = True

    def do_HEAD(self):
        lengths = {"/no-length": None, "/grown": 1000, "/shrunk": 250000, "/short": 5000, "/cut-chunked": None}
        if self.path not in lengths:
            self.send_error(404)
            return
        self.head(lengths[self.path])

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if self.path == "/echo-auth":
            text = (self.headers.get("Authorization") or "none").encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(text)))
            self.end_headers()
            self.wfile.write(text)
        elif self.path == "/redirect-here":
            self.redirect("/echo-auth")
        elif self.path == "/redirect-elsewhere":
            self.redirect("http://127.0.0.2:%d/echo-auth" % OTHER_PORT)
        elif self.path == "/no-content":
            self.send_response(204)
            self.end_headers()
        elif self.path in ("/choices", "/nowhere"):
            self.send_response(300 if self.path == "/choices" else 302)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(body(1000))
        elif self.path == "/loop":
            self.redirect("/loop")
        elif self.path == "/no-length":
            self.chunked(body(300000), True)
        elif self.path == "/cut-chunked":
            self.chunked(body(200000), False)
        elif self.path in ("/grown", "/shrunk", "/short"):
            size = {"/grown": 250000, "/shrunk": 1000, "/short": 5000}[self.path]
            sent = 2000 if self.path == "/short" else size
            self.head(size)
            self.wfile.write(body(sent))
            self.wfile.flush()
            self.close_connection = True
        else:
            self.send_error(404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    other = Server(("127.0.0.2", 0), Handler)
    OTHER_PORT = other.server_address[1]
    threading.Thread(target=other.serve_forever, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    print("port %d" % server.server_address[1], flush=True)
    print("other %d" % OTHER_PORT, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        sys.exit(0)
