#!/usr/bin/env python3
"""A small leaderboard web service for the online client's tests.

    leaderboard_service.py DIR

Listens on 127.0.0.1 at a free port and writes that port to DIR/port. Every raw
request target (path and query string, before any decoding) is appended to
DIR/queries.log. The endpoints are get_user_key.php, set_user_name.php,
update.php and query.php under any path; a path segment in front of the endpoint
changes the answer:
    stall    accepts the request and never answers
    error    answers "Error: nope"
    garbage  answers text that is not in the reply format
    http500  answers status 500 with a well-formed body
    huge     answers a well-formed reply of more than 1 MiB
    endless  streams a body that never ends (bounded here: 30 s or 512 MiB)
    late     waits LATE_SECONDS, then answers a reply of just under 1 MiB whose
             one entry holds about 150000 fields
    reset    sends a row and then resets the connection in the middle of the body
    lfkey    answers a key whose line follows a blank line and a bare LF
Replies use CR LF line ends. Stop the service with SIGTERM.
"""
import os
import socket
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CRLF = "\r\n"
LATE_SECONDS = 2
ENDLESS_SECONDS = 30
ENDLESS_BYTES = 512 * 1024 * 1024


class Store:
    def __init__(self):
        self.lock = threading.Lock()
        self.names = {}
        self.boards = {}
        self.next_key = 1

    def new_key(self, name):
        with self.lock:
            key = "K%d" % self.next_key
            self.next_key += 1
            self.names[key] = name
            return key


STORE = Store()


def reply(header, entries):
    text = header + CRLF + CRLF
    for entry in entries:
        for name, value in entry:
            text += "\t%s: %s%s" % (name, value, CRLF)
        text += CRLF
    return text


def board_key(args):
    return tuple(args.get(k, "") for k in ("game", "version", "mode", "mode_option"))


def get_user_key(args):
    key = STORE.new_key(args.get("user_name", ""))
    # An entry without the key comes first: clients must search the entries.
    return reply("OK", [[("status", "new")], [("user_key", key)]])


def set_user_name(args):
    key = args.get("user_key")
    with STORE.lock:
        if key not in STORE.names:
            return "Error: unknown key"
        STORE.names[key] = args.get("user_name", "")
    return "ack"


def update(args):
    key = args.get("user_key")
    with STORE.lock:
        if key not in STORE.names:
            return "Error: unknown key"
        row = (STORE.names[key], int(args.get("score", "0")), args.get("extra", ""))
        STORE.boards.setdefault(board_key(args), []).append(row)
    return "ack"


def query(args):
    limit = int(args.get("limit", "10"))
    ascend = args.get("ascend") == "true"
    with STORE.lock:
        rows = sorted(STORE.boards.get(board_key(args), []), key=lambda r: r[1], reverse=not ascend)
    return reply("OK", [[("name", n), ("score", s), ("extra", e)] for n, s, e in rows[:limit]])


ENDPOINTS = {
    "get_user_key.php": get_user_key,
    "set_user_name.php": set_user_name,
    "update.php": update,
    "query.php": query,
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):
        pass

    def send_text(self, status, body):
        data = body if isinstance(body, bytes) else body.encode("utf-8", "surrogateescape")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def send_endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        block = b"OK\r\n" * 16384
        sent, until = 0, time.monotonic() + ENDLESS_SECONDS
        try:
            while sent < ENDLESS_BYTES and time.monotonic() < until:
                self.wfile.write(block)
                sent += len(block)
        except OSError:
            pass

    def send_reset(self, body):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[: len(data) // 2])
        self.wfile.flush()
        time.sleep(0.2)
        # a zero linger time makes close send a reset instead of an orderly end
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()

    def do_GET(self):
        with open(os.path.join(self.server.dir, "queries.log"), "a", encoding="utf-8", errors="surrogateescape") as log:
            log.write(self.path + "\n")
        path, _, raw_query = self.path.partition("?")
        segments = path.split("/")
        endpoint = ENDPOINTS.get(segments[-1])
        if endpoint is None:
            self.send_text(404, "not found")
            return
        args = dict(urllib.parse.parse_qsl(raw_query, keep_blank_values=True, errors="surrogateescape"))
        if "stall" in segments:
            time.sleep(3600)
            return
        if "error" in segments:
            self.send_text(200, "Error: nope")
        elif "garbage" in segments:
            self.send_text(200, b"<html>\nnot\x00 a\xff reply\n\n\r\r\n")
        elif "http500" in segments:
            self.send_text(500, reply("OK", [[("user_key", "K500")]]))
        elif "huge" in segments:
            self.send_text(200, reply("OK", [[("name", "x" * 1000)]] * 1500))
        elif "endless" in segments:
            self.send_endless()
        elif "late" in segments:
            time.sleep(LATE_SECONDS)
            fields = [("name", "late"), ("score", "7")] + [("f", "1")] * 149000
            self.send_text(200, reply("OK", [fields]))
        elif "reset" in segments:
            self.send_reset(reply("OK", [[("name", "cut"), ("score", "1"), ("user_key", "KCUT")]] * 100))
        elif "lfkey" in segments:
            self.send_text(200, "OK\r\n\r\n\nuser_key: KLF77\r\n\r\n")
        else:
            self.send_text(200, endpoint(args))


def main():
    directory = sys.argv[1]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.dir = directory
    port_file = os.path.join(directory, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
