"""Renders the program's pictures from images.csv and writes a resource manifest for them.

    build_images.py --table images.csv --out DIR --manifest FILE [--cache DIR] [--jobs N]

Every row becomes DIR/<type>-<id>.png: the row's recipe (artwork.py) gives an SVG, which
rsvg-convert renders; the picture is then checked against the row (its size; no transparent
pixel when the row is opaque) and written again as 8-bit RGB (opaque rows) or RGBA. Rendered
pictures are kept in the cache under the hash of their SVG and form, so a build renders only
what changed. The manifest lists "rcdata <id> = <file>" and "iimage <id> = <file>" lines for
vireko-rc; it is written last, so a failed run leaves no manifest behind.
"""

import argparse
import concurrent.futures
import csv
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artwork  # noqa: E402
import pngcodec  # noqa: E402

# Part of every cache key: a change to how pictures are finished renders everything again.
FORM_VERSION = '1'


def read_table(path):
    with open(path, newline='', encoding='utf-8') as f:
        rows = list(csv.DictReader(f))
    seen = set()
    for row in rows:
        key = (row['type'], int(row['id']))
        if key in seen:
            raise SystemExit('%s: %s %s appears twice' % (path, *key))
        seen.add(key)
        if row['type'] not in ('RCDATA', 'IIMAGE') or row['alpha'] not in ('opaque', 'alpha'):
            raise SystemExit('%s: bad row %s %s' % (path, *key))
    return rows


def finish(svg, width, height, opaque, rsvg):
    """Renders one SVG; returns the PNG bytes or raises with the reason."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, 'in.svg'), os.path.join(tmp, 'out.png')
        with open(src, 'w', encoding='utf-8') as f:
            f.write(svg)
        subprocess.run([rsvg, '--format=png', '--output', dst, src], check=True)
        with open(dst, 'rb') as f:
            data = f.read()
    w, h, rgba = pngcodec.decode(data)
    if (w, h) != (width, height):
        raise ValueError('rendered at %dx%d instead of %dx%d' % (w, h, width, height))
    if opaque and pngcodec.has_transparency(rgba):
        raise ValueError('an opaque picture has transparent pixels')
    return pngcodec.encode(w, h, rgba, not opaque)


def render_job(job):
    name, svg, width, height, opaque, cached, rsvg = job
    try:
        data = finish(svg, width, height, opaque, rsvg)
    except Exception as e:  # reported with the row's name
        return name, str(e)
    tmp = cached + '.tmp%d' % os.getpid()
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, cached)
    return name, None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--table', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--manifest', required=True)
    ap.add_argument('--cache')
    ap.add_argument('--jobs', type=int, default=min(8, os.cpu_count() or 1))
    ap.add_argument('--rsvg', default=shutil.which('rsvg-convert') or 'rsvg-convert')
    ap.add_argument('--keep-svg', action='store_true', help='also write the SVG of every picture into --out')
    opts = ap.parse_args()

    rows = read_table(opts.table)
    cache = opts.cache or os.path.join(opts.out, '.cache')
    os.makedirs(cache, exist_ok=True)
    os.makedirs(opts.out, exist_ok=True)

    plan, jobs = [], []
    for row in rows:
        width, height = int(row['width']), int(row['height'])
        opaque = row['alpha'] == 'opaque'
        name = '%s-%s' % (row['type'].lower(), row['id'])
        try:
            svg = artwork.render(row['art'], width, height, opaque)
        except Exception as e:
            raise SystemExit('%s (%s): %s' % (name, row['art'], e))
        key = hashlib.sha256(('%s|%s|%s' % (FORM_VERSION, 'opaque' if opaque else 'alpha', svg)).encode()).hexdigest()
        cached = os.path.join(cache, key + '.png')
        plan.append((row, name, cached, svg))
        if not os.path.exists(cached):
            jobs.append((name, svg, width, height, opaque, cached, opts.rsvg))

    failures = []
    if jobs:
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
            for name, error in pool.map(render_job, jobs):
                if error:
                    failures.append('%s: %s' % (name, error))
    if failures:
        raise SystemExit('pictures that failed:\n  ' + '\n  '.join(failures))

    lines = ['# Written by build_images.py from images.csv; do not edit.']
    for row, name, cached, svg in plan:
        target = os.path.join(opts.out, name + '.png')
        with open(cached, 'rb') as f:
            data = f.read()
        if not os.path.exists(target) or open(target, 'rb').read() != data:
            with open(target + '.tmp', 'wb') as f:
                f.write(data)
            os.replace(target + '.tmp', target)
        if opts.keep_svg:
            with open(os.path.join(opts.out, name + '.svg'), 'w', encoding='utf-8') as f:
                f.write(svg)
        lines.append('%s %s = %s' % (row['type'].lower(), row['id'], os.path.abspath(target)))
    tmp = opts.manifest + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    os.replace(tmp, opts.manifest)
    print('%d pictures, %d rendered' % (len(plan), len(jobs)))


if __name__ == '__main__':
    main()
