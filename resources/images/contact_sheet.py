"""Contact sheets of the program's pictures, one PNG per skin and orientation.

    contact_sheet.py --res Vireko.res --table images.csv --out DIR

Reads the pictures from the built resource file, as the program does, and chooses each
image id's resource as the catalogue does: property 0 is 1 for skin 1 in landscape and 0
otherwise, and an id with two resources takes the first while it is not 0. Each sheet shows
the skinned controls put together at their size on the 480 x 800 screen, then every image id
with its resource id and size, then the framework's own pictures.
"""

import argparse
import base64
import csv
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngcodec  # noqa: E402

RT_RCDATA = 10
FONT = 'font-family="DejaVu Sans, sans-serif"'


def read_container(path):
    """{(type, id): bytes} of a resource container; type is 'RCDATA', a type name, or the number."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'VIREKORS':
        raise SystemExit('%s: not a resource file' % path)
    count, = struct.unpack_from('<I', data, 12)
    out = {}
    for i in range(count):
        type_id, name_off, rid, off, size = struct.unpack_from('<5I', data, 16 + 20 * i)
        if type_id == 0:
            length, = struct.unpack_from('<H', data, name_off)
            kind = data[name_off + 2:name_off + 2 + 2 * length].decode('utf-16-le')
        else:
            kind = 'RCDATA' if type_id == RT_RCDATA else type_id
        out[(kind, rid)] = data[off:off + size]
    return out


class Sheet:
    def __init__(self, resources, table, skin, landscape):
        self.res = resources
        self.skin = skin
        self.landscape = landscape
        self.prop0 = 1 if skin == 1 and landscape else 0
        self.sources = {}
        self.rows = {}
        for row in table:
            self.rows[(row['type'], int(row['id']))] = row
            if row['type'] != 'RCDATA':
                continue
            for use in row['images'].split():
                img, _, which = use.partition(':')
                first, second = self.sources.get(int(img), (None, None))
                if which in ('', '1'):
                    first = int(row['id'])
                if which in ('', '0'):
                    second = int(row['id'])
                self.sources[int(img)] = (first, second)
        self.sources[240] = (self.sources[240][0], 0)
        self.items = []
        self.sizes = {}

    def resource_of(self, image_id):
        if image_id in (0, 225):
            return 0
        first, second = self.sources[image_id]
        return first if self.prop0 else second

    def href(self, kind, rid):
        data = self.res[(kind, rid)]
        if (kind, rid) not in self.sizes:
            self.sizes[(kind, rid)] = pngcodec.size(data)
        return 'data:image/png;base64,' + base64.b64encode(data).decode()

    def picture(self, image_id, x, y, w=None, h=None, kind='RCDATA', rid=None):
        if rid is None:
            rid = image_id if kind != 'RCDATA' else self.resource_of(image_id)
        if rid == 0:
            return
        href = self.href(kind, rid)
        nw, nh = self.sizes[(kind, rid)]
        self.items.append('<image x="%g" y="%g" width="%g" height="%g" preserveAspectRatio="none" href="%s"/>' % (
            x, y, w if w is not None else nw, h if h is not None else nh, href))

    def nine(self, ids, x, y, w, h, cw, ch, kind='RCDATA', ch_bottom=None):
        """Parts in the order top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right."""
        cb = ch if ch_bottom is None else ch_bottom
        cols = ((x, cw), (x + cw, w - 2 * cw), (x + w - cw, cw))
        rows = ((y, ch), (y + ch, h - ch - cb), (y + h - cb, cb))
        for k, image_id in enumerate(ids):
            if image_id is None:
                continue
            (px, pw), (py, ph) = cols[k % 3], rows[k // 3]
            if pw > 0 and ph > 0:
                self.picture(image_id, px, py, pw, ph, kind)

    def text(self, x, y, s, size=12, colour='#c8ccd2', anchor='start', weight='normal'):
        s = s.replace('&', '&amp;').replace('<', '&lt;')
        self.items.append('<text x="%g" y="%g" %s font-size="%g" fill="%s" text-anchor="%s" font-weight="%s">%s</text>' % (
            x, y, FONT, size, colour, anchor, weight, s))

    def rect(self, x, y, w, h, fill, extra=''):
        self.items.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s" %s/>' % (x, y, w, h, fill, extra))


def theme_ids(sheet, t0, t1):
    return t0 if sheet.skin == 0 else t1


def compose(sheet, y0):
    """The skinned controls put together; returns the height used."""
    s = sheet
    W = 800 if s.landscape else 480
    t = s.skin
    y = y0
    s.text(16, y + 18, 'Controls as drawn (%dx%d screen)' % (W, 480 if s.landscape else 800), 16, '#ffffff', weight='bold')
    y += 32
    # Title bar: stretched centre, back button, right button.
    s.rect(16, y, W, 75, '#000000')
    s.picture(216, 16, y, W, 75)
    s.picture(theme_ids(s, 219, 221), 16 + 12, y + 5, 68, 68)
    s.nine(range(310, 319), 16 + W - 12 - 84, y + 5, 84, 66, 10, 10)
    s.text(16 + 108, y + 46, 'Title', 24, '#ffffff')
    s.text(16 + W + 12, y + 40, 'title bar: normal back (219/221), title button normal', 11)
    y += 85
    # Pressed and focused looks of the title bar's buttons.
    s.rect(16, y, W, 75, '#000000')
    s.picture(216, 16, y, W, 75)
    s.picture(theme_ids(s, 218, 220), 16 + 12, y + 5, 68, 68)
    s.picture(theme_ids(s, 400, 401), 16 + 92, y + 5, 68, 68)
    s.nine(theme_ids(s, range(283, 292), range(292, 301)), 16 + W - 12 - 84, y + 5, 84, 66, 10, 10)
    s.nine(theme_ids(s, range(402, 411), range(411, 420)), 16 + W - 24 - 168, y + 5, 84, 66, 10, 10)
    s.text(16 + W + 12, y + 40, 'pressed back, focused back; focused and pressed title button', 11)
    y += 85
    # Recorder: header, tabs, rule, texts, side picture, progress, record button.
    H = 480 if s.landscape else 800
    s.rect(16, y, W, H, '#000000')
    s.picture(149, 16, y, W, 75)
    half = W // 2
    s.nine(range(171, 180), 16, y, half, 100, 10, 10)
    s.nine(range(180, 189), 16 + half, y, half, 100, 10, 10)
    s.picture(theme_ids(s, 157, 328), 16 + half // 2 - 36, y + 33 - 36 + 3, 72, 72)
    s.picture(155, 16 + half + half // 2 - 36, y + 33 - 36 + 3, 72, 72)
    s.text(16 + half // 2, y + 92, 'Sing', 18, theme_ids(s, '#27d4fe', '#877152'), 'middle', 'bold')
    s.text(16 + half + half // 2, y + 92, 'Grab', 18, '#555555', 'middle', 'bold')
    s.picture(274, 16, y + 100, W, 1)
    if s.landscape:
        rec = (173, 382, 454, 90)
        prog, side = (15, 350, 770), (256, 308, 288, 40)
        texts = 100
    else:
        rec = (13, 667, 454, 120)
        prog, side = (15, 635, 450), (0, 540, 480, 40)
        texts = 136
    s.text(16 + 28, y + texts + 24, 'Sing or hum a tune', 24, '#ffffff')
    s.text(16 + 28, y + texts + 60, 'Hold the phone close and sing for ten seconds.', 15, '#a2a2a2')
    s.picture(282, 16 + side[0], y + side[1], side[2], side[3])
    track = theme_ids(s, (40, 41, 42), (43, 44, 45))
    px, py, pw = 16 + prog[0], y + prog[1], prog[2]
    s.picture(track[0], px, py, 6, 12)
    s.picture(track[1], px + 6, py, pw - 12, 12)
    s.picture(track[2], px + pw - 6, py, 6, 12)
    fill = int(pw * 0.4)
    s.picture(46, px, py, 6, 12)
    s.picture(47, px + 6, py, fill, 12)
    s.picture(48, px + 6 + fill, py, 6, 12)
    rx, ry, rw, rh = rec
    s.nine(range(265, 274), 16 + rx, y + ry, rw, rh, 15, 15)
    s.picture(245, 16 + rx + 15, y + ry + (rh - 95) // 2, 115, 95)
    s.text(16 + rx + 145, y + ry + rh // 2 + 10, 'Tap to sing', 26, '#ffffff')
    # Beside the screen: the other record button looks and the soft keys.
    bx = 16 + W + 24
    s.nine(range(247, 256), bx, y, rw, rh, 15, 15)
    s.picture(246, bx + 15, y + (rh - 95) // 2, 115, 95)
    s.text(bx + rw + 8, y + rh // 2, 'pressed', 11)
    s.nine(range(256, 265), bx, y + rh + 12, rw, rh, 15, 15)
    s.picture(160, bx + 15, y + rh + 12 + (rh - 95) // 2, 115, 95)
    s.text(bx + rw + 8, y + rh + 12 + rh // 2, 'recording', 11)
    s.nine(theme_ids(s, range(429, 438), range(438, 447)), bx, y + 2 * (rh + 12), rw, rh, 15, 15)
    s.picture(245, bx + 15, y + 2 * (rh + 12) + (rh - 95) // 2, 115, 95)
    s.text(bx + rw + 8, y + 2 * (rh + 12) + rh // 2, 'focused', 11)
    sk_h = 39 if s.landscape else 64
    sky = y + 3 * rh + 48
    s.picture(217, bx, sky, W // 2, sk_h)
    s.picture(217, bx + W // 2, sky, W // 2, sk_h)
    s.text(bx + 21, sky + sk_h // 2 + 7, 'Exit', 20, '#ffffff', weight='bold')
    s.text(bx + W - 21, sky + sk_h // 2 + 7, 'Menu', 20, '#ffffff', 'end', 'bold')
    # Scroll thumb and the mode tab's pressed look.
    s.picture(37, bx, sky + sk_h + 20, 15, 8)
    s.picture(38, bx, sky + sk_h + 28, 15, 84)
    s.picture(39, bx, sky + sk_h + 112, 15, 8)
    s.nine(range(162, 171), bx + 40, sky + sk_h + 20, half, 100, 10, 10)
    s.picture(156, bx + 40 + half // 2 - 36, sky + sk_h + 20 + 3, 72, 72)
    s.text(bx + 40 + half + 8, sky + sk_h + 70, 'tab, pressed', 11)
    y += H + 16
    # Rows.
    for k, (ids, what) in enumerate(((range(19, 28), 'normal'), (range(10, 19), 'focused'), (range(28, 37), 'pressed'))):
        ry = y + k * 102
        s.nine(ids, 16, ry, W, 102, 0, 1)
        s.text(16 + 22, ry + 46, 'Track title (%s)' % what, 22, '#ffffff', weight='bold')
        s.text(16 + 22, ry + 82, 'Artist', 18, '#ffffff')
        s.picture((190, 193, theme_ids(s, 192, 323))[k], 16 + W - 13 - 62, ry + 20, 62, 62)
    y += 3 * 102 + 12
    for k, (centre, what) in enumerate(((239, 'normal'), (theme_ids(s, 243, 244), 'focused'), (theme_ids(s, 238, 241), 'pressed'))):
        ry = y + k * 88
        s.picture(centre, 16, ry, W, 88)
        s.picture(274, 16, ry, W, 1)
        s.picture(242, 16 + 22, ry + 32, 24, 24)
        s.text(16 + 68, ry + 52, 'Choice row (%s)' % what, 22, '#ffffff')
    y += 3 * 88 + 12
    icons = [(theme_ids(s, 203, 206), 'lyrics'), (197, 'video'), (200, 'buy'), (275, 'more')]
    for k, (icon, what) in enumerate(icons):
        ry = y + k * 88
        s.picture(274, 16, ry, W, 1)
        if k == 1:
            s.picture(theme_ids(s, 238, 241), 16, ry + 1, W, 86)
            icon, what = theme_ids(s, (198, 'video, pressed'), (324, 'video, pressed'))
        s.picture(icon, 16 + W - 15 - 62, ry + 13, 62, 62)
        s.text(16 + 22, ry + 52, 'Details row: %s' % what, 22, '#ffffff')
    y += 4 * 88 + 16
    # Settings: update button, language selector; user links.
    s.nine([None, None, None, None, 234, None, None, None, None], 16, y, 454, 62, 0, 0)
    s.text(16 + 227, y + 40, 'Check for update', 22, '#000000', 'middle')
    s.nine([None, None, None, None, theme_ids(s, 236, 215), None, None, None, None], 16 + 470, y, 454, 62, 0, 0)
    s.text(16 + 470 + 227, y + 40, 'pressed', 22, '#000000', 'middle')
    s.nine([None, None, None, None, theme_ids(s, 426, 427), None, None, None, None], 16 + 940, y, 454, 62, 0, 0)
    s.text(16 + 940 + 227, y + 40, 'focused', 22, '#000000', 'middle')
    y += 74
    s.nine([None, None, None, 228, 229, 230, None, None, None], 16, y, 452, 62, 26, 0)
    s.text(16 + 226, y + 40, 'English', 22, theme_ids(s, '#b0ffef', '#877152'), 'middle')
    s.nine([None, None, None, 231, 232, 233, None, None, None], 16 + 470, y, 452, 62, 26, 0)
    s.text(16 + 470 + 226, y + 40, 'English', 22, theme_ids(s, '#b0ffef', '#877152'), 'middle')
    selector = theme_ids(s, 420, 423)
    s.nine([None, None, None, selector, selector + 1, selector + 2, None, None, None], 16 + 940, y, 452, 62, 26, 0)
    s.text(16 + 940 + 226, y + 40, 'English (focused)', 22, theme_ids(s, '#b0ffef', '#877152'), 'middle')
    y += 74
    for k, centre in enumerate((212, theme_ids(s, 428, 213), theme_ids(s, 214, 215))):
        s.picture(centre, 16 + k * 470, y, 454, 62)
        s.text(16 + k * 470 + 227, y + 40, ('Recordings (12)', 'Playlist', 'Profile')[k], 22, '#ffffff', 'middle')
    y += 78
    # Dialog.
    dh = 330
    dx = 16
    fill = theme_ids(s, '#363636', '#ffffff')
    frame = theme_ids(s, range(374, 382), range(382, 390))
    s.rect(dx + 65, y + 65, 450 - 130, dh - 130, fill)
    parts = list(frame)
    s.nine([parts[0], parts[1], parts[2], parts[3], None, parts[4], parts[5], parts[6], parts[7]], dx, y, 450, dh, 65, 65)
    tcol = theme_ids(s, '#ffffff', '#000000')
    s.text(dx + 225, y + 42, 'Update', 22, tcol, 'middle', 'bold')
    s.text(dx + 225, y + 140, 'A newer version is ready.', 20, tcol, 'middle')
    s.text(dx + 225, y + 170, 'Install it now?', 20, tcol, 'middle')
    normal = [348, 354, 351, 349, 355, 352, 347, 353, 350]
    pressed = theme_ids(s, [357, 363, 360, 358, 364, 361, 356, 362, 359], [366, 372, 369, 367, 373, 370, 365, 371, 368])
    focused = theme_ids(s, range(447, 456), range(456, 465))
    by = y + dh - 108 + 21
    s.nine(normal, dx + 24, by, 195, 66, 14, 14)
    s.text(dx + 24 + 97, by + 41, 'Yes', 22, '#000000', 'middle')
    s.nine(pressed, dx + 24 + 207, by, 195, 66, 14, 14)
    s.text(dx + 24 + 207 + 97, by + 41, 'No', 22, '#000000', 'middle')
    s.nine(focused, dx + 470, by, 195, 66, 14, 14)
    s.text(dx + 470 + 97, by + 41, 'focused', 22, '#000000', 'middle')
    s.rect(dx + 470, y, 240, 180, '#000000')
    s.picture(279, dx + 470, y, 240, 180)
    s.text(dx + 470 + 120, y + 100, 'wait backdrop', 12, '#ffffff', 'middle')
    y += dh + 16
    # Options menu of the framework.
    y = compose_menu(s, y)
    return y - y0


def compose_menu(s, y):
    t = s.skin
    x = 16
    w, rows = 400, 3
    fr = list(range(545, 553)) if t == 0 else list(range(684, 692))
    bottom = 16 if t == 0 else 20
    h = 16 + rows * 66 + 8 + bottom
    s.rect(x + 16, y + 16, w - 32, h - 16 - bottom, '#292929')
    # The bottom row of a theme-1 frame is taller than its top: it holds the shadow.
    s.nine([fr[0], fr[1], fr[2], fr[3], None, fr[4], fr[5], fr[6], fr[7]], x, y, w, h, 16, 16, 'IIMAGE', bottom)
    ry = y + 16 + 4
    s.text(x + 38, ry + 42, 'Help', 24, '#ffffff')
    ry += 66
    fill = 553 if t == 0 else 692
    s.picture(None, x + 18, ry, w - 36, 62, 'IIMAGE', fill)
    s.text(x + 38, ry + 42, 'Check for update (focused)', 24, '#ffffff')
    ry += 66
    caps = (554, 555, 556) if t == 0 else (693, 694, 695)
    s.picture(None, x + 18, ry, 6, 62, 'IIMAGE', caps[0])
    s.picture(None, x + 24, ry, w - 48, 62, 'IIMAGE', caps[1])
    s.picture(None, x + w - 24, ry, 6, 62, 'IIMAGE', caps[2])
    s.text(x + 38, ry + 42, 'Exit (pressed)', 24, '#ffffff')
    for k, rid in enumerate((573, 574, 575, 576, 577, 578)):
        s.picture(None, x + w + 20 + k * 70, y, 62, 92, 'IIMAGE', rid)
    for k, rid in enumerate((557, 558, 571, 572)):
        s.picture(None, x + w + 20 + k * 30, y + 110, None, None, 'IIMAGE', rid)
    s.rect(x + w + 160, y + 110, 120, 60, '#292929')
    for rid, px, py, pw, ph in ((645, 0, 0, 8, 8), (647, 112, 0, 8, 8), (646, 0, 52, 8, 8), (648, 112, 52, 8, 8),
                                (644, 8, 0, 104, 3), (644, 8, 57, 104, 3), (643, 0, 8, 3, 44), (643, 117, 8, 3, 44)):
        s.picture(None, x + w + 160 + px, y + 110 + py, pw, ph, 'IIMAGE', rid)
    s.text(x + w + 220, y + 145, 'focus frame', 11, '#c8ccd2', 'middle')
    return y + max(h, 180) + 16


def every_id(sheet, table, y0, width):
    s = sheet
    y = y0
    s.text(16, y + 18, 'Every image id (property 0 = %d)' % s.prop0, 16, '#ffffff', weight='bold')
    y += 30
    cell_w, cell_h, img_h = 150, 128, 92
    cols = (width - 32) // cell_w
    ids = [0] + list(range(4, 390))
    themes = {}
    for row in table:
        if row['type'] == 'RCDATA':
            for use in row['images'].split():
                if not use.endswith(':0'):
                    themes[int(use.split(':')[0])] = row['theme']
    for n, image_id in enumerate(ids):
        cx, cy = 16 + (n % cols) * cell_w, y + (n // cols) * cell_h
        theme = themes.get(image_id, '-')
        other = theme in ('0', '1') and int(theme) != s.skin
        checker(s, cx + 2, cy + 2, cell_w - 4, img_h)
        rid = s.resource_of(image_id)
        if rid:
            s.href('RCDATA', rid)
            place(s, cx + 2, cy + 2, cell_w - 4, img_h, 'RCDATA', rid)
            w, h = s.sizes[('RCDATA', rid)]
            label2 = 'res %d  %dx%d' % (rid, w, h)
        else:
            label2 = 'empty'
        colour = '#70757c' if other else '#e6e9ee'
        s.text(cx + 4, cy + img_h + 16, 'id %d%s' % (image_id, '  (theme %s)' % theme if theme in ('0', '1') else ''),
               11, colour, weight='bold')
        s.text(cx + 4, cy + img_h + 30, label2, 10, colour)
    rows = (len(ids) + cols - 1) // cols
    y += rows * cell_h + 20
    s.text(16, y + 18, 'The framework\'s IIMAGE pictures', 16, '#ffffff', weight='bold')
    y += 30
    iimage = [row for row in table if row['type'] == 'IIMAGE']
    for n, row in enumerate(iimage):
        cx, cy = 16 + (n % cols) * cell_w, y + (n // cols) * cell_h
        rid = int(row['id'])
        checker(s, cx + 2, cy + 2, cell_w - 4, img_h)
        s.href('IIMAGE', rid)
        place(s, cx + 2, cy + 2, cell_w - 4, img_h, 'IIMAGE', rid)
        w, h = s.sizes[('IIMAGE', rid)]
        other = row['theme'] in ('0', '1') and int(row['theme']) != s.skin
        colour = '#70757c' if other else '#e6e9ee'
        s.text(cx + 4, cy + img_h + 16, 'IIMAGE %d' % rid, 11, colour, weight='bold')
        s.text(cx + 4, cy + img_h + 30, '%dx%d %s' % (w, h, row['theme']), 10, colour)
    rows = (len(iimage) + cols - 1) // cols
    return y + rows * cell_h + 20 - y0


def checker(s, x, y, w, h):
    s.rect(x, y, w, h, 'url(#checker)')


def place(s, x, y, w, h, kind, rid):
    """The picture inside a box: natural size when it fits, else scaled down; thin strips drawn larger."""
    nw, nh = s.sizes[(kind, rid)]
    scale = min(1.0, w / nw, h / nh)
    if nw * scale < 32 and nh * scale < 32:
        scale = min(32.0 / max(nw, nh), w / nw, h / nh)
    elif min(nw, nh) * scale < 4:
        scale = min(w / nw, h / nh, 8.0 / min(nw, nh))
    dw, dh = nw * scale, nh * scale
    s.picture(None, x + (w - dw) / 2, y + (h - dh) / 2, dw, dh, kind, rid)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--res', required=True)
    ap.add_argument('--table', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--rsvg', default=shutil.which('rsvg-convert') or 'rsvg-convert')
    opts = ap.parse_args()
    with open(opts.table, newline='', encoding='utf-8') as f:
        table = list(csv.DictReader(f))
    resources = read_container(opts.res)
    os.makedirs(opts.out, exist_ok=True)
    width = 1500
    for skin in (0, 1):
        for landscape in (False, True):
            sheet = Sheet(resources, table, skin, landscape)
            used = compose(sheet, 16)
            used += every_id(sheet, table, 16 + used, width)
            height = int(used + 32)
            name = 'skin%d-%s' % (skin, 'landscape' if landscape else 'portrait')
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">'
                   '<defs><pattern id="checker" width="16" height="16" patternUnits="userSpaceOnUse">'
                   '<rect width="16" height="16" fill="#161719"/><rect width="8" height="8" fill="#202226"/>'
                   '<rect x="8" y="8" width="8" height="8" fill="#202226"/></pattern></defs>'
                   '<rect width="100%%" height="100%%" fill="#0d0e10"/>%s</svg>' % (width, height, ''.join(sheet.items)))
            with tempfile.NamedTemporaryFile('w', suffix='.svg', delete=False, encoding='utf-8') as f:
                f.write(svg)
            try:
                out = os.path.join(opts.out, name + '.png')
                subprocess.run([opts.rsvg, '--format=png', '--output', out, f.name], check=True)
            finally:
                os.unlink(f.name)
            print(out)


if __name__ == '__main__':
    main()
