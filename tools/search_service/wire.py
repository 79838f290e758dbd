"""What the client puts on the wire, checked: the URL form of the service's methods, the
client identity line, and the search upload body (the fixed Speex header, the framed
frames and the counted form's trailer), with a strict reader of chunked request bodies."""

import re
import struct
import urllib.parse

API_PATH = "/v2/"

# Characters that may stand unescaped in a query. The client escapes everything outside
# these (RFC 1738 counts "~" unsafe), and inside keys and values also "&", "=", "#", "+" and
# "%"; a raw "+" would read as a space to a form decoder, so it is refused rather than
# guessed at.
_RAW_QUERY_CHARS = frozenset(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._!$'()*,;:@/?&=%")
_ESCAPE = re.compile(r"%(?![0-9A-Fa-f]{2})")

# Parameters of each method in the order the client appends them; a name ending in "?"
# may be left out.
METHOD_PARAMETERS = {
    "getUserInformation": ["username"],
    "getUserPlaylist": ["username"],
    "getUserRecordings": ["username"],
    "getTrackBuyLinks": ["track_id?", "artist_name", "track_name"],
    "getTrackLyricsLink": ["track_id"],
    "getTrackVideos": ["track_id"],
    "checkForUpdate": [],
}
# The search is one method with two forms: the upload and the search by id.
SEARCH_UPLOAD_PARAMETERS = ["type", "lang"]
SEARCH_BY_ID_PARAMETERS = ["search_id", "lang"]

# The 22 interface language codes the identity line's LANG= may carry.
UI_LANGUAGE_CODES = frozenset([
    "EN", "FR", "IT", "DE", "RU", "NO", "NE", "CS", "EL", "SP", "PT", "FI", "DA", "PL", "SW",
    "pt_BR", "CHI_S", "CHI_T", "KO", "TR", "AR", "CA"])

_IDENTITY = re.compile(
    r"AppNumber=10 AppVersion=(?P<major>\d+)\.(?P<minor>\d+)\.(?P<build>\d+)\.0"
    r" APIVersion=1\.0\.0\.0"
    r" IMEI=(?P<imei>[^ ]*)"
    r" 6IMSI=(?P<imsi6>[^ ]*)"
    r" IMSI=(?P<imsi>[^ ]*)"
    r" IDDEV=(?P<iddev>[^ ]*)"
    r" DEV=(?P<dev>.*)"
    r" LANG=(?P<lang>[^ ]*)")

SPEEX_HEADER_SIZE = 80
SPEEX_TRAILER_SIZE = 40
SPEEX_MAX_FRAME = 200
UPLOAD_CONTENT_TYPE = "binary/octet-stream"
# The shared audio buffer holds at most 0x80000 bytes of recording and frames.
MAX_UPLOAD_BYTES = 0x80000 + SPEEX_HEADER_SIZE + SPEEX_TRAILER_SIZE


def _speex_header():
    text = b"Speex   " + b"1.2beta3".ljust(20, b"\0")
    # version id, header size, rate, mode, mode bitstream version, channels, bit rate,
    # frame size, VBR, frames per packet, extra headers, two reserved
    numbers = (1, 80, 8000, 0, 4, 1, -1, 160, 0, 0, 0, 0, 0)
    return text + struct.pack("<13i", *numbers)


SPEEX_HEADER = _speex_header()
_HEADER_FIELDS = [
    (0, 8, "codec identifier"), (8, 20, "codec version text"), (28, 4, "version id"),
    (32, 4, "header size"), (36, 4, "sampling rate"), (40, 4, "mode"),
    (44, 4, "mode bitstream version"), (48, 4, "channels"), (52, 4, "bit rate"),
    (56, 4, "frame size"), (60, 4, "variable bit rate"), (64, 4, "frames per packet"),
    (68, 4, "extra headers"), (72, 4, "reserved"), (76, 4, "reserved"),
]


class WireError(Exception):
    """A request that does not have the form the client must send; the text says why."""


def split_target(target):
    """The request target as (path, raw query or None, authority or None). A request sent
    through a proxy carries the absolute form "http://host:port/path?query"."""
    authority = None
    if target.startswith("http://"):
        rest = target[len("http://"):]
        slash = rest.find("/")
        if slash <= 0:
            raise WireError("absolute target without a path: %r" % target)
        authority, target = rest[:slash], rest[slash:]
    elif not target.startswith("/"):
        raise WireError("target is neither a path nor an http URL: %r" % target)
    path, mark, query = target.partition("?")
    return path, (query if mark else None), authority


def parse_query(raw):
    """The pairs of a query, each key and value unescaped once and read as UTF-8. Refuses
    unescaped characters that the client escapes, broken escapes, pieces without "=" and
    empty keys."""
    for index, char in enumerate(raw):
        if char not in _RAW_QUERY_CHARS:
            raise WireError("unescaped character %r at offset %d of the query" % (char, index))
    match = _ESCAPE.search(raw)
    if match:
        raise WireError("broken percent escape at offset %d of the query" % match.start())
    pairs = []
    for piece in raw.split("&"):
        key, mark, value = piece.partition("=")
        if not mark:
            raise WireError("query piece without '=': %r" % piece)
        if not key:
            raise WireError("query piece with an empty key: %r" % piece)
        if "?" in key:
            raise WireError("'?' inside the key %r" % key)
        try:
            pairs.append((urllib.parse.unquote_to_bytes(key).decode("utf-8"),
                          urllib.parse.unquote_to_bytes(value).decode("utf-8")))
        except UnicodeDecodeError:
            raise WireError("query piece %r is not UTF-8 once unescaped" % piece)
    return pairs


def check_parameters(method, names, expected):
    """Checks that the parameter names are exactly the expected ones, in their order."""
    wanted = [name.rstrip("?") for name in expected]
    unknown = [name for name in names if name not in wanted]
    if unknown:
        raise WireError("method %s: unexpected parameters %s (expected %s)" % (method, unknown, wanted))
    missing = [name for name in expected if not name.endswith("?") and name not in names]
    if missing:
        raise WireError("method %s: parameters %s missing" % (method, missing))
    if names != [name for name in wanted if name in names]:
        raise WireError("method %s: parameters %s, expected in the order %s" % (method, names, wanted))


def parse_api_query(raw):
    """(method, pairs) of a service URL's query "method=<name>&key=value..."."""
    if raw is None or raw == "":
        raise WireError("service URL without a query (expected /v2/?method=<name>)")
    pairs = parse_query(raw)
    key, method = pairs[0]
    if key != "method":
        raise WireError("query begins with %r, expected 'method'" % key)
    if not method:
        raise WireError("empty method name")
    names = [name for name, _ in pairs[1:]]
    if len(set(names)) != len(names) or "method" in names:
        raise WireError("a parameter appears twice: %s" % names)
    if method == "search":
        expected = SEARCH_BY_ID_PARAMETERS if "search_id" in names else SEARCH_UPLOAD_PARAMETERS
    elif method in METHOD_PARAMETERS:
        expected = METHOD_PARAMETERS[method]
    else:
        raise WireError("unknown method %r" % method)
    check_parameters(method, names, expected)
    return method, pairs


def parse_identity(line):
    """The fields of the client identity line; WireError when it does not have its form."""
    if line is None:
        raise WireError("no User-Agent")
    match = _IDENTITY.fullmatch(line)
    if not match:
        raise WireError("User-Agent does not have the client identity form: %r" % line)
    fields = match.groupdict()
    if fields["imsi6"] != fields["imsi"][:6]:
        raise WireError("6IMSI=%r is not the first 6 characters of IMSI=%r" % (fields["imsi6"], fields["imsi"]))
    if not re.fullmatch(r"[0-9a-f]{0,40}", fields["iddev"]):
        raise WireError("IDDEV=%r is not the device id in lower-case hexadecimal" % fields["iddev"])
    if fields["lang"] not in UI_LANGUAGE_CODES:
        raise WireError("LANG=%r is not an interface language code" % fields["lang"])
    fields["version"] = "%s.%s.%s" % (fields["major"], fields["minor"], fields["build"])
    return fields


def read_chunked(rfile, limit, on_chunk=None):
    """Reads a chunked request body strictly (size lines in hexadecimal, every line ended
    by CR LF); returns (body, chunk sizes)."""
    body = bytearray()
    sizes = []
    while True:
        line = rfile.readline(1026)
        if not line:
            raise WireError("connection closed inside the chunked body")
        if not line.endswith(b"\r\n"):
            raise WireError("chunk size line not ended by CR LF: %r" % line[:40])
        text = line[:-2].split(b";", 1)[0]
        if not re.fullmatch(rb"[0-9A-Fa-f]{1,8}", text):
            raise WireError("chunk size line is not hexadecimal: %r" % line[:40])
        size = int(text, 16)
        if size == 0:
            while True:
                trailer = rfile.readline(1026)
                if trailer == b"\r\n":
                    return bytes(body), sizes
                if not trailer.endswith(b"\r\n"):
                    raise WireError("chunked body not ended by an empty line")
        if len(body) + size > limit:
            raise WireError("upload longer than %d bytes" % limit)
        data = rfile.read(size)
        if len(data) != size:
            raise WireError("connection closed inside a chunk of %d bytes" % size)
        if rfile.read(2) != b"\r\n":
            raise WireError("chunk of %d bytes not followed by CR LF" % size)
        body += data
        sizes.append(size)
        if on_chunk:
            on_chunk(size)


def check_speex_header(header):
    """Compares the first 80 bytes with the fixed header record, field by field."""
    if len(header) < SPEEX_HEADER_SIZE:
        raise WireError("upload of %d bytes is shorter than the 80-byte header" % len(header))
    for offset, size, name in _HEADER_FIELDS:
        got = header[offset:offset + size]
        want = SPEEX_HEADER[offset:offset + size]
        if got != want:
            if size == 4:
                shown = "%d, expected %d" % (struct.unpack("<i", got)[0], struct.unpack("<i", want)[0])
            else:
                shown = "%r, expected %r" % (got, want)
            raise WireError("header field '%s' at offset %d is %s" % (name, offset, shown))


def parse_upload(body, counted):
    """Checks a whole upload body; returns its summary (frame count, sizes, trailer). The
    counted form ends with 40 zero bytes, the streamed form with the last frame."""
    check_speex_header(body)
    end = len(body)
    if counted:
        if len(body) < SPEEX_HEADER_SIZE + SPEEX_TRAILER_SIZE:
            raise WireError("counted upload of %d bytes has no room for the 40-byte trailer" % len(body))
        end -= SPEEX_TRAILER_SIZE
        if any(body[end:]):
            raise WireError("the last 40 bytes of a counted upload are not all zero")
    sizes = []
    offset = SPEEX_HEADER_SIZE
    while offset < end:
        if offset + 2 > end:
            raise WireError("frame %d at offset %d: its 2-byte length is cut off" % (len(sizes), offset))
        size = (body[offset] << 8) | body[offset + 1]
        if not 1 <= size <= SPEEX_MAX_FRAME:
            raise WireError("frame %d at offset %d has length %d (1 to %d expected)"
                            % (len(sizes), offset, size, SPEEX_MAX_FRAME))
        if offset + 2 + size > end:
            raise WireError("frame %d at offset %d of length %d runs past the frames' end at %d"
                            % (len(sizes), offset, size, end))
        sizes.append(size)
        offset += 2 + size
    histogram = {}
    for size in sizes:
        histogram[str(size)] = histogram.get(str(size), 0) + 1
    return {
        "frames": len(sizes),
        "seconds": len(sizes) * 0.02,
        "frame_sizes": histogram,
        "frames_bytes": end - SPEEX_HEADER_SIZE,
        "trailer": counted,
    }


def chunks_follow_frames(sizes, body):
    """Whether the chunks of a streamed upload are the header alone and then runs of whole
    frames, as the client writes them."""
    if not sizes or sizes[0] != SPEEX_HEADER_SIZE:
        return False
    boundaries = set()
    offset = SPEEX_HEADER_SIZE
    while offset + 2 <= len(body):
        boundaries.add(offset)
        offset += 2 + ((body[offset] << 8) | body[offset + 1])
    boundaries.add(offset)
    position = 0
    for size in sizes:
        position += size
        if position != SPEEX_HEADER_SIZE and position not in boundaries:
            return False
    return True
