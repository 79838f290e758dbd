#!/usr/bin/env python3
"""Damages an MP3 file for the decoder tests.

damage_mp3.py cut IN OUT FRACTION      keeps the first FRACTION of the bytes (a cut download)
damage_mp3.py garbage IN OUT FRACTION  puts 3000 bytes of text at FRACTION of the file
damage_mp3.py hide IN OUT HIDDEN       puts an ID3v2 tag in front whose private frame holds the
                                       MP3 stream HIDDEN: frames a decoder must not play
damage_mp3.py tag IN OUT SIZE [ZEROS]  puts an ID3v2 tag of SIZE bytes in all in front: a
                                       title, then padding; then ZEROS zero bytes that the
                                       tag does not count, before the first frame
"""
import sys

def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


mode, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(src, "rb").read()
if mode == "hide":
    hidden = open(sys.argv[4], "rb").read()
    body = b"vireko-test\0" + hidden
    frame = b"PRIV" + len(body).to_bytes(4, "big") + b"\0\0" + body
    open(dst, "wb").write(b"ID3\3\0\0" + syncsafe(len(frame)) + frame + data)
    sys.exit(0)
if mode == "tag":
    title = b"\0A Title"
    frame = b"TIT2" + len(title).to_bytes(4, "big") + b"\0\0" + title
    body = frame + bytes(int(sys.argv[4]) - 10 - len(frame))
    zeros = bytes(int(sys.argv[5]) if len(sys.argv) > 5 else 0)
    open(dst, "wb").write(b"ID3\3\0\0" + syncsafe(len(body)) + body + zeros + data)
    sys.exit(0)
at = int(len(data) * float(sys.argv[4]))
if mode == "cut":
    out = data[:at]
elif mode == "garbage":
    # Text has no 0xFF byte, so no false frame sync: the decoder must find its way back.
    out = data[:at] + (b"This is not sound. " * 158)[:3000] + data[at:]
else:
    sys.exit("unknown mode " + mode)
open(dst, "wb").write(out)
