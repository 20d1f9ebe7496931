#!/usr/bin/env python3
"""A client that sends raw HTTP requests to a loopback port and reads the answers at its own pace.

paced_http_client.py PORT REQUEST COUNT [--rcvbuf B] [--pause-ms P] [--piece B] [--interval-ms I]
    [--body-bytes N]

Sends REQUEST (with \\r\\n written as such) COUNT times at once, says "sent" on standard error, then, after P ms, sends N body bytes
(when given, and when no answer came meanwhile) and reads at most B bytes every I ms until the server closes or 20 s have passed. Prints the
status line of the first answer and the number of bytes read.
"""
import argparse
import select
import socket
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("port", type=int)
parser.add_argument("request")
parser.add_argument("count", type=int)
parser.add_argument("--rcvbuf", type=int, default=0)
parser.add_argument("--pause-ms", type=int, default=0)
parser.add_argument("--piece", type=int, default=1 << 20)
parser.add_argument("--interval-ms", type=int, default=0)
parser.add_argument("--body-bytes", type=int, default=0)
parser.add_argument("--total-bytes", type=int, default=0, help="stop once this many bytes are read")
args = parser.parse_args()

sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
if args.rcvbuf:
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, args.rcvbuf)
sock.connect(("127.0.0.1", args.port))
sock.sendall(args.request.replace("\\r\\n", "\r\n").encode() * args.count)
print("sent", file=sys.stderr, flush=True)
time.sleep(args.pause_ms / 1000)
received = b""
total = 0
try:
    # A server that answered the head alone gets no body: sending it could reset the answer away.
    if args.body_bytes:
        if select.select([sock], [], [], 0)[0]:
            print("body withheld", file=sys.stderr, flush=True)
        else:
            sock.sendall(b"x" * args.body_bytes)
    sock.settimeout(5)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        piece = sock.recv(args.piece)
        if not piece:
            break
        if len(received) < 200:
            received += piece[:200]
        total += len(piece)
        if args.total_bytes and total >= args.total_bytes:
            break
        time.sleep(args.interval_ms / 1000)
except OSError:
    pass
print(received.split(b"\r\n")[0].decode(errors="replace") if received else "-")
print(total)
