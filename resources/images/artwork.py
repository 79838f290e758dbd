"""The program's artwork as SVG, one picture per row of images.csv.

Each row's "art" column names a recipe: "family:arg:arg". A nine-part skin is drawn whole
at the size it has on the 480 x 800 screen and each part is that drawing seen through a
window of the part's size (the corners at the corners, the edges and the centre from the
middle of their side), so the parts meet without seams whatever size the button takes.
No text is set in a font: letters and symbols are paths, so that every machine renders the
same pixels.

The look: graphite surfaces on black; theme 0 adds cyan and deep blue, theme 1 bronze and
cream; recording is red. Shapes are rounded, strokes round-capped.
"""

import math

# Palette.
INK = '#ffffff'
G = ['#0b0c0e', '#121418', '#181b20', '#1f2329', '#272c33', '#30363e', '#3b424b', '#4a525d', '#6b737e',
     '#a4abb4', '#d9dde2']
CYAN = '#27d4fe'
BLUE = '#0068b3'
BLUE_LIGHT = '#1f8fe0'
BRONZE = '#877152'
BRONZE_DARK = '#716045'
BRONZE_LIGHT = '#c3b8a8'
GOLD = '#d3b27c'
RED = '#e0303f'
RED_DARK = '#8c1020'


class Doc:
    """An SVG document with its own gradient ids."""

    def __init__(self):
        self.defs = []
        self.body = []
        self._n = 0

    def _id(self):
        self._n += 1
        return 'p%d' % self._n

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, units=None):
        gid = self._id()
        u = ' gradientUnits="%s"' % units if units else ''
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>' % (
            gid, x1, y1, x2, y2, u, _stops(stops)))
        return 'url(#%s)' % gid

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, units=None):
        gid = self._id()
        u = ' gradientUnits="%s"' % units if units else ''
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>' % (
            gid, cx, cy, r, u, _stops(stops)))
        return 'url(#%s)' % gid

    def blur(self, sd):
        fid = self._id()
        self.defs.append('<filter id="%s" x="-50%%" y="-50%%" width="200%%" height="200%%">'
                         '<feGaussianBlur stdDeviation="%s"/></filter>' % (fid, sd))
        return 'url(#%s)' % fid

    def clip(self, shape):
        cid = self._id()
        self.defs.append('<clipPath id="%s">%s</clipPath>' % (cid, shape))
        return 'url(#%s)' % cid

    def add(self, *items):
        self.body.extend(items)

    def svg(self, width, height, view=None):
        vx, vy, vw, vh = view if view else (0, 0, width, height)
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%s %s %s %s">'
                '<defs>%s</defs>%s</svg>\n' % (width, height, _n(vx), _n(vy), _n(vw), _n(vh), ''.join(self.defs),
                                               ''.join(self.body)))


def _n(v):
    return ('%.3f' % v).rstrip('0').rstrip('.') if isinstance(v, float) else str(v)


def _stops(stops):
    out = []
    for offset, colour in stops:
        if isinstance(colour, tuple):
            colour, opacity = colour
            out.append('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (offset, colour, opacity))
        else:
            out.append('<stop offset="%s" stop-color="%s"/>' % (offset, colour))
    return ''.join(out)


def attrs(**kw):
    return ''.join(' %s="%s"' % (k.rstrip('_').replace('_', '-'), _n(v)) for k, v in kw.items() if v is not None)


def rect(x, y, w, h, r=0, **kw):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s"%s/>' % (_n(x), _n(y), _n(w), _n(h), _n(r), attrs(**kw))


def circle(cx, cy, r, **kw):
    return '<circle cx="%s" cy="%s" r="%s"%s/>' % (_n(cx), _n(cy), _n(r), attrs(**kw))


def path(d, **kw):
    return '<path d="%s"%s/>' % (d, attrs(**kw))


def group(items, transform=None, **kw):
    t = ' transform="%s"' % transform if transform else ''
    return '<g%s%s>%s</g>' % (t, attrs(**kw), ''.join(items))


def top_rounded(x, y, w, h, r, closed=True):
    return 'M%s,%s V%s A%s,%s 0 0 1 %s,%s H%s A%s,%s 0 0 1 %s,%s V%s%s' % (
        _n(x), _n(y + h), _n(y + r), _n(r), _n(r), _n(x + r), _n(y), _n(x + w - r), _n(r), _n(r), _n(x + w),
        _n(y + r), _n(y + h), ' Z' if closed else '')


def arc(cx, cy, r, a0, a1):
    """An arc from angle a0 to a1 (degrees, clockwise on screen from the x axis)."""
    x0, y0 = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
    x1, y1 = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return 'M%.2f,%.2f A%s,%s 0 %d 1 %.2f,%.2f' % (x0, y0, _n(r), _n(r), large, x1, y1)


# Glyphs, each drawn in a box of size s at (x, y), as a list of SVG elements.

def glyph_mic(x, y, s, colour, stroke=None):
    k = s / 72.0
    sw = stroke or 4.2 * k
    return [rect(x + 27 * k, y + 9 * k, 18 * k, 32 * k, 9 * k, fill=colour),
            path('M%s,%s a%s,%s 0 0 0 %s,0' % (_n(x + 19 * k), _n(y + 31 * k), _n(17 * k), _n(17 * k), _n(34 * k)),
                 fill='none', stroke=colour, stroke_width=sw, stroke_linecap='round'),
            path('M%s,%s V%s M%s,%s H%s' % (_n(x + 36 * k), _n(y + 49 * k), _n(y + 60 * k), _n(x + 26 * k),
                                             _n(y + 61 * k), _n(x + 46 * k)),
                 fill='none', stroke=colour, stroke_width=sw, stroke_linecap='round')]


def glyph_note(x, y, s, colour):
    k = s / 72.0
    return [path('M%s,%s V%s C%s,%s %s,%s %s,%s' % (_n(x + 41 * k), _n(y + 47 * k), _n(y + 14 * k), _n(x + 46 * k),
                                                  _n(y + 19 * k), _n(x + 52 * k), _n(y + 21 * k), _n(x + 53 * k),
                                                  _n(y + 31 * k)),
                 fill='none', stroke=colour, stroke_width=4.5 * k, stroke_linecap='round', stroke_linejoin='round'),
            '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(-22 %s %s)" fill="%s"/>' % (
                _n(x + 34.5 * k), _n(y + 48 * k), _n(8.5 * k), _n(6.2 * k), _n(x + 34.5 * k), _n(y + 48 * k), colour)]


def glyph_listen(x, y, s, colour):
    """A note between sound waves: the grab mode, the phone listening to music nearby."""
    k = s / 72.0
    cx, cy = x + 36 * k, y + 36 * k
    items = glyph_note(x + 9 * k, y + 8 * k, 54 * k, colour)
    for r, o in ((22 * k, 1.0), (31 * k, 0.55)):
        for a0, a1 in ((140, 220), (-40, 40)):
            items.append(path(arc(cx, cy, r, a0, a1), fill='none', stroke=colour, stroke_width=3.6 * k,
                              stroke_linecap='round', stroke_opacity=o))
    return items


def glyph_play(cx, cy, s, colour):
    k = s / 62.0
    return [path('M%s,%s L%s,%s L%s,%s Z' % (_n(cx - 6 * k), _n(cy - 10.5 * k), _n(cx - 6 * k), _n(cy + 10.5 * k),
                                            _n(cx + 11 * k), _n(cy)),
                 fill=colour, stroke=colour, stroke_width=3 * k, stroke_linejoin='round')]


def glyph_stop(cx, cy, s, colour):
    k = s / 62.0
    return [rect(cx - 9 * k, cy - 9 * k, 18 * k, 18 * k, 3 * k, fill=colour)]


def glyph_chevron(cx, cy, s, colour, up):
    k = s / 62.0
    d = -1 if up else 1
    return [path('M%s,%s L%s,%s L%s,%s' % (_n(cx - 10 * k), _n(cy - 4.5 * k * d), _n(cx), _n(cy + 5.5 * k * d),
                                          _n(cx + 10 * k), _n(cy - 4.5 * k * d)),
                 fill='none', stroke=colour, stroke_width=4 * k, stroke_linecap='round', stroke_linejoin='round')]


def glyph_video(cx, cy, s, colour):
    k = s / 62.0
    return [rect(cx - 13 * k, cy - 8 * k, 18 * k, 16 * k, 3.5 * k, fill=colour),
            path('M%s,%s L%s,%s L%s,%s L%s,%s Z' % (_n(cx + 7 * k), _n(cy - 2.5 * k), _n(cx + 14 * k), _n(cy - 7 * k),
                                                   _n(cx + 14 * k), _n(cy + 7 * k), _n(cx + 7 * k), _n(cy + 2.5 * k)),
                 fill=colour, stroke=colour, stroke_width=1.5 * k, stroke_linejoin='round')]


def glyph_buy(cx, cy, s, colour):
    k = s / 62.0
    return [path('M%s,%s H%s L%s,%s H%s Z' % (_n(cx - 11 * k), _n(cy - 5 * k), _n(cx + 11 * k), _n(cx + 9.5 * k),
                                             _n(cy + 12 * k), _n(cx - 9.5 * k)),
                 fill=colour, stroke=colour, stroke_width=2 * k, stroke_linejoin='round'),
            path('M%s,%s V%s A%s,%s 0 0 1 %s,%s V%s' % (_n(cx - 5.5 * k), _n(cy - 3 * k), _n(cy - 8 * k), _n(5.5 * k),
                                                      _n(5.5 * k), _n(cx + 5.5 * k), _n(cy - 8 * k), _n(cy - 3 * k)),
                 fill='none', stroke=colour, stroke_width=2.6 * k, stroke_linecap='round')]


def glyph_lyrics(cx, cy, s, colour):
    k = s / 62.0
    lines = ''.join('M%s,%s H%s ' % (_n(cx - 13 * k), _n(cy + dy * k), _n(cx + (2 if dy < 6 else -4) * k))
                    for dy in (-8, -1, 6))
    return [path(lines, fill='none', stroke=colour, stroke_width=3 * k, stroke_linecap='round'),
            path('M%s,%s V%s L%s,%s' % (_n(cx + 9 * k), _n(cy + 9 * k), _n(cy - 11 * k), _n(cx + 14 * k),
                                       _n(cy - 8 * k)),
                 fill='none', stroke=colour, stroke_width=2.6 * k, stroke_linecap='round', stroke_linejoin='round'),
            circle(cx + 6 * k, cy + 9.5 * k, 3.6 * k, fill=colour)]


ROW_GLYPHS = {'play': glyph_play, 'stop': glyph_stop, 'video': glyph_video, 'buy': glyph_buy, 'lyrics': glyph_lyrics,
              'expand': lambda cx, cy, s, c: glyph_chevron(cx, cy, s, c, False),
              'collapse': lambda cx, cy, s, c: glyph_chevron(cx, cy, s, c, True)}


# The wordmark "vireko" as strokes, x-height 1 unit, drawn from (x, baseline).

def wordmark(x, base, xh, colour, width):
    sw = width
    u = xh
    top = base - u
    parts = []
    cx = x
    parts.append('M%s,%s L%s,%s L%s,%s' % (_n(cx), _n(top), _n(cx + 0.36 * u), _n(base), _n(cx + 0.72 * u), _n(top)))
    cx += 0.72 * u + 0.34 * u
    parts.append('M%s,%s V%s' % (_n(cx), _n(top + 0.02 * u), _n(base)))
    dot = circle(cx, top - 0.3 * u, sw * 0.62, fill=colour)
    cx += 0.34 * u
    parts.append('M%s,%s V%s M%s,%s C%s,%s %s,%s %s,%s' % (
        _n(cx), _n(top), _n(base), _n(cx), _n(top + 0.42 * u), _n(cx + 0.04 * u), _n(top + 0.1 * u), _n(cx + 0.3 * u),
        _n(top - 0.02 * u), _n(cx + 0.56 * u), _n(top + 0.02 * u)))
    cx += 0.56 * u + 0.3 * u
    r = 0.5 * u
    ex = cx + r
    parts.append('M%s,%s H%s A%s,%s 0 1 0 %s,%s' % (
        _n(ex - r + 0.02 * u), _n(base - r), _n(ex + r), _n(r), _n(r), _n(ex + r * 0.78), _n(base - r * 0.28)))
    cx = ex + r + 0.36 * u
    parts.append('M%s,%s V%s M%s,%s L%s,%s L%s,%s' % (
        _n(cx), _n(top - 0.55 * u), _n(base), _n(cx + 0.56 * u), _n(top), _n(cx + 0.03 * u), _n(base - 0.42 * u),
        _n(cx + 0.6 * u), _n(base)))
    cx += 0.6 * u + 0.36 * u
    ocx = cx + r
    end = ocx + r
    return ([path(''.join(parts), fill='none', stroke=colour, stroke_width=sw, stroke_linecap='round',
                  stroke_linejoin='round'),
             dot, circle(ocx, base - r, r, fill='none', stroke=colour, stroke_width=sw)], end)


def wordmark_width(xh, width):
    """The drawn width, strokes included."""
    return wordmark(0, 0, xh, INK, width)[1] + width / 2


# Nine-part skins: each is a whole drawing of (width, height).

SKINS = {}


def skin(name, width, height):
    def register(func):
        SKINS[name] = (width, height, func)
        return func
    return register


def _row(doc, w, h, top, a, b, line_top, line_bottom):
    doc.add(rect(0, 0, w, h, fill=doc.linear([(0, a), (1, b)])),
            rect(0, 0, w, 1, fill=line_top), rect(0, h - 1, w, 1, fill=line_bottom))


@skin('row-normal', 480, 102)
def _row_normal(doc, w, h):
    _row(doc, w, h, 0, '#16181c', '#0e0f12', '#262a30', '#050506')


@skin('row-focused', 480, 102)
def _row_focused(doc, w, h):
    _row(doc, w, h, 0, '#232932', '#181c22', '#3c4450', '#060708')


@skin('row-pressed', 480, 102)
def _row_pressed(doc, w, h):
    _row(doc, w, h, 0, '#2e3540', '#222831', '#5a6572', '#07080a')


def _tab(doc, w, h, a, b, rim, bar, bar_h):
    shape = top_rounded(0, 0, w, h, 10)
    doc.add(path(shape, fill=doc.linear([(0, a), (1, b)])))
    if rim:
        doc.add(path(top_rounded(0.5, 0.5, w - 1, h, 9.5, closed=False), fill='none', stroke=rim, stroke_width=1))
    if bar:
        doc.add(rect(0, h - bar_h, w, bar_h, fill=bar))


@skin('tab-active', 240, 100)
def _tab_active(doc, w, h):
    _tab(doc, w, h, '#2d333c', '#1b1e23', ('#5a6370'), '#dfe4ea', 4)


@skin('tab-inactive', 240, 100)
def _tab_inactive(doc, w, h):
    _tab(doc, w, h, '#111317', '#0b0c0e', None, '#23272d', 1)


@skin('tab-inactive-pressed', 240, 100)
def _tab_inactive_pressed(doc, w, h):
    _tab(doc, w, h, '#1e2228', '#15181c', '#353b44', '#6c747f', 2)


def _button(doc, w, h, r, a, b, outline, sheen=0.16, ring=None, ring_w=2.0, inset=0.5):
    doc.add(rect(inset, inset, w - 2 * inset, h - 2 * inset, r - inset, fill=doc.linear([(0, a), (1, b)]),
                 stroke=outline, stroke_width=1))
    if sheen:
        doc.add(path(top_rounded(1.5, 1.5, w - 3, r - 1.5, r - 1.5, closed=False), fill='none', stroke=INK,
                     stroke_opacity=sheen, stroke_width=1))
    if ring:
        k = ring_w / 2 + 0.5
        doc.add(rect(k, k, w - 2 * k, h - 2 * k, r - k, fill='none', stroke=ring, stroke_width=ring_w))


# Rounded buttons drawn by _button: size, corner radius, gradient top and bottom, outline,
# sheen, focus ring and its width.
BUTTON_SKINS = {
    'record-normal': (454, 120, 15, '#3b424b', '#22262c', '#050607', 0.2, None, 0),
    'record-pressed': (454, 120, 15, '#1c2025', '#2b3037', '#050607', 0.06, '#79828e', 1.5),
    'record-recording': (454, 120, 15, '#c81f36', '#7a0e1e', '#2c0409', 0.28, None, 0),
    'titlebutton-normal': (84, 66, 10, '#363c45', '#24282e', '#5c6470', 0.12, None, 0),
    'titlebutton-pressed-t0': (84, 66, 10, '#2897e6', BLUE, '#86cdf7', 0.2, None, 0),
    'titlebutton-pressed-t1': (84, 66, 10, '#a88e67', BRONZE_DARK, '#dccaa8', 0.2, None, 0),
    # Focused: the normal surface inside a rim of the theme's light that stands out 3:1
    # and more from the normal look all round.
    'titlebutton-focused-t0': (84, 66, 10, '#363c45', '#24282e', '#5c6470', 0.12, CYAN, 3.5),
    'titlebutton-focused-t1': (84, 66, 10, '#363c45', '#24282e', '#5c6470', 0.12, GOLD, 3.5),
    'record-focused-t0': (454, 120, 15, '#3b424b', '#22262c', '#050607', 0.2, CYAN, 4),
    'record-focused-t1': (454, 120, 15, '#3b424b', '#22262c', '#050607', 0.2, GOLD, 4),
    'dialogbutton-normal': (195, 66, 14, '#f5f6f8', '#c6cbd2', '#7b828c', 0.6, None, 0),
    'dialogbutton-pressed-t0': (195, 66, 14, '#9be2fa', '#2ea2d8', '#15709c', 0.5, None, 0),
    'dialogbutton-pressed-t1': (195, 66, 14, '#f0e5d2', '#c2a479', '#7e6646', 0.5, None, 0),
    'dialogbutton-focused': (195, 66, 14, '#f5f6f8', '#c6cbd2', '#7b828c', 0.6, '#2b3138', 3),
    'dialogbutton-focused-t0': (195, 66, 14, '#f5f6f8', '#c6cbd2', '#7b828c', 0.6, BLUE, 3.5),
    'dialogbutton-focused-t1': (195, 66, 14, '#f5f6f8', '#c6cbd2', '#7b828c', 0.6, BRONZE_DARK, 3.5),
}


def _register_buttons():
    for name, (width, height, r, a, b, outline, sheen, ring, ring_w) in BUTTON_SKINS.items():
        def draw(doc, w, h, r=r, a=a, b=b, outline=outline, sheen=sheen, ring=ring, ring_w=ring_w):
            _button(doc, w, h, r, a, b, outline, sheen, ring=ring, ring_w=ring_w)
        SKINS[name] = (width, height, draw)


_register_buttons()


def _dialog_frame(doc, w, h, fill, outline, band_a, band_b, band_line):
    shadow = doc.blur(3)
    doc.add(rect(6, 7, w - 12, h - 11, 20, fill='#000000', fill_opacity=0.7, filter=shadow))
    panel = rect(5, 4, w - 10, h - 10, 18)
    clip = doc.clip(panel)
    doc.add(rect(5, 4, w - 10, h - 10, 18, fill=fill))
    doc.add(group([rect(0, 0, w, 64, fill=doc.linear([(0, band_a), (1, band_b)])),
                   rect(0, 63, w, 1, fill=band_line)], clip_path=clip))
    doc.add(rect(5.5, 4.5, w - 11, h - 11, 17.5, fill='none', stroke=outline, stroke_width=1))


@skin('dialogframe-t0', 450, 370)
def _frame_t0(doc, w, h):
    _dialog_frame(doc, w, h, '#363636', '#5e5e5e', '#0c82d4', '#005a9c', '#003f70')


@skin('dialogframe-t1', 450, 370)
def _frame_t1(doc, w, h):
    _dialog_frame(doc, w, h, '#ffffff', '#acacac', '#f4ecdf', '#dac8a7', '#b59d77')


def _selector(doc, w, h, a, b, outline, chevron):
    doc.add(rect(1, 1, w - 2, h - 2, 24, fill=doc.linear([(0, a), (1, b)]), stroke=outline, stroke_width=1.5))
    cx, cy = w - 15, h / 2
    doc.add(path('M%s,%s L%s,%s L%s,%s' % (_n(cx - 3.5), _n(cy - 7), _n(cx + 3.5), _n(cy), _n(cx - 3.5), _n(cy + 7)),
                 fill='none', stroke=chevron, stroke_width=2.6, stroke_linecap='round', stroke_linejoin='round'))


@skin('selector-normal', 452, 62)
def _selector_normal(doc, w, h):
    _selector(doc, w, h, '#1c2026', '#131619', '#4b535e', '#8d96a1')


@skin('selector-pressed', 452, 62)
def _selector_pressed(doc, w, h):
    _selector(doc, w, h, '#2e353e', '#232830', '#929ca8', INK)


def _selector_focused(doc, w, h, rim):
    _selector(doc, w, h, '#1c2026', '#131619', '#4b535e', rim)
    doc.add(rect(2.25, 2.25, w - 4.5, h - 4.5, 22.5, fill='none', stroke=rim, stroke_width=3.5))


@skin('selector-focused-t0', 452, 62)
def _selector_focused_t0(doc, w, h):
    _selector_focused(doc, w, h, CYAN)


@skin('selector-focused-t1', 452, 62)
def _selector_focused_t1(doc, w, h):
    _selector_focused(doc, w, h, GOLD)


def _menu_frame(doc, w, h, fill, rim, rim_w, outline, shadow_dy):
    if shadow_dy:
        doc.add(rect(2, 2 + shadow_dy, w - 4, h - 4 - shadow_dy, 12, fill='#000000', fill_opacity=0.55,
                     filter=doc.blur(2)))
    body_h = h - shadow_dy
    doc.add(rect(0.5, 0.5, w - 1, body_h - 1, 12, fill=rim if rim else fill, stroke=outline, stroke_width=1))
    if rim:
        doc.add(rect(rim_w, rim_w, w - 2 * rim_w, body_h - 2 * rim_w, 12 - rim_w, fill=fill))


@skin('menuframe-t0', 200, 200)
def _menu_t0(doc, w, h):
    _menu_frame(doc, w, h, '#292929', None, 0, '#4d4d4d', 0)


# The rim is thin: the menus' separators run from one pixel inside the frame's edge.
@skin('menuframe-t1', 200, 204)
def _menu_t1(doc, w, h):
    _menu_frame(doc, w, h, '#292929', '#efe6d6', 1.5, '#b8a685', 4)


@skin('menuframe-qvga', 200, 202)
def _menu_qvga(doc, w, h):
    doc.add(rect(0, 2, w - 2, h - 2, 6, fill='#000000', fill_opacity=0.3))
    doc.add(rect(2.5, 0.5, w - 3, h - 3, 5, fill='#ffffff', stroke='#9a9a9a', stroke_width=1))


def render_skin(name, part, width, height):
    sw, sh, func = SKINS[name]
    doc = Doc()
    func(doc, sw, sh)
    x = {'tl': 0, 'l': 0, 'bl': 0, 'tr': sw - width, 'r': sw - width, 'br': sw - width}.get(part, (sw - width) / 2)
    y = {'tl': 0, 't': 0, 'tr': 0, 'bl': sh - height, 'b': sh - height, 'br': sh - height}.get(part, (sh - height) / 2)
    if x < 0 or y < 0 or x + width > sw or y + height > sh:
        raise ValueError('part %s of %s (%dx%d) lies outside the drawing' % (part, name, width, height))
    return doc.svg(width, height, (x, y, width, height))


# Families of single pictures. Each takes (args, width, height) and returns the SVG.

FAMILIES = {}


def family(name):
    def register(func):
        FAMILIES[name] = func
        return func
    return register


@family('skin')
def _skin(args, w, h):
    return render_skin(args[0], args[1], w, h)


@family('neutral')
def _neutral(args, w, h, opaque=False):
    doc = Doc()
    if opaque:
        doc.add(rect(0, 0, w, h, fill='#26292e'), rect(0.5, 0.5, w - 1, h - 1, fill='none', stroke='#3a3f46'))
    else:
        doc.add(rect(0.5, 0.5, w - 1, h - 1, min(w, h) / 6, fill='#26292e', stroke='#3a3f46'))
    doc.add(circle(w / 2, h / 2, min(w, h) / 10, fill='#4a5059'))
    return doc.svg(w, h)


@family('thumb')
def _thumb(args, w, h):
    doc = Doc()
    colour = '#e6ebf0'
    x0, x1 = w / 2 - 3.5, w / 2 + 3.5
    if args[0] == 'top':
        doc.add(path('M%s,%s V%s A3.5,3.5 0 0 1 %s,%s V%s Z' % (_n(x0), h, 4.5, _n(x1), 4.5, h), fill=colour,
                     fill_opacity=0.6))
    elif args[0] == 'bottom':
        doc.add(path('M%s,0 V%s A3.5,3.5 0 0 0 %s,%s V0 Z' % (_n(x0), h - 4.5, _n(x1), h - 4.5), fill=colour,
                     fill_opacity=0.6))
    else:
        doc.add(rect(x0, 0, 7, h, fill=colour, fill_opacity=0.6))
    return doc.svg(w, h)


def _bar(doc, w, h, part, fill, outline=None):
    r = h / 2
    if part == 'begin':
        shape = rect(0.5, 0.5, w * 3, h - 1, r - 0.5)
    elif part == 'end':
        shape = rect(-w * 2 - 0.5, 0.5, w * 3, h - 1, r - 0.5)
    else:
        shape = rect(-w, 0.5, w * 3, h - 1)
    doc.add(shape.replace('/>', attrs(fill=fill, stroke=outline, stroke_width=1 if outline else None) + '/>'))


@family('track')
def _track(args, w, h):
    doc = Doc()
    tint = {'t0': ('#0f2434', '#173a54'), 't1': ('#231d14', '#3b3022')}[args[1]]
    _bar(doc, w, h, args[0], doc.linear([(0, tint[0]), (1, tint[1])]), '#000000')
    return doc.svg(w, h)


@family('fill')
def _fill(args, w, h):
    doc = Doc()
    _bar(doc, w, h, args[0], doc.linear([(0, '#ffffff'), (0.55, '#d7dce2'), (1, '#a9b1bb')]))
    return doc.svg(w, h)


SYMBOL_COLOURS = {'question': ('#2b98e4', '#0a5fa0'), 'info': ('#6b7f96', '#43546a'), 'download': ('#2f9e6f', '#17684a')}


@family('symbol')
def _symbol(args, w, h):
    doc = Doc()
    kind = args[0]
    s = min(w, h)
    cx, cy = w / 2, h / 2
    k = s / 64.0
    if kind == 'message':
        # A speech bubble in a 128 box: rounded body from (14, 14) to (114, 90), tail down at the left.
        k = s / 128.0
        pts = (30, 14, 98, 16, 16, 114, 30, 74, 16, 16, 98, 90, 58, 40, 112, 42, 90, 30, 16, 16, 14, 74, 30, 16, 16,
               30, 14)
        body = ('M%s,%s H%s A%s,%s 0 0 1 %s,%s V%s A%s,%s 0 0 1 %s,%s H%s L%s,%s L%s,%s H%s A%s,%s 0 0 1 %s,%s V%s '
                'A%s,%s 0 0 1 %s,%s Z') % tuple(_n(v * k) for v in pts)
        doc.add(path(body, fill='#000000', fill_opacity=0.5, filter=doc.blur(3 * k),
                     transform='translate(0,%s)' % _n(4 * k)))
        doc.add(path(body, fill=doc.linear([(0, '#f1f3f5'), (1, '#b9c0c8')]), stroke='#8c949e', stroke_width=1.5 * k))
        doc.add(rect(58 * k, 24 * k, 12 * k, 34 * k, 6 * k, fill=G[5]), circle(64 * k, 72 * k, 6.5 * k, fill=G[5]))
        return doc.svg(w, h)
    if kind == 'warning':
        doc.add(circle(cx, cy, 29 * k, fill=doc.linear([(0, '#2c3037'), (1, '#1b1e23')]), stroke='#f0a830',
                       stroke_width=3.5 * k))
        doc.add(rect(cx - 4 * k, cy - 17 * k, 8 * k, 22 * k, 4 * k, fill='#f0a830'),
                circle(cx, cy + 13 * k, 4.6 * k, fill='#f0a830'))
        return doc.svg(w, h)
    a, b = SYMBOL_COLOURS[kind]
    doc.add(circle(cx, cy, 29 * k, fill=doc.linear([(0, a), (1, b)]), stroke=INK, stroke_opacity=0.35,
                   stroke_width=1.5 * k))
    if kind == 'question':
        doc.add(path('M%s,%s A%s,%s 0 1 1 %s,%s C%s,%s %s,%s %s,%s V%s' % tuple(_n(v) for v in (
            cx - 8.5 * k, cy - 7 * k, 8.5 * k, 8.5 * k, cx + 5 * k, cy - 0.5 * k, cx + 2 * k, cy + 2 * k, cx, cy + 3 * k,
            cx, cy + 6 * k, cy + 8 * k)), fill='none', stroke=INK, stroke_width=5.5 * k, stroke_linecap='round'),
            circle(cx, cy + 17 * k, 3.6 * k, fill=INK))
    elif kind == 'info':
        doc.add(circle(cx, cy - 14 * k, 4 * k, fill=INK), rect(cx - 3.5 * k, cy - 6 * k, 7 * k, 24 * k, 3.5 * k, fill=INK))
    else:
        doc.add(path('M%s,%s V%s M%s,%s L%s,%s L%s,%s M%s,%s H%s' % tuple(_n(v) for v in (
            cx, cy - 17 * k, cy + 5 * k, cx - 9 * k, cy - 4 * k, cx, cy + 5 * k, cx + 9 * k, cy - 4 * k, cx - 14 * k,
            cy + 15 * k, cx + 14 * k)), fill='none', stroke=INK, stroke_width=5 * k, stroke_linecap='round',
            stroke_linejoin='round'))
    return doc.svg(w, h)


@family('anim-message')
def _anim_message(args, w, h):
    doc = Doc()
    k = int(args[0])
    cx, cy = w / 2, h / 2
    dots = 12
    head = k / 17.0 * dots
    for i in range(dots):
        behind = (head - i) % dots
        strength = max(0.0, 1.0 - behind / (dots * 0.75))
        a = 2 * math.pi * i / dots - math.pi / 2
        doc.add(circle(cx + 42 * math.cos(a), cy + 42 * math.sin(a), 5 + 3.5 * strength, fill=INK,
                       fill_opacity=round(0.14 + 0.86 * strength ** 1.6, 3)))
    return doc.svg(w, h)


@family('anim-search')
def _anim_search(args, w, h):
    doc = Doc()
    phase = int(args[0]) / 18.0
    cx, cy = w / 2, h / 2
    for i in range(3):
        t = (phase + i / 3.0) % 1.0
        r = 44 + 88 * t
        doc.add(circle(cx, cy, r, fill='none', stroke=INK, stroke_width=3.5 - 1.5 * t,
                       stroke_opacity=round(0.75 * (1 - t) ** 1.4, 3)))
    glow = doc.radial([(0, (INK, 0.22)), (1, (INK, 0))])
    doc.add(circle(cx, cy, 60, fill=glow))
    # The rings repeat three times a cycle; the arc around the disc goes round once, so every
    # frame of the cycle differs.
    angle = 360 * phase - 90
    doc.add(path(arc(cx, cy, 45, angle - 50, angle + 50), fill='none', stroke=INK, stroke_width=3,
                 stroke_linecap='round', stroke_opacity=0.85))
    doc.add(circle(cx, cy, 38, fill=doc.linear([(0, '#f4f6f8'), (1, '#b4bcc6')])))
    doc.add(*glyph_note(cx - 26, cy - 27, 52, G[4]))
    return doc.svg(w, h)


@family('anim-busy')
def _anim_busy(args, w, h):
    doc = Doc()
    k = int(args[0]) / 9.0
    bars = 5
    bw, gap = 6, 3
    x0 = (w - bars * bw - (bars - 1) * gap) / 2
    for j in range(bars):
        level = 0.5 + 0.5 * math.sin(2 * math.pi * (k * 0.9 + j * 0.21))
        bh = 10 + 26 * level
        doc.add(rect(x0 + j * (bw + gap), (h - bh) / 2, bw, bh, 3, fill=INK, fill_opacity=0.9))
    return doc.svg(w, h)


@family('header')
def _header(args, w, h):
    doc = Doc()
    doc.add(rect(0, 0, w, h, fill=doc.linear([(0, '#262b33'), (1, '#111317')])),
            rect(0, 0, w, 1, fill=INK, fill_opacity=0.07), rect(0, h - 1, w, 1, fill='#3a414b'))
    return doc.svg(w, h)


@family('softkey')
def _softkey(args, w, h):
    doc = Doc()
    doc.add(rect(0, 0, w, h, fill=doc.linear([(0, '#1d2026'), (1, '#0c0d0f')])), rect(0, 0, w, 1, fill='#3b414a'))
    return doc.svg(w, h)


@family('rule')
def _rule(args, w, h):
    doc = Doc()
    doc.add(rect(0, 0, w, h, fill=INK, fill_opacity=0.17))
    return doc.svg(w, h)


@family('backdrop')
def _backdrop(args, w, h):
    doc = Doc()
    doc.add(rect(0, 0, w, h, fill=doc.radial([(0, ('#000000', 0.5)), (1, ('#000000', 0.82))], cx=0.5, cy=0.45, r=0.75)))
    return doc.svg(w, h)


@family('side')
def _side(args, w, h):
    doc = Doc()
    # Few and wide, so that the bars stay even when the picture is squeezed to half its width.
    bars = 30
    pitch = w / bars
    fade = doc.linear([(0, (INK, 0)), (0.25, (INK, 0.45)), (0.5, (INK, 0.6)), (0.75, (INK, 0.45)), (1, (INK, 0))],
                      x1=0, y1=0, x2=1, y2=0)
    items = []
    for i in range(bars):
        t = (i + 0.5) / bars
        level = 0.25 + 0.75 * abs(math.sin(7.3 * t + 1.1) * math.sin(2.9 * t + 0.4)) * math.sin(math.pi * t)
        bh = max(3.0, (h - 4) * level)
        items.append(rect(i * pitch + pitch * 0.2, (h - bh) / 2, pitch * 0.6, bh, pitch * 0.3))
    doc.add(group(items, fill=fade))
    return doc.svg(w, h)


@family('tabicon')
def _tabicon(args, w, h):
    doc = Doc()
    colour = {'sel-t0': CYAN, 'sel-t1': GOLD, 'unsel': '#6b717a', 'unsel-pressed': '#c4c9cf'}[args[1]]
    draw = glyph_mic if args[0] == 'sing' else glyph_listen
    doc.add(*draw(0, 0, min(w, h), colour))
    return doc.svg(w, h)


@family('recicon')
def _recicon(args, w, h):
    doc = Doc()
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 6
    doc.add(circle(cx, cy + 2, r, fill='#000000', fill_opacity=0.45, filter=doc.blur(2.5)))
    doc.add(circle(cx, cy, r, fill=doc.linear([(0, '#f4505d'), (1, '#a3142a')]), stroke=INK, stroke_opacity=0.3,
                   stroke_width=1.5))
    doc.add(path(arc(cx, cy, r - 5, 200, 340), fill='none', stroke=INK, stroke_opacity=0.28, stroke_width=2.5,
                 stroke_linecap='round'))
    s = r * 1.35
    if args[0] == 'sing':
        doc.add(*glyph_mic(cx - s / 2, cy - s / 2, s, INK))
    elif args[0] == 'grab':
        doc.add(*glyph_listen(cx - s / 2, cy - s / 2, s, INK))
    else:
        doc.add(circle(cx, cy, r * 0.32, fill=INK))
    return doc.svg(w, h)


ICON_STYLES = {
    # ring colour, ring opacity, disc fill (a, b) or None, glyph colour, glyph opacity
    'normal': (INK, 0.6, None, INK, 1.0),
    'normal-t1': ('#c2a77b', 0.95, None, INK, 1.0),
    'pressed-t0': ('#8fd2ff', 1.0, ('#1f95e6', '#005ea3'), INK, 1.0),
    'pressed-t1': ('#e2d1b0', 1.0, ('#a98f68', '#6a5940'), INK, 1.0),
    'disabled': (INK, 0.18, None, INK, 0.28),
    'disabled-t1': ('#c2a77b', 0.22, None, INK, 0.28),
}


@family('icon')
def _icon(args, w, h):
    doc = Doc()
    ring, ring_o, disc, colour, opacity = ICON_STYLES[args[1]]
    s = min(w, h)
    cx, cy, r = w / 2, h / 2, s / 2 - 4
    if disc:
        doc.add(circle(cx, cy, r, fill=doc.linear([(0, disc[0]), (1, disc[1])])))
    doc.add(circle(cx, cy, r, fill='none', stroke=ring, stroke_opacity=ring_o, stroke_width=2.5))
    doc.add(group(ROW_GLYPHS[args[0]](cx, cy, s, colour), opacity=opacity))
    return doc.svg(w, h)


@family('helpicon')
def _helpicon(args, w, h):
    doc = Doc()
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 2
    doc.add(circle(cx, cy, r, fill=doc.linear([(0, '#2a3038'), (1, '#15181c')]), stroke=INK, stroke_opacity=0.45,
                   stroke_width=1.5))
    s = r * 1.5
    draw = glyph_mic if args[0] == 'sing' else glyph_listen
    doc.add(*draw(cx - s / 2, cy - s / 2, s, INK))
    return doc.svg(w, h)


@family('picture')
def _picture(args, w, h):
    doc = Doc()
    accent = CYAN if args[1] == 't0' else GOLD
    doc.add(rect(0.5, 0.5, w - 1, h - 1, 8, fill=doc.linear([(0, '#20242b'), (1, '#111317')]), stroke=accent,
                 stroke_opacity=0.45, stroke_width=1))
    cx, cy = w / 2, h / 2
    if args[0] == 'album':
        r = min(w, h) * 0.4
        doc.add(circle(cx, cy, r, fill='#08090a'))
        for i in range(1, 6):
            doc.add(circle(cx, cy, r * (0.45 + 0.1 * i), fill='none', stroke=INK, stroke_opacity=0.07, stroke_width=1))
        doc.add(path(arc(cx, cy, r * 0.86, 200, 250), fill='none', stroke=INK, stroke_opacity=0.25, stroke_width=2,
                     stroke_linecap='round'))
        doc.add(circle(cx, cy, r * 0.34, fill=accent), circle(cx, cy, r * 0.07, fill='#08090a'))
    else:
        colour = '#59616c'
        doc.add(group([circle(cx, h * 0.38, w * 0.17, fill=colour),
                       path('M%s,%s C%s,%s %s,%s %s,%s Z' % tuple(_n(v) for v in (
                           w * 0.16, h * 0.86, w * 0.18, h * 0.58, w * 0.82, h * 0.58, w * 0.84, h * 0.86)), fill=colour)],
                      clip_path=doc.clip(rect(1, 1, w - 2, h - 2, 7))))
        doc.add(rect(w * 0.14, h * 0.86, w * 0.72, 2, 1, fill=accent, fill_opacity=0.7))
    return doc.svg(w, h)


@family('button')
def _button_family(args, w, h):
    doc = Doc()
    style = {
        'flat-normal': ('#30363e', '#22262c', '#505863', None),
        'flat-focused-t0': ('#30363e', '#22262c', '#505863', CYAN),
        'flat-focused-t1': ('#30363e', '#22262c', '#505863', GOLD),
        'flat-pressed-t0': ('#2897e6', BLUE, '#7cc6f5', None),
        'flat-pressed-t1': ('#c8aa7a', '#8c7050', '#5c4830', None),
        'update-normal': ('#f4f6f8', '#cbd0d6', '#868d96', None),
        # The light button's rim is dark: deep blue or dark bronze.
        'update-focused-t0': ('#f4f6f8', '#cbd0d6', '#868d96', BLUE),
        'update-focused-t1': ('#f4f6f8', '#cbd0d6', '#868d96', BRONZE_DARK),
        'update-pressed-t0': ('#a0e3fa', '#36aadf', '#16709c', None),
    }[args[0]]
    a, b, outline, ring = style
    _button(doc, w, h, 10, a, b, outline, 0.35 if a.startswith('#f') or a.startswith('#a') else 0.12, ring=ring,
            ring_w=3.5)
    return doc.svg(w, h)


@family('back')
def _back(args, w, h):
    doc = Doc()
    style = {
        'normal-t0': (INK, 0.45, None),
        'pressed-t0': ('#8fd2ff', 1.0, ('#1f95e6', BLUE)),
        'normal-t1': ('#c2a77b', 0.8, None),
        'focused-t0': (CYAN, 1.0, ('#0f2a40', '#0a1c2c')),
        'focused-t1': (GOLD, 1.0, ('#3a3126', '#231d15')),
        'pressed-t1': ('#e2d1b0', 1.0, ('#a98f68', BRONZE_DARK)),
    }[args[0]]
    ring, ring_o, disc = style
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 5
    if disc:
        doc.add(circle(cx, cy, r, fill=doc.linear([(0, disc[0]), (1, disc[1])])))
    if args[0].startswith('focused'):
        # A broad ring of the theme's light just outside the normal one, so that it stands
        # out 3:1 from the dark bar and from the normal ring alike.
        doc.add(circle(cx, cy, r + 1.75, fill='none', stroke=ring, stroke_width=5))
    else:
        doc.add(circle(cx, cy, r, fill='none', stroke=ring, stroke_opacity=ring_o, stroke_width=2))
    doc.add(path('M%s,%s L%s,%s L%s,%s M%s,%s H%s' % tuple(_n(v) for v in (
        cx + 1, cy - 11, cx - 10, cy, cx + 1, cy + 11, cx - 9, cy, cx + 12)), fill='none', stroke=INK, stroke_width=4,
        stroke_linecap='round', stroke_linejoin='round'))
    return doc.svg(w, h)


@family('rowfill')
def _rowfill(args, w, h):
    doc = Doc()
    a, b, line = {
        'normal': ((INK, 0.045), (INK, 0.0), None),
        # A focused row: a tint, and a bright line along its top and its bottom that stands
        # out 3:1 and more from the row beside it, while the grey texts on the tint still read.
        'focused-t0': ('#132c44', '#0d2034', CYAN),
        'pressed-t0': ('#1b87d4', '#005c9f', None),
        'focused-t1': ('#2b241a', '#201a12', GOLD),
        'pressed-t1': ('#9c8562', '#6a593f', None),
    }[args[0]]
    doc.add(rect(0, 0, w, h, fill=doc.linear([(0, a), (1, b)])))
    if line:
        doc.add(rect(0, 0, w, 3, fill=line), rect(0, h - 3, w, 3, fill=line))
    return doc.svg(w, h)


@family('tick')
def _tick(args, w, h):
    doc = Doc()
    k = min(w, h) / 24.0
    doc.add(path('M%s,%s L%s,%s L%s,%s' % tuple(_n(v) for v in (4.5 * k, 12.5 * k, 9.8 * k, 17.8 * k, 19.5 * k, 6.5 * k)),
                 fill='none', stroke=INK, stroke_width=3.4 * k, stroke_linecap='round', stroke_linejoin='round'))
    return doc.svg(w, h)


@family('logo')
def _logo(args, w, h):
    doc = Doc()
    mark_r = 30.0
    gap = 18.0
    stroke = 6.5
    xh = min(38.0, (w - 16 - 2 * mark_r - gap) / (wordmark_width(100.0, stroke * 100 / 38) / 100))
    total = 2 * mark_r + gap + wordmark_width(xh, stroke)
    x0 = (w - total) / 2
    cy = h / 2 + 4
    mx = x0 + mark_r
    doc.add(circle(mx, cy, mark_r, fill=doc.linear([(0, CYAN), (1, BLUE)])))
    for i, level in enumerate((0.35, 0.7, 1.0, 0.6, 0.3)):
        bh = 2 * mark_r * 0.62 * level
        doc.add(rect(mx - 17 + i * 7.5, cy - bh / 2, 4.5, bh, 2.25, fill=INK))
    # A dark rim under the white letters, so that the word reads on the about page's light
    # panel as well as on the help page's black one.
    rim, _ = wordmark(x0 + 2 * mark_r + gap + stroke / 2, cy + xh / 2, xh, '#20262e', stroke + 3)
    items, _ = wordmark(x0 + 2 * mark_r + gap + stroke / 2, cy + xh / 2, xh, INK, stroke)
    doc.add(*rim)
    doc.add(*items)
    return doc.svg(w, h)


@family('wordmark')
def _wordmark(args, w, h):
    doc = Doc()
    xh = h * 0.42
    mark_r = h * 0.3
    gap = h * 0.22
    stroke = 2.2
    total = 2 * mark_r + gap + wordmark_width(xh, stroke)
    x0 = (w - total) / 2
    cy = h / 2 + 1
    doc.add(circle(x0 + mark_r, cy, mark_r, fill=INK, fill_opacity=0.75))
    for i, level in enumerate((0.45, 1.0, 0.45)):
        bh = 2 * mark_r * 0.6 * level
        doc.add(rect(x0 + mark_r - 3.2 + i * 2.6, cy - bh / 2, 1.4, bh, 0.7, fill='#101215'))
    items, _ = wordmark(x0 + 2 * mark_r + gap + stroke / 2, cy + xh / 2, xh, INK, stroke)
    doc.add(group(items, opacity=0.75))
    return doc.svg(w, h)


@family('badge')
def _badge(args, w, h):
    doc = Doc()
    doc.add(rect(0.75, 0.75, w - 1.5, h - 1.5, h / 4, fill='none', stroke=INK, stroke_opacity=0.45, stroke_width=1.5))
    cy = h / 2
    r = h * 0.28
    cx = h * 0.55
    doc.add(circle(cx, cy, r, fill='none', stroke=INK, stroke_opacity=0.6, stroke_width=1.5),
            path('M%s,%s L%s,%s L%s,%s' % tuple(_n(v) for v in (
                cx - r * 0.45, cy, cx - r * 0.1, cy + r * 0.38, cx + r * 0.5, cy - r * 0.35)),
                 fill='none', stroke=INK, stroke_opacity=0.6, stroke_width=1.4, stroke_linecap='round'))
    x = cx + r + h * 0.3
    lines = 3 if h >= 28 else 2
    for i in range(lines):
        ly = h * (0.3 + 0.4 * i / (lines - 1))
        doc.add(rect(x, ly - 1, (w - x - h * 0.35) * (1 - 0.25 * i), 2, 1, fill=INK, fill_opacity=0.45))
    return doc.svg(w, h)


@family('menu')
def _menu(args, w, h):
    doc = Doc()
    kind = args[0]
    if kind == 'rowfill':
        doc.add(rect(0, 0, w, h, fill=BLUE if args[1] == 't0' else BRONZE_DARK))
    elif kind == 'pressedrow':
        theme, part = args[1], args[2]
        a, b = (('#004a82', '#1a8ee0') if theme in ('t0', 'qvga') else ('#4a3e2d', '#8e7858'))
        full = 100
        x = {'l': 0, 'c': full / 2, 'r': full - w}[part]
        doc.add(rect(0, 0, full, h, w - 1 if part != 'c' else 0, fill=doc.linear([(0, a), (1, b)])))
        return doc.svg(w, h, (x, 0, w, h))
    elif kind == 'arrow':
        colour = '#9a9a9a' if args[1] == 'normal' else INK
        doc.add(path('M%s,%s L%s,%s L%s,%s Z' % tuple(_n(v) for v in (
            w * 0.2, h * 0.24, w * 0.85, h * 0.5, w * 0.2, h * 0.76)), fill=colour))
    elif kind == 'mark':
        doc.add(circle(w / 2, h / 2, w * 0.31, fill='#9a9a9a' if args[1] == 'normal' else INK))
    elif kind == 'titlebar':
        full = 100
        x = {'l': 0, 'c': full / 2, 'r': full - w}[args[1]]
        r = 10 if h > 40 else 5
        doc.add(path(top_rounded(0, 0, full, h, r), fill=doc.linear([(0, '#e0e0e0'), (1, '#b3b3b3')])),
                rect(0, h - 1, full, 1, fill='#8a8a8a'))
        return doc.svg(w, h, (x, 0, w, h))
    elif kind == 'page':
        direction, state = args[1], args[2]
        k = w / 62.0
        key, glyph, op = {'normal': (('#d4d7db', '#a4a9af'), '#2a2e33', 1.0),
                          'pressed': (('#1d8ee0', BLUE), INK, 1.0),
                          'disabled': (('#d4d7db', '#a4a9af'), '#2a2e33', 0.35)}[state]
        body = [rect(4 * k, 4 * k, w - 8 * k, h - 8 * k, 10 * k, fill=doc.linear([(0, key[0]), (1, key[1])]))]
        cx, cy = w / 2, h / 2
        d = -1 if direction == 'up' else 1
        body.append(path('M%s,%s L%s,%s L%s,%s Z' % tuple(_n(v) for v in (
            cx - 13 * k, cy - 6 * k * d, cx + 13 * k, cy - 6 * k * d, cx, cy + 9 * k * d)), fill=glyph))
        doc.add(group(body, opacity=op))
    elif kind == 'titlebutton':
        state, part = args[1], args[2]
        full = 100
        x = {'l': 0, 'c': full / 2, 'r': full - w}[part]
        r = w - 2 if part != 'c' else 12
        if state == 'normal':
            doc.add(rect(0.5, 0.5, full - 1, h - 1, r, fill=doc.linear([(0, '#60656c'), (1, '#3a3e44')]),
                         stroke='#2a2d31', stroke_width=1))
        elif state == 'focused':
            doc.add(rect(1, 1, full - 2, h - 2, r, fill=doc.linear([(0, '#3c4148'), (1, '#24282d')]), stroke='#2a9df0',
                         stroke_width=2))
        else:
            doc.add(rect(0.5, 0.5, full - 1, h - 1, r, fill=BLUE, stroke='#004c86', stroke_width=1))
        return doc.svg(w, h, (x, 0, w, h))
    return doc.svg(w, h)


@family('focus')
def _focus(args, w, h):
    doc = Doc()
    hires = args[0] == 'hires'
    t = 3 if hires else 2
    c = 8 if hires else 4
    full = 64
    doc.add(rect(t / 2, t / 2, full - t, full - t, c - t / 2, fill='none', stroke='#6fd0ff', stroke_width=t))
    part = args[1]
    if part == 'v':
        return doc.svg(w, h, (0, full / 2 - h / 2, w, h))
    if part == 'h':
        return doc.svg(w, h, (full / 2 - w / 2, 0, w, h))
    x = 0 if part in ('tl', 'bl') else full - w
    y = 0 if part in ('tl', 'tr') else full - h
    return doc.svg(w, h, (x, y, w, h))


def render(art, width, height, opaque=False):
    """The SVG text of one picture."""
    name, *args = art.split(':')
    if name not in FAMILIES:
        raise ValueError('no recipe "%s"' % name)
    if name == 'neutral':
        return _neutral(args, width, height, opaque)
    return FAMILIES[name](args, width, height)
