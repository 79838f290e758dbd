"""The few PNG forms the artwork needs, with the standard library only.

Reads 8-bit grey, RGB, grey+alpha and RGBA images without interlacing (what rsvg-convert
writes) and writes 8-bit RGB or RGBA, so that the build decides whether a picture carries
an alpha channel instead of the renderer.
"""

import struct
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'
_CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


class PngError(ValueError):
    pass


def _chunks(data):
    if data[:8] != SIGNATURE:
        raise PngError('not a PNG file')
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError('truncated chunk')
        yield kind, body
        pos += 12 + length
        if kind == b'IEND':
            return
    raise PngError('no IEND chunk')


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray(stride * height)
    prior = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prior[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prior[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prior[i]
                c = prior[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        elif kind != 0:
            raise PngError('unknown filter %d' % kind)
        out[y * stride:(y + 1) * stride] = line
        prior = line
    return out


def size(data):
    """(width, height) from the header alone."""
    if data[:8] != SIGNATURE or data[12:16] != b'IHDR':
        raise PngError('not a PNG file')
    return struct.unpack('>II', data[16:24])


def decode(data):
    """Returns (width, height, rgba) with rgba as bytes, four per pixel."""
    header = None
    idat = []
    for kind, body in _chunks(data):
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
    if header is None:
        raise PngError('no IHDR chunk')
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in _CHANNELS or interlace != 0:
        raise PngError('unsupported PNG form (depth %d, colour type %d, interlace %d)' % (depth, colour, interlace))
    channels = _CHANNELS[colour]
    raw = zlib.decompress(b''.join(idat))
    if len(raw) != height * (1 + width * channels):
        raise PngError('image data of the wrong size')
    pixels = _unfilter(raw, width, height, channels)
    if channels == 4:
        return width, height, bytes(pixels)
    rgba = bytearray(width * height * 4)
    if channels == 3:
        rgba[0::4], rgba[1::4], rgba[2::4] = pixels[0::3], pixels[1::3], pixels[2::3]
        rgba[3::4] = b'\xff' * (width * height)
    elif channels == 1:
        rgba[0::4] = rgba[1::4] = rgba[2::4] = pixels
        rgba[3::4] = b'\xff' * (width * height)
    else:
        rgba[0::4] = rgba[1::4] = rgba[2::4] = pixels[0::2]
        rgba[3::4] = pixels[1::2]
    return width, height, bytes(rgba)


def _chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)


def encode(width, height, rgba, alpha):
    """RGBA pixels to a PNG: colour type 6 when alpha, else 2 (the alpha bytes dropped)."""
    if alpha:
        pixels, channels, colour = rgba, 4, 6
    else:
        buf = bytearray(width * height * 3)
        buf[0::3], buf[1::3], buf[2::3] = rgba[0::4], rgba[1::4], rgba[2::4]
        pixels, channels, colour = bytes(buf), 3, 2
    stride = width * channels
    # Filter "Sub" on every row: the pictures are mostly flat runs and gradients.
    raw = bytearray()
    for y in range(height):
        line = pixels[y * stride:(y + 1) * stride]
        sub = bytearray(stride)
        sub[:channels] = line[:channels]
        for i in range(channels, stride):
            sub[i] = (line[i] - line[i - channels]) & 0xFF
        raw.append(1)
        raw += sub
    return (SIGNATURE + _chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour, 0, 0, 0))
            + _chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + _chunk(b'IEND', b''))


def has_transparency(rgba):
    alphas = rgba[3::4]
    return alphas.count(0xFF) != len(alphas)
