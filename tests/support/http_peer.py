#!/usr/bin/env python3
"""HTTP/1.1 test peer: serves a folder, stores POST bodies (counted or chunked) and
echoes request heads. Usage: http_peer.py <folder> <port file>. It binds a free port on
127.0.0.1 and writes the number to the port file once it listens."""

import hashlib
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    uploads = 0

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))

    def do_GET(self):
        if self.path == "/echo":
            head = (self.requestline + "\r\n" + str(self.headers)).encode("latin-1")
            self.reply(200, head, "text/plain")
            return
        super().do_GET()

    def read_chunked(self):
        body = b""
        while True:
            line = self.rfile.readline()
            size = int(line.split(b";")[0].strip(), 16)
            if size == 0:
                while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                    pass
                return body
            body += self.rfile.read(size)
            self.rfile.readline()

    def do_POST(self):
        chunked = self.headers.get("Transfer-Encoding", "").lower() == "chunked"
        if chunked:
            body = self.read_chunked()
        else:
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        Handler.uploads += 1
        folder = os.path.join(self.directory, "uploads")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "%d.bin" % Handler.uploads), "wb") as f:
            f.write(body)
        text = "length %d\nchunked %d\nsha256 %s\n" % (len(body), int(chunked), hashlib.sha256(body).hexdigest())
        self.reply(200, text.encode(), "text/plain")

    def reply(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    folder, port_file = sys.argv[1], sys.argv[2]
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
