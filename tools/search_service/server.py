#!/usr/bin/env python3
"""The local search service: the client's service methods over HTTP/1.1 with XML replies
(gzip and chunked as the client asks), pictures, previews, the update package and the
terms page, from a catalogue of our own. It checks what the client sends (the URL form,
the identity line, the Speex upload), logs every request for tests, and misbehaves on
request (faults.py).

    python3 tools/search_service/server.py --port 8731

Test hooks (all under "/_", never logged, no identity needed):
    /_health                       "ok" once it serves
    /_control/arm?match=R&count=N&<knobs>   arm a fault for the next N requests of route R
    /_control/rules                the armed rules (JSON)
    /_control/reset                forget rules, the request log and kept uploads
    /_log[?since=SEQ][&route=R]    the request log (JSON array)
    /_last[?route=R][&field=PATH]  the last request (JSON), or one field of it as text
    /_count[?since=SEQ][&route=R]  how many requests the log holds, as text
    /_upload/SEQ                   the body of upload SEQ as it arrived
"""

import argparse
import collections
import gzip
import hashlib
import http.server
import json
import os
import re
import select
import signal
import socket
import sys
import threading
import time
import traceback
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import catalogue as catalogue_module  # noqa: E402
import faults  # noqa: E402
import media  # noqa: E402
import replies  # noqa: E402
import wire  # noqa: E402

DEFAULT_PORT = 8731
FAULT_HEADER = "X-Vireko-Fault"
KEPT_UPLOADS = 16
KEPT_ENTRIES = 2000
HANG_LIMIT = 60.0

_HOST = re.compile(r"[A-Za-z0-9.\-]+(:[0-9]{1,5})?|\[[0-9A-Fa-f:.]+\](:[0-9]{1,5})?")
_PACKAGE_NAME = re.compile(r"[A-Za-z0-9_][A-Za-z0-9._-]{0,100}")
_PICTURE = re.compile(r"/pictures/(album|artist|user|video)/([A-Za-z0-9_-]+)\.png")


def default_cache_dir():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "vireko", "search-service")


class Reply:
    """What a route answers: status, body, its type, and whether it is a text (gzip and
    chunked apply, as do the document faults) or a file."""

    def __init__(self, status, body, content_type="text/xml; charset=utf-8", text=True, headers=()):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.text = text
        self.headers = list(headers)


def plain(status, message):
    return Reply(status, (message + "\n").encode("utf-8"), "text/plain; charset=utf-8")


def html(title, paragraph):
    escape = lambda s: s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    page = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body><h1>%s</h1><p>%s</p></body></html>\n" % (escape(title), escape(title), escape(paragraph)))
    return Reply(200, page.encode("utf-8"), "text/html; charset=utf-8")


class Rejected(Exception):
    """A request the service refuses; the reply says why."""

    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


class ErrorDocument(Exception):
    """An error document a route answers with instead of what was asked for."""

    def __init__(self, reply):
        super().__init__("error document")
        self.reply = reply


class Service:
    """The state the request threads share: catalogue, searches, armed faults, the log."""

    def __init__(self, catalogue, cache_dir=None, packages_dir=None, log_path=None, upload_dir=None,
                 quiet=False):
        self.catalogue = catalogue
        self.previews = media.PreviewMaker(cache_dir or default_cache_dir())
        self.pictures = media.PictureCache()
        self.packages_dir = packages_dir
        self.log_path = log_path
        self.upload_dir = upload_dir
        self.quiet = quiet
        self.lock = threading.Lock()
        self.seq = 0
        self.entries = collections.deque(maxlen=KEPT_ENTRIES)
        self.rules = []
        self.searches = collections.OrderedDict()
        self.uploads = collections.OrderedDict()
        self.search_count = 0

    # The request log.

    def new_entry(self, handler):
        with self.lock:
            self.seq += 1
            entry = {
                "seq": self.seq,
                "time": time.time(),
                "client": "%s:%d" % handler.client_address[:2],
                "request_line": handler.requestline,
                "method": handler.command,
                "target": handler.path,
                "http_version": handler.request_version,
                "headers": {name.lower(): value for name, value in handler.headers.items()},
                "header_list": [[name, value] for name, value in handler.headers.items()],
                "path": None, "raw_query": None, "absolute_form": None, "authority": None,
                "route": None, "api_method": None, "query": [], "params": {},
                "url_ok": None, "url_error": None,
                "agent_ok": None, "agent_error": None, "agent": None,
                "body": None, "upload_ok": None, "upload_error": None, "upload": None,
                "fault": {}, "status": None, "reply": None, "error": None, "done": False,
            }
            self.entries.append(entry)
            return entry

    def finish_entry(self, entry):
        """Marks the entry done and appends it to the log file in one hold of the lock, so
        the file's lines come in the order the entries were finished."""
        with self.lock:
            entry["done"] = True
            if self.log_path:
                with open(self.log_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def log_view(self, since=0, route=None):
        with self.lock:
            return json.loads(json.dumps([e for e in self.entries if e["seq"] > since
                                          and (route is None or faults.matches(route, e["route"] or ""))]))

    def keep_upload(self, seq, body):
        with self.lock:
            self.uploads[seq] = body
            while len(self.uploads) > KEPT_UPLOADS:
                self.uploads.popitem(last=False)
        if self.upload_dir:
            os.makedirs(self.upload_dir, exist_ok=True)
            with open(os.path.join(self.upload_dir, "%d.bin" % seq), "wb") as f:
                f.write(body)

    # Faults.

    def arm(self, rule):
        with self.lock:
            self.rules.append(rule)

    def take_fault(self, route):
        """The knobs of the first armed rule that matches the route; its count drops."""
        with self.lock:
            for rule in self.rules:
                if faults.matches(rule["match"], route):
                    if rule["count"] > 0:
                        rule["count"] -= 1
                        if rule["count"] == 0:
                            self.rules.remove(rule)
                    return dict(rule["knobs"])
        return {}

    def reset(self):
        with self.lock:
            self.rules.clear()
            self.entries.clear()
            self.uploads.clear()

    # Searches, remembered by id for the search in another language.

    def new_search(self, search_type, body):
        with self.lock:
            self.search_count += 1
            search_id = "%06d-%s" % (self.search_count, hashlib.sha256(body).hexdigest()[:8])
            self.searches[search_id] = search_type
            while len(self.searches) > 1000:
                self.searches.popitem(last=False)
            return search_id

    def search_type(self, search_id):
        with self.lock:
            return self.searches.get(search_id)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VirekoSearchService/1.0"
    timeout = 120

    @property
    def service(self):
        return self.server.service

    def log_message(self, format, *args):
        if not self.service.quiet:
            sys.stderr.write("[search service] %s %s\n" % (self.address_string(), format % args))

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    # Dispatch.

    def dispatch(self):
        self.close_connection = True
        if self.path.startswith("/_"):
            self.control()
            return
        self.entry = entry = self.service.new_entry(self)
        self.entry_finished = False
        self.body_read = False
        fault = {}
        try:
            try:
                path, query, authority = wire.split_target(self.path)
            except wire.WireError as error:
                self.note(url_ok=False, url_error=str(error))
                raise Rejected(400, "malformed URL: %s" % error)
            self.note(path=path, raw_query=query, absolute_form=authority is not None, authority=authority)
            route, method, pairs = self.route(path, query)
            self.note(route=route, api_method=method, query=[list(p) for p in pairs], params={k: v for k, v in pairs})
            fault = self.service.take_fault(route)
            header = self.headers.get(FAULT_HEADER)
            if header is not None:
                try:
                    fault.update(faults.parse(header))
                except faults.FaultError as error:
                    raise Rejected(400, "bad %s header: %s" % (FAULT_HEADER, error))
            self.note(fault=dict(fault))
            self.check_host()
            if route not in ("terms", "page"):
                self.check_identity()
            reply = self.answer(route, method, pairs, fault)
        except ErrorDocument as document:
            reply = document.reply
        except Rejected as rejection:
            self.note(error=str(rejection))
            self.drain_body()
            reply, fault = plain(rejection.status, str(rejection)), {}
        except (ConnectionError, socket.timeout) as error:
            self.note(error="connection: %s" % error)
            self.finish_entry()
            return
        except Exception as error:  # a fault of the service itself: say so rather than drop the line
            self.note(error="internal error of the search service: %r" % error)
            traceback.print_exc()
            self.drain_body()
            reply, fault = plain(500, "internal error of the search service: %r" % error), {}
        try:
            self.send(reply, fault)
        except (ConnectionError, socket.timeout) as error:
            # The file may already hold the entry without this; the log view has it.
            self.note(error="connection while answering: %s" % error)
        self.finish_entry()

    def finish_entry(self):
        """Finishes this request's entry once. A reply finishes it before its last piece
        goes out: a client that has read the reply in full then finds the entry done, and
        in the log file ahead of any request it sends next."""
        if not self.entry_finished:
            self.entry_finished = True
            self.service.finish_entry(self.entry)

    def note(self, **fields):
        """Records fields of this request's log entry (others read the log meanwhile)."""
        with self.service.lock:
            self.entry.update(fields)

    def drain_body(self):
        """Reads and drops a refused request's body, so that the client sees the answer
        rather than a reset connection."""
        if self.body_read or self.command != "POST":
            return
        self.body_read = True
        try:
            if self.headers.get("Transfer-Encoding", "").strip().lower() == "chunked":
                wire.read_chunked(self.rfile, wire.MAX_UPLOAD_BYTES)
            else:
                length = self.headers.get("Content-Length", "0").strip()
                if re.fullmatch(r"[0-9]{1,9}", length) and int(length) <= wire.MAX_UPLOAD_BYTES:
                    self.rfile.read(int(length))
        except (wire.WireError, OSError):
            pass

    def route(self, path, query):
        """(route, API method or None, query pairs) of a path; Rejected when none fits."""
        if path == wire.API_PATH:
            try:
                method, pairs = wire.parse_api_query(query)
            except wire.WireError as error:
                self.note(url_ok=False, url_error=str(error))
                raise Rejected(400, "malformed service URL: %s" % error)
            self.note(url_ok=True)
            if method == "search":
                return ("search.id" if pairs[1][0] == "search_id" else "search.upload"), method, pairs
            return method, method, pairs
        if path.startswith("/v2") or path in ("/", "") or "method=" in (query or ""):
            self.note(url_ok=False, url_error="service path %r, expected %r" % (path, wire.API_PATH))
            raise Rejected(400, "malformed service URL: the path must be exactly %s, not %r" % (wire.API_PATH, path))
        try:
            pairs = wire.parse_query(query) if query else []
        except wire.WireError as error:
            raise Rejected(400, "malformed URL: %s" % error)
        if path.startswith("/pictures/"):
            return "picture", None, pairs
        if path.startswith("/previews/"):
            return "preview", None, pairs
        if path.startswith("/packages/") and path.endswith(".sig"):
            return "signature", None, pairs
        if path.startswith("/packages/"):
            return "package", None, pairs
        if path == "/terms":
            return "terms", None, pairs
        if path.split("/")[1] in ("users", "buy", "lyrics", "watch"):
            return "page", None, pairs
        raise Rejected(404, "nothing at %s" % path)

    def check_host(self):
        host = self.headers.get("Host")
        if host is None or not _HOST.fullmatch(host):
            raise Rejected(400, "missing or malformed Host header: %r" % host)

    def check_identity(self):
        try:
            fields = wire.parse_identity(self.headers.get("User-Agent"))
        except wire.WireError as error:
            self.note(agent_ok=False, agent_error=str(error))
            raise Rejected(400, "bad client identity: %s" % error)
        self.note(agent_ok=True, agent=fields)

    def base_url(self):
        return "http://" + self.headers.get("Host")

    # The routes.

    def answer(self, route, method, pairs, fault):
        params = dict(pairs)
        wanted_verb = "POST" if route == "search.upload" else "GET"
        if self.command != wanted_verb:
            raise Rejected(405, "%s wants %s, not %s" % (route, wanted_verb, self.command))
        documents = replies.Documents(self.service.catalogue, replies.Urls(self.base_url(), fault.get("links")))
        if method is not None and "message" in fault:
            if route == "search.upload":
                self.read_upload()
            return Reply(200, self.server_message(fault))
        handler = getattr(self, "answer_" + route.replace(".", "_"))
        return handler(documents, params, fault)

    @staticmethod
    def server_message(fault):
        command = fault["message"]
        text = fault.get("text", "A message from the search service.")
        if "message_type" in fault:
            return replies.Documents.error_reply(text, command, fault["message_type"])
        return replies.Documents.command_reply(command, text, fault.get("url", ""), fault.get("required", False))

    def answer_search_upload(self, documents, params, fault):
        summary, body = self.read_upload()
        if params["type"] not in ("singing", "grabbing"):
            raise Rejected(400, "search type %r, expected singing or grabbing" % params["type"])
        if params["lang"] not in catalogue_module.SEARCH_LANGUAGE_CODES:
            return Reply(200, documents.error_reply("Unknown search language %r." % params["lang"]))
        service = self.service.catalogue.service
        if summary["frames"] < int(service.get("minimum_upload_frames", 0)):
            return Reply(200, documents.error_reply(service["too_short_text"], "serverMessage", "error"))
        search_id = self.service.new_search(params["type"], body)
        found = self.service.catalogue.search(params["type"], params["lang"])
        return Reply(200, documents.track_page(found, search_id, fault.get("reply", "list")))

    def answer_search_id(self, documents, params, fault):
        search_type = self.service.search_type(params["search_id"])
        if search_type is None:
            return Reply(200, documents.error_reply("This search is no longer available. Please search again."))
        if params["lang"] not in catalogue_module.SEARCH_LANGUAGE_CODES:
            return Reply(200, documents.error_reply("Unknown search language %r." % params["lang"]))
        found = self.service.catalogue.search(search_type, params["lang"])
        return Reply(200, documents.track_page(found, params["search_id"], fault.get("reply", "list")))

    def find_user(self, documents, params):
        user = self.service.catalogue.users_by_name.get(params["username"])
        if user is None:
            raise ErrorDocument(Reply(200, documents.error_reply("There is no user %r." % params["username"])))
        return user

    def answer_getUserInformation(self, documents, params, fault):
        return Reply(200, documents.user_information(self.find_user(documents, params)))

    def answer_getUserPlaylist(self, documents, params, fault):
        found = self.service.catalogue.playlist(self.find_user(documents, params))
        return Reply(200, documents.track_page(found, None, fault.get("reply", "list")))

    def answer_getUserRecordings(self, documents, params, fault):
        found = self.service.catalogue.user_recordings(self.find_user(documents, params))
        return Reply(200, documents.track_page(found, None, fault.get("reply", "list")))

    def answer_getTrackBuyLinks(self, documents, params, fault):
        track = self.service.catalogue.find_track(params.get("track_id"), params["artist_name"], params["track_name"])
        return Reply(200, documents.buy_links(track))

    def answer_getTrackLyricsLink(self, documents, params, fault):
        return Reply(200, documents.lyrics_link(self.service.catalogue.tracks.get(params["track_id"])))

    def answer_getTrackVideos(self, documents, params, fault):
        track = self.service.catalogue.tracks.get(params["track_id"])
        if track is None:
            return Reply(200, documents.error_reply("There is no track %r." % params["track_id"]))
        return Reply(200, documents.videos(track))

    def answer_checkForUpdate(self, documents, params, fault):
        service = self.service.catalogue.service
        offer = service["update"]
        form = fault.get("update")
        if form is None:
            # The package offered is the current release: older clients get it.
            version = tuple(int(x) for x in self.entry["agent"]["version"].split("."))
            form = "offer" if version < tuple(int(x) for x in offer["version"].split(".")) else "none"
        grab = dict(service["grab"])
        for knob, key in (("grab_min", "minimum_search_length"), ("grab_max", "maximum_search_length")):
            if knob in fault:
                grab[key] = fault[knob]
        features = dict(service["features"])
        for name in ("license_logo", "videos", "previews", "lyrics_search"):
            if name in fault:
                features[name] = fault[name]
        return Reply(200, documents.update(offer, form, grab, features))

    def answer_picture(self, documents, params, fault):
        match = _PICTURE.fullmatch(self.entry["path"])
        if not match:
            raise Rejected(404, "pictures are PNG files: /pictures/<album|artist|user|video>/<id>.png")
        kind, item_id = match.groups()
        item = self.service.catalogue.picture_key(kind, item_id)
        if item is None or item.get("picture") == "none":
            raise Rejected(404, "no %s picture %r" % (kind, item_id))
        unknown = [key for key in params if key != "size"]
        if unknown:
            raise Rejected(400, "picture parameters %s: only size=<width>x<height>" % unknown)
        width, height = catalogue_module.PICTURE_SIZES[kind]
        if "size" in params:
            size = re.fullmatch(r"([0-9]{1,4})x([0-9]{1,4})", params["size"])
            if not size or not all(1 <= int(n) <= media.MAX_PICTURE_SIDE for n in size.groups()):
                raise Rejected(400, "size %r, expected <width>x<height>, each 1..%d"
                               % (params["size"], media.MAX_PICTURE_SIDE))
            width, height = int(size.group(1)), int(size.group(2))
        name = item.get("name") or item.get("title") or item_id
        data = self.service.pictures.get(width, height, kind + "/" + item_id, media.initials(name))
        return Reply(200, data, "image/png", text=False)

    def answer_preview(self, documents, params, fault):
        name = self.entry["path"][len("/previews/"):]
        description = self.service.catalogue.preview_names().get(name)
        if description is None or params:
            raise Rejected(404, "no preview %r" % name)
        try:
            path = self.service.previews.get(self.service.catalogue.previews[description])
        except media.PreviewError as error:
            raise Rejected(503, str(error))
        with open(path, "rb") as f:
            return Reply(200, f.read(), "audio/mpeg", text=False)

    def answer_package(self, documents, params, fault):
        data = self.package_bytes(self.entry["path"][len("/packages/"):], params)
        if fault.get("tamper") and data:
            # One byte changed after signing: the signature no longer fits.
            middle = len(data) // 2
            data = data[:middle] + bytes([data[middle] ^ 0x01]) + data[middle + 1:]
        return Reply(200, data, "application/vnd.ms-cab-compressed", text=False)

    def package_bytes(self, name, params):
        if not _PACKAGE_NAME.fullmatch(name) or params:
            raise Rejected(404, "no package %r" % name)
        if self.service.packages_dir:
            path = os.path.join(self.service.packages_dir, name)
            if not os.path.isfile(path):
                raise Rejected(404, "no package %r" % name)
            with open(path, "rb") as f:
                return f.read()
        if name == self.service.catalogue.service["update"]["package"]:
            return media.stand_in_package(self.service.catalogue.service["update"]["version"])
        raise Rejected(404, "no package %r" % name)

    def answer_signature(self, documents, params, fault):
        """A package's detached signature, as tools/package_signer made it beside the package:
        <name>.sig, or with signature=other-key <name>.other-key.sig."""
        name = self.entry["path"][len("/packages/"):-len(".sig")]
        if not _PACKAGE_NAME.fullmatch(name) or params:
            raise Rejected(404, "no package %r" % name)
        form = fault.get("signature")
        if form == "missing":
            raise Rejected(404, "package %r is not signed (signature=missing)" % name)
        if not self.service.packages_dir:
            raise Rejected(404, "the stand-in package is not signed: serve a folder that "
                                "tools/package_signer/package_signer.py prepared (--packages)")
        path = os.path.join(self.service.packages_dir, name + (".other-key.sig" if form == "other-key" else ".sig"))
        if not os.path.isfile(path):
            raise Rejected(404, "no signature for package %r" % name)
        with open(path, "rb") as f:
            return Reply(200, f.read(), "application/octet-stream", text=False)

    def answer_terms(self, documents, params, fault):
        return html("Vireko terms and conditions",
                    "This is the local search service of the Vireko client. It answers from a small "
                    "catalogue of invented tracks; nothing you send leaves this machine.")

    def answer_page(self, documents, params, fault):
        kind, _, rest = self.entry["path"][1:].partition("/")
        title = {"users": "Homepage", "buy": "Store", "lyrics": "Lyrics", "watch": "Video"}[kind]
        return html("%s: %s" % (title, urllib.parse.unquote(rest)), "A page of the local search service.")

    # The upload.

    def read_upload(self):
        """Reads and checks the search upload; returns (summary, body)."""
        self.body_read = True
        content_type = self.headers.get("Content-Type")
        encoding = self.headers.get("Transfer-Encoding")
        length = self.headers.get("Content-Length")
        chunk_sizes = None
        if encoding is not None:
            if encoding.strip().lower() != "chunked" or length is not None:
                raise Rejected(400, "upload framing: Transfer-Encoding %r with Content-Length %r" % (encoding, length))
            try:
                body, chunk_sizes = wire.read_chunked(self.rfile, wire.MAX_UPLOAD_BYTES)
            except wire.WireError as error:
                self.note(upload_ok=False, upload_error=str(error))
                raise Rejected(400, "bad chunked upload: %s" % error)
            framing = "chunked"
        elif length is not None:
            if not re.fullmatch(r"[0-9]{1,9}", length.strip()):
                raise Rejected(400, "Content-Length %r" % length)
            size = int(length)
            if size > wire.MAX_UPLOAD_BYTES:
                raise Rejected(413, "upload of %d bytes; at most %d" % (size, wire.MAX_UPLOAD_BYTES))
            body = self.rfile.read(size)
            if len(body) != size:
                message = "connection closed after %d of %d bytes" % (len(body), size)
                self.note(upload_ok=False, upload_error=message)
                raise ConnectionError(message)
            framing = "length"
        else:
            raise Rejected(411, "the upload needs a Content-Length or a chunked body")
        received = {"framing": framing, "length": len(body), "chunks": chunk_sizes,
                    "sha256": hashlib.sha256(body).hexdigest()}
        if chunk_sizes is not None:
            received["chunks_follow_frames"] = wire.chunks_follow_frames(chunk_sizes, body)
        self.note(body=received)
        self.service.keep_upload(self.entry["seq"], body)
        if content_type != wire.UPLOAD_CONTENT_TYPE:
            self.note(upload_ok=False, upload_error="Content-Type %r" % content_type)
            raise Rejected(400, "upload Content-Type %r, expected %r" % (content_type, wire.UPLOAD_CONTENT_TYPE))
        try:
            summary = wire.parse_upload(body, counted=framing == "length")
        except wire.WireError as error:
            self.note(upload_ok=False, upload_error=str(error))
            raise Rejected(400, "bad upload body: %s" % error)
        self.note(upload_ok=True, upload=summary)
        return summary, body

    # Sending.

    def accepts_gzip(self):
        tokens = [t.split(";")[0].strip().lower() for t in self.headers.get("Accept-Encoding", "").split(",")]
        return "gzip" in tokens

    def send(self, reply, fault):
        if fault.get("delay"):
            time.sleep(fault["delay"] / 1000.0)
        if fault.get("hang"):
            self.note(reply={"hang": True})
            self.hold()
            return
        if fault.get("cut") == "head":
            self.note(reply={"cut": "head"})
            return
        status, body, content_type, text = reply.status, reply.body, reply.content_type, reply.text
        if "status" in fault:
            status = fault["status"]
            body = ("%d %s\n" % (status, self.responses.get(status, ("Failure",))[0])).encode()
            content_type, text = "text/plain; charset=utf-8", True
        body = spoil(body, fault.get("malformed"))
        encoding = None
        mode = fault.get("gzip", "auto")
        if (text and self.accepts_gzip() and mode != "off") or mode == "force":
            body = gzip.compress(body, mtime=0)
            if mode == "double":
                body = gzip.compress(body, mtime=0)
            elif mode == "corrupt":
                body = body[:10] + b"\xff" + body[11:]
            encoding = "GZIP" if mode == "upper" else "gzip"
        framing = fault.get("framing", "chunked" if text else "length")
        reason = self.responses.get(status, ("Status",))[0]
        head = ["%s %d %s" % ("HTTP/1.0" if fault.get("http10") else "HTTP/1.1", status, reason),
                "Server: " + self.version_string(),
                "Date: " + self.date_time_string(),
                "Content-Type: " + content_type]
        if encoding:
            head.append("Content-Encoding: " + encoding)
        if framing == "length":
            head.append("Content-Length: %d" % len(body))
        elif framing == "chunked":
            head.append("Transfer-Encoding: chunked")
        head += ["%s: %s" % pair for pair in reply.headers]
        head.append("Connection: close")
        if fault.get("badheader"):
            head.append("X-Header-Line-Without-Colon")
        cut = fault.get("cut")
        limit = len(body) if cut is None else min(cut, len(body))
        sent_reply = {"content_type": content_type, "encoding": encoding, "framing": framing, "length": len(body)}
        if limit < len(body):
            sent_reply["cut"] = cut
        self.note(status=status, reply=sent_reply)
        self.log_request(status, len(body))
        # A whole chunked body ends with its last chunk; any other ends with its last piece.
        terminated = framing == "chunked" and limit == len(body)
        self.put(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"), last=limit == 0 and not terminated)
        piece = fault.get("piece", 16 if "slow" in fault else 1024 if "throttle" in fault else 0)
        if not piece:
            piece = fault.get("chunk", 1000) if framing == "chunked" else max(1, len(body))
        hex_format = "%X\r\n" if fault.get("chunk_hex") == "upper" else "%x\r\n"
        started = time.monotonic()
        sent = 0
        while sent < limit:
            data = body[sent:min(limit, sent + piece)]
            sent += len(data)
            if framing == "chunked":
                data = (hex_format % len(data)).encode() + data + b"\r\n"
            self.put(data, last=sent == limit and not terminated)
            if fault.get("slow"):
                time.sleep(fault["slow"] / 1000.0)
            if fault.get("throttle"):
                ahead = started + sent / fault["throttle"] - time.monotonic()
                if ahead > 0:
                    time.sleep(ahead)
        if terminated:
            self.put(b"0\r\n\r\n", last=True)

    def put(self, data, last):
        """Writes a piece of the reply; the entry is finished before the last one."""
        if last:
            self.finish_entry()
        self.wfile.write(data)
        self.wfile.flush()

    def hold(self):
        """Keeps the connection without answering until the client closes it."""
        deadline = time.monotonic() + HANG_LIMIT
        while time.monotonic() < deadline and not self.server.stopping.is_set():
            readable, _, _ = select.select([self.connection], [], [], 0.05)
            if readable:
                try:
                    if not self.connection.recv(4096):
                        return
                except OSError:
                    return

    # The test hooks.

    def control(self):
        path, _, query = self.path.partition("?")
        try:
            if path == "/_health":
                self.send_plain(200, "ok")
            elif path == "/_control/arm":
                rule = faults.parse_rule(query)
                self.service.arm(rule)
                self.send_json(200, rule)
            elif path == "/_control/rules":
                with self.service.lock:
                    self.send_json(200, list(self.service.rules))
            elif path == "/_control/reset":
                self.service.reset()
                self.send_plain(200, "ok")
            elif path in ("/_log", "/_last", "/_count"):
                params = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
                entries = self.service.log_view(int(params.get("since", "0")), params.get("route"))
                if path == "/_log":
                    self.send_json(200, entries)
                elif path == "/_count":
                    self.send_plain(200, str(len(entries)), newline=False)
                elif not entries:
                    self.send_plain(404, "no request yet")
                elif "field" in params:
                    self.send_plain(200, field_text(entries[-1], params["field"]), newline=False)
                else:
                    self.send_json(200, entries[-1])
            elif path.startswith("/_upload/"):
                with self.service.lock:
                    body = self.service.uploads.get(int(path[len("/_upload/"):]))
                if body is None:
                    self.send_plain(404, "no such upload kept")
                else:
                    self.send_bytes(200, body, "application/octet-stream")
            else:
                self.send_plain(404, "no test hook %s" % path)
        except (faults.FaultError, ValueError, KeyError) as error:
            self.send_plain(400, "%s: %s" % (path, error))

    def send_bytes(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def send_plain(self, status, text, newline=True):
        self.send_bytes(status, (text + ("\n" if newline else "")).encode("utf-8"), "text/plain; charset=utf-8")

    def send_json(self, status, value):
        self.send_bytes(status, json.dumps(value, ensure_ascii=False, indent=1).encode("utf-8"),
                        "application/json; charset=utf-8")


def field_text(entry, path):
    """One field of a log entry as text: keys and list indexes joined by "."."""
    value = entry
    for key in path.split("."):
        if isinstance(value, list):
            value = value[int(key)]
        elif isinstance(value, dict):
            value = value[key]
        else:
            raise KeyError(path)
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (dict, list)):
        return json.dumps(value, ensure_ascii=False)
    return str(value)


def spoil(body, how):
    if how is None:
        return body
    if how == "truncate":
        return body[:len(body) // 2]
    if how == "garbage":
        return bytes((i * 37 + 11) & 0xFF for i in range(max(16, len(body))))
    if how == "nul":
        return body[:len(body) // 2] + b"\0" + body[len(body) // 2:]
    if how == "noroot":
        return body.replace(b"<brenvik", b"<brennik").replace(b"</brenvik>", b"</brennik>")
    return b"Service temporarily unavailable\n"


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, service):
        self.service = service
        self.stopping = threading.Event()
        super().__init__(address, Handler)

    def shutdown(self):
        self.stopping.set()
        super().shutdown()


def main(argv=None):
    parser = argparse.ArgumentParser(description="The local Vireko search service.")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT,
                        help="port to listen on (default %d; 0 takes a free one)" % DEFAULT_PORT)
    parser.add_argument("--port-file", help="write the port here once listening (for --port 0)")
    parser.add_argument("--catalogue", default=catalogue_module.DEFAULT_PATH, help="the catalogue (JSON)")
    parser.add_argument("--cache-dir", default=default_cache_dir(), help="where made previews are kept")
    parser.add_argument("--packages", help="folder whose files /packages/<name> serves")
    parser.add_argument("--log", help="append each request's log entry here (JSON lines)")
    parser.add_argument("--upload-dir", help="store each upload body here as <seq>.bin")
    parser.add_argument("--fault", action="append", default=[],
                        help="arm a fault at start, as /_control/arm takes it (repeatable)")
    parser.add_argument("--make-previews", action="store_true", help="make every preview in the cache and exit")
    parser.add_argument("--quiet", action="store_true", help="no line per request on stderr")
    args = parser.parse_args(argv)

    try:
        catalogue = catalogue_module.Catalogue.load(args.catalogue)
    except (OSError, ValueError, KeyError, catalogue_module.CatalogueError) as error:
        parser.error("catalogue %s: %s" % (args.catalogue, error))
    service = Service(catalogue, args.cache_dir, args.packages, args.log, args.upload_dir, args.quiet)
    if args.make_previews:
        for description in sorted(set(catalogue.preview_names().values())):
            print(service.previews.get(catalogue.previews[description]))
        return 0
    for text in args.fault:
        try:
            service.arm(faults.parse_rule(text))
        except faults.FaultError as error:
            parser.error("--fault %r: %s" % (text, error))
    try:
        server = Server((args.host, args.port), service)
    except OSError as error:
        print("search service: cannot listen on %s:%d: %s" % (args.host, args.port, error.strerror), file=sys.stderr)
        return 1
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write(str(port))
        os.replace(args.port_file + ".tmp", args.port_file)
    if not args.quiet:
        print("search service: http://%s:%d/ (catalogue %s)" % (args.host, port, args.catalogue), file=sys.stderr)
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
