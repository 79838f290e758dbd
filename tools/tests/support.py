"""Shared pieces of the search service's tests: the service on a free port in this process,
plain requests through http.client, raw requests on a socket (to see the framing), and
upload bodies built from the upload format's header table."""

import http.client
import os
import socket
import struct
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVICE_DIR = os.path.join(os.path.dirname(HERE), "search_service")
sys.path.insert(0, SERVICE_DIR)

import catalogue  # noqa: E402
import server  # noqa: E402

IDENTITY = ("AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI=352099001234567 6IMSI=262011 "
            "IMSI=262011234567890 IDDEV=a1b20c3d4e5f60718293a4b5c6d7e8f9 DEV=VirekoLinux LANG=EN")


def speex_header():
    """The 80-byte header, field by field as the upload format's table lists it."""
    fields = [
        b"Speex   ",                      # 0: codec identifier, 8 bytes
        b"1.2beta3" + b"\0" * 12,          # 8: version text, 20 bytes
    ]
    numbers = [1, 80, 8000, 0, 4, 1, -1, 160, 0, 0, 0, 0, 0]  # offsets 28 to 76
    return b"".join(fields) + b"".join(struct.pack("<i", n) for n in numbers)


def frames(count, size=38):
    """Frame records: a 2-byte big-endian length, then that many bytes (their content is
    the codec's and is not examined)."""
    return b"".join(struct.pack(">H", size) + bytes((i + j) & 0xFF for j in range(size)) for i in range(count))


def upload(count=60, counted=False, size=38):
    body = speex_header() + frames(count, size)
    return body + b"\0" * 40 if counted else body


def chunked(pieces):
    return b"".join(b"%x\r\n" % len(p) + p + b"\r\n" for p in pieces) + b"0\r\n\r\n"


class ServiceTestCase(unittest.TestCase):
    """Runs one service per test class on 127.0.0.1:<free port>."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vireko-service-test-")
        cls.service = server.Service(catalogue.Catalogue.load(), cache_dir=os.path.join(cls.tmp.name, "cache"),
                                     quiet=True, **cls.service_options())
        cls.httpd = server.Server(("127.0.0.1", 0), cls.service)
        cls.port = cls.httpd.server_address[1]
        cls.thread = threading.Thread(target=cls.httpd.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
        cls.thread.start()

    @classmethod
    def service_options(cls):
        return {}

    @classmethod
    def tearDownClass(cls):
        cls.httpd.shutdown()
        cls.httpd.server_close()
        cls.thread.join()
        cls.tmp.cleanup()

    def setUp(self):
        self.service.reset()

    def request(self, target, method="GET", headers=None, body=None, identity=IDENTITY):
        """(status, headers, body) through http.client, which undoes the chunked framing
        but not the gzip encoding."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        all_headers = {"User-Agent": identity} if identity is not None else {}
        all_headers.update(headers or {})
        connection.request(method, target, body=body, headers=all_headers)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, response, data

    def raw(self, request_bytes, read_all=True):
        """The raw bytes of the answer to raw request bytes, up to the server's close."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(request_bytes)
            received = b""
            while True:
                data = s.recv(65536)
                if not data:
                    return received
                received += data

    def raw_get(self, target, extra=""):
        head = "GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUser-Agent: %s\r\n%s\r\n" % (
            target, self.port, IDENTITY, extra)
        return self.raw(head.encode("utf-8"))

    def post_upload(self, body, query="method=search&type=singing&lang=all", streamed=False, headers=None,
                    pieces=None):
        """Posts an upload as the client does: counted, or chunked in the given pieces
        (default: the 80-byte header, then the frames)."""
        all_headers = {"Content-Type": "binary/octet-stream"}
        all_headers.update(headers or {})
        if streamed:
            pieces = pieces or [body[:80], body[80:]]
            head = "POST /v2/?%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUser-Agent: %s\r\n" % (query, self.port, IDENTITY)
            head += "".join("%s: %s\r\n" % kv for kv in all_headers.items())
            head += "Transfer-Encoding: chunked\r\n\r\n"
            answer = self.raw(head.encode() + chunked(pieces))
            return parse_response(answer)
        status, response, data = self.request("/v2/?" + query, "POST", all_headers, body)
        return status, dict((k.lower(), v) for k, v in response.getheaders()), data

    def last(self):
        return self.service.log_view()[-1]


def parse_response(raw):
    """(status, headers with lower-case names, body with the chunked framing undone); the
    chunk sizes of a chunked body stand under the pseudo header ":chunks"."""
    head, _, rest = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    if headers.get("transfer-encoding") == "chunked":
        body, headers[":chunks"] = unchunk(rest)
    else:
        body = rest
    return status, headers, body


def unchunk(data):
    """Undoes a complete chunked body strictly; returns (body, chunk sizes)."""
    body, sizes = b"", []
    while True:
        line, sep, data = data.partition(b"\r\n")
        if not sep:
            raise ValueError("chunk size line not ended")
        size = int(line, 16)
        if size == 0:
            if data != b"\r\n":
                raise ValueError("chunked body not ended by an empty line: %r" % data[:20])
            return body, sizes
        if data[size:size + 2] != b"\r\n":
            raise ValueError("chunk data not followed by CR LF")
        body += data[:size]
        sizes.append(size)
        data = data[size + 2:]
