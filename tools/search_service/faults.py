"""Misbehaviour on request, for tests. A fault is a set of knobs written as a URL query
("status=500", "slow=20&piece=8", "message=exit&text=Bye"): given per request in the header
X-Vireko-Fault, or armed in advance for the next requests of a route through
/_control/arm?match=<route>&count=<n>&<knobs>, or with --fault at start."""

import urllib.parse


class FaultError(Exception):
    pass


def _int(low, high):
    def parse(text):
        try:
            value = int(text)
        except ValueError:
            raise FaultError("%r is not a whole number" % text)
        if not low <= value <= high:
            raise FaultError("%d is outside %d..%d" % (value, low, high))
        return value
    return parse


def _choice(*values):
    def parse(text):
        if text not in values:
            raise FaultError("%r is not one of %s" % (text, ", ".join(values)))
        return text
    return parse


def _flag(text):
    if text not in ("1", "true", "0", "false"):
        raise FaultError("%r is not 1, true, 0 or false" % text)
    return text in ("1", "true")


def _cut(text):
    return "head" if text == "head" else _int(0, 1 << 30)(text)


def _text(text):
    return text


# knob: (parser, what it does) -- the README's table is written from this.
KNOBS = {
    "status": (_int(100, 599), "answer with this HTTP status and a short text body"),
    "delay": (_int(0, 60000), "wait this many milliseconds before the status line"),
    "hang": (_flag, "never answer; hold the connection until the client closes it (at most 60 s)"),
    "cut": (_cut, "close the connection after this many body bytes; 'head' closes before any answer"),
    "slow": (_int(0, 10000), "trickle the body: a pause of this many milliseconds after every piece"),
    "piece": (_int(1, 1 << 20), "piece size in bytes for slow and throttle (default 16, 1024)"),
    "throttle": (_int(1, 1 << 30), "send the body at this many bytes per second"),
    "framing": (_choice("length", "chunked", "none"),
                "body framing: Content-Length, chunked, or neither (read to the close)"),
    "chunk": (_int(1, 1 << 20), "size of the chunks of a chunked body (default 1000)"),
    "chunk_hex": (_choice("lower", "upper"), "case of the chunk size digits"),
    "gzip": (_choice("auto", "off", "force", "double", "corrupt", "upper"),
             "off: never; force: even unasked; when asked, double: gzip of gzip, corrupt: bad deflate"
             " data, upper: Content-Encoding GZIP"),
    "http10": (_flag, "status line HTTP/1.0"),
    "badheader": (_flag, "a header line without ':'"),
    "malformed": (_choice("truncate", "garbage", "nul", "noroot", "notxml"),
                  "spoil the body: first half only, other bytes, a NUL in the middle,"
                  " root other than brenvik, plain text"),
    "message": (_text, "a server message instead of the reply, with this command"
                       " (serverMessage, exit, checkForUpdate, ...)"),
    "text": (_text, "the server message's text"),
    "url": (_text, "the server message's link (command form)"),
    "required": (_flag, "the server message's 'required' (command form)"),
    "message_type": (_choice("error", "error_query", "error_busy"),
                     "send the message as an error reply (root attributes) of this type"),
    "reply": (_choice("list", "grouped", "single", "empty"), "form of a result page: tracks/track, tracks_grouped, the first track alone"
                                                     " without recordings, records_end 0"),
    "links": (_choice("file", "nohost", "https"), "the addresses in replies (pictures, videos, buy, lyrics and homepage"
                                                   " links, the update package) as file: URLs, http URLs without a"
                                                   " host, or https URLs"),
    "update": (_choice("offer", "none", "no-update"), "the update check's answer: an offer, the switches alone, a"
                                                            " no-update element"),
    "grab_min": (_int(-1000, 1000), "minimum_search_length in the update check's reply"),
    "grab_max": (_int(-1000, 1000), "maximum_search_length in the update check's reply"),
    "license_logo": (_int(-1000, 1000), "'enabled' of license_logo (isAMG)"),
    "videos": (_int(-1000, 1000), "'enabled' of videos (isVideo)"),
    "previews": (_int(-1000, 1000), "'enabled' of previews (isPreview)"),
    "lyrics_search": (_int(-1000, 1000), "'enabled' of lyrics_search (isLyrics)"),
    "tamper": (_flag, "the package with one byte changed after it was signed"),
    "signature": (_choice("missing", "other-key"), "the package's signature: none (404), or one made with another key"),
}

# Routes a rule's match names: the method of a service URL (the search split into its two
# forms) or the kind of file.
ROUTES = (
    "search.upload", "search.id", "getUserInformation", "getUserPlaylist", "getUserRecordings",
    "getTrackBuyLinks", "getTrackLyricsLink", "getTrackVideos", "checkForUpdate",
    "picture", "preview", "package", "signature", "terms", "page")


def parse(query):
    """The knobs of a query text; FaultError names the first wrong one."""
    knobs = {}
    try:
        pairs = urllib.parse.parse_qsl(query, keep_blank_values=True, strict_parsing=bool(query))
    except ValueError as error:
        raise FaultError(str(error))
    for key, value in pairs:
        if key not in KNOBS:
            raise FaultError("unknown knob %r" % key)
        try:
            knobs[key] = KNOBS[key][0](value)
        except FaultError as error:
            raise FaultError("knob %s: %s" % (key, error))
    return knobs


def matches(selector, route):
    return selector == "*" or selector == route or route.startswith(selector + ".")


def parse_rule(query):
    """An armed rule: {match, count, knobs}; count 0 lasts until the next reset."""
    pairs = urllib.parse.parse_qsl(query, keep_blank_values=True)
    match, count, rest = "*", 1, []
    for key, value in pairs:
        if key == "match":
            if value != "*" and not any(matches(value, route) for route in ROUTES):
                raise FaultError("match %r names no route (%s)" % (value, ", ".join(ROUTES)))
            match = value
        elif key == "count":
            count = _int(0, 1 << 20)(value)
        else:
            rest.append((key, value))
    knobs = parse(urllib.parse.urlencode(rest))
    if not knobs:
        raise FaultError("a rule needs at least one knob")
    return {"match": match, "count": count, "knobs": knobs}
