"""Pictures, previews and the update package that the service hands out: PNG pictures
drawn here (a gradient with the item's initials), MP3 previews made from sox tones by lame
once and kept in a cache folder, and a stand-in installation package."""

import colorsys
import hashlib
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import zlib

MAX_PICTURE_SIDE = 1024

# 5x7 glyphs, one row per entry, the high bit of 5 on the left.
_GLYPHS = {
    "A": (0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11), "B": (0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E),
    "C": (0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E), "D": (0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E),
    "E": (0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F), "F": (0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10),
    "G": (0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F), "H": (0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11),
    "I": (0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E), "J": (0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C),
    "K": (0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11), "L": (0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F),
    "M": (0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11), "N": (0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11),
    "O": (0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E), "P": (0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10),
    "Q": (0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D), "R": (0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11),
    "S": (0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E), "T": (0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04),
    "U": (0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E), "V": (0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04),
    "W": (0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A), "X": (0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11),
    "Y": (0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04), "Z": (0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F),
    "0": (0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E), "1": (0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E),
    "2": (0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F), "3": (0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E),
    "4": (0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02), "5": (0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E),
    "6": (0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E), "7": (0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08),
    "8": (0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E), "9": (0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C),
    "?": (0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04),
}


def initials(name):
    """Up to two initials for a picture: the first letters of the first two words, in
    capitals; a character the glyphs lack (another script) shows as "?"."""
    letters = []
    for word in name.replace("-", " ").replace(".", " ").split():
        char = word[0].upper()
        letters.append(char if char in _GLYPHS else "?")
        if len(letters) == 2:
            break
    return "".join(letters) or "?"


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, seed, text):
    """An opaque RGB PNG: a vertical gradient in a colour taken from the seed, with the text
    in light block letters in the middle."""
    hue = int(hashlib.sha256(seed.encode("utf-8")).hexdigest()[:4], 16) / 65536.0
    top = colorsys.hsv_to_rgb(hue, 0.55, 0.95)
    bottom = colorsys.hsv_to_rgb(hue, 0.85, 0.45)
    # The letters: 5x7 cells with one blank column between them, scaled to about half
    # the picture's height and never wider than the picture.
    columns = len(text) * 6 - 1
    scale = max(1, min(height // 14, width // (columns + 2)))
    left = (width - columns * scale) // 2
    glyph_top = (height - 7 * scale) // 2
    rows = []
    for y in range(height):
        t = y / max(1, height - 1)
        colour = bytes(int(255 * (a + (b - a) * t)) for a, b in zip(top, bottom))
        row = bytearray(colour * width)
        cell_row = (y - glyph_top) // scale
        if 0 <= y - glyph_top and cell_row < 7 and width >= scale:
            for index, char in enumerate(text):
                bits = _GLYPHS[char][cell_row]
                for bit in range(5):
                    if bits & (0x10 >> bit):
                        x0 = left + (index * 6 + bit) * scale
                        x1 = min(width, x0 + scale)
                        if x0 >= 0 and x1 > x0:
                            row[x0 * 3:x1 * 3] = b"\xf5\xf5\xf0" * (x1 - x0)
        rows.append(b"\0" + bytes(row))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + _chunk(b"IEND", b""))


class PictureCache:
    """Drawn pictures by (seed, size, text), the few most recent kept."""

    def __init__(self, keep=64):
        self._lock = threading.Lock()
        self._items = {}
        self._keep = keep

    def get(self, width, height, seed, text):
        key = (width, height, seed, text)
        with self._lock:
            if key in self._items:
                return self._items[key]
        data = png(width, height, seed, text)
        with self._lock:
            if len(self._items) >= self._keep:
                self._items.pop(next(iter(self._items)))
            self._items[key] = data
        return data


class PreviewError(Exception):
    pass


class PreviewMaker:
    """MP3 previews made from sox tones by lame, once per description, in a cache folder.
    A description: seconds, tones (one per channel, in Hz), rate, and either kbps (constant
    bit rate) or vbr (lame's -V quality), optionally id3 (a title: an ID3v2 tag first)."""

    def __init__(self, folder):
        self.folder = folder
        self._lock = threading.Lock()
        self._making = {}

    def path(self, description):
        digest = hashlib.sha256(json.dumps(description, sort_keys=True).encode()).hexdigest()[:16]
        return os.path.join(self.folder, "preview-%s.mp3" % digest)

    def get(self, description):
        """The path of the preview, made first when it is not in the cache."""
        target = self.path(description)
        if os.path.exists(target):
            return target
        with self._lock:
            lock = self._making.setdefault(target, threading.Lock())
        with lock:
            if not os.path.exists(target):
                self._make(description, target)
        return target

    def _make(self, description, target):
        for tool in ("sox", "lame"):
            if not shutil.which(tool):
                raise PreviewError("making previews needs %s (Debian package %s)" % (tool, tool))
        os.makedirs(self.folder, exist_ok=True)
        tones = description["tones"]
        with tempfile.TemporaryDirectory(dir=self.folder) as work:
            wav = os.path.join(work, "tone.wav")
            mp3 = os.path.join(work, "tone.mp3")
            synth = ["sox", "-q", "-n", "-r", str(description["rate"]), "-c", str(len(tones)), "-b", "16", wav,
                     "synth", str(description["seconds"])]
            for tone in tones:
                synth += ["sine", str(tone)]
            synth += ["vol", "0.5"]
            encode = ["lame", "--quiet", "--noreplaygain"]
            if "vbr" in description:
                encode += ["-V", str(description["vbr"])]
            else:
                encode += ["--cbr", "-b", str(description["kbps"])]
            if description.get("id3"):
                encode += ["--id3v2-only", "--tt", description["id3"]]
            encode += [wav, mp3]
            for command in (synth, encode):
                result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                if result.returncode != 0:
                    raise PreviewError("%s failed: %s" % (command[0], result.stderr.decode(errors="replace").strip()))
            os.replace(mp3, target)


def stand_in_package(version):
    """The update package served when no package folder is given: not an installable
    cabinet, only bytes that begin like one and say what they are."""
    text = ("Vireko update package %s for tests of the download; not installable.\n" % version).encode()
    return b"MSCF\0\0\0\0" + struct.pack("<I", 8 + 4 + len(text)) + text
