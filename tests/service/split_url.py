"""Splits each URL read from standard input as a server would: one line "scheme netloc path"
and then one line per query pair, key and value as hexadecimal UTF-8, and a blank line."""

import sys
import urllib.parse

for line in sys.stdin:
    url = line.rstrip("\n")
    parts = urllib.parse.urlsplit(url)
    print(parts.scheme, parts.netloc, parts.path)
    for key, value in urllib.parse.parse_qsl(parts.query, keep_blank_values=True, strict_parsing=True,
                                             encoding="utf-8", errors="strict"):
        print(key.encode("utf-8").hex(), value.encode("utf-8").hex())
    print()
