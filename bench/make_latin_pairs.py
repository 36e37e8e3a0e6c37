#!/usr/bin/python3
"""Makes revision pairs of real Latin CFF fonts from Debian's fonts-texgyre and
fonts-linuxlibertine with fontTools, as a maker's next release would change them.

Usage: make_latin_pairs.py OUTDIR

For each source font, OUTDIR/<stem>.old.otf is the font with only the tables the updater
accepts and Macintosh name records first, and OUTDIR/<stem>.new.otf its revision: about 8 % of
the glyphs redrawn (several coordinates moved, some outlines one segment longer), their
advance widths changed for half of them, four glyphs added (charset, CharStrings, hmtx, cmap,
maxp grow), fontRevision + 0.010 and a new version string. Seeded: the same pairs every run.
Skipped when OUTDIR/stamp holds this script's hash.
"""
import glob
import hashlib
import os
import random
import sys

from fontTools.ttLib import TTFont

PERMITTED = {'BASE', 'CFF ', 'GPOS', 'GSUB', 'OS/2', 'VORG', 'cmap', 'head', 'hhea', 'hmtx',
             'maxp', 'name', 'post', 'vhea', 'vmtx'}
SOURCES = sorted(glob.glob('/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyre*-regular.otf') +
                 glob.glob('/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyre*-bold.otf') +
                 [os.path.join('/usr/share/fonts/opentype/linux-libertine', f)
                  for f in ('LinLibertine_R.otf', 'LinLibertine_RB.otf', 'LinLibertine_RI.otf',
                            'LinBiolinum_R.otf', 'LinBiolinum_RB.otf')])


def derive(src, path):
    font = TTFont(src)
    for tag in list(font.keys()):
        if tag != 'GlyphOrder' and tag not in PERMITTED:
            del font[tag]
    name = font['name']
    if not name.getDebugName(13):  # the updater carries the licence texts over: it needs them
        name.setName('This Font Software is licensed under its free font licence.', 13, 3, 1,
                     0x409)
    for nid in (0, 1, 2, 3, 4, 5, 6, 13):
        text = name.getDebugName(nid)
        if text:
            name.setName(text.encode('ascii', 'replace').decode(), nid, 1, 0, 0)
    if len(name.names) < 10:
        name.setName('Derived for a benchmark', 7, 1, 0, 0)
        name.setName('Derived for a benchmark', 7, 3, 1, 0x409)
    font.save(path)


def redraw(program, rng):
    ints = [k for k, op in enumerate(program) if isinstance(op, int)]
    for k in rng.sample(ints, min(len(ints), 1 + len(ints) // 5)):
        program[k] += rng.choice((-7, -3, -1, 1, 2, 5, 120))
    if rng.random() < 0.4:
        for k, op in enumerate(program):
            if op == 'endchar':
                program[k:k] = [rng.randint(-40, 40), rng.randint(-40, 40), 'rlineto']
                break


def revise(old_path, new_path, rng):
    font = TTFont(old_path, recalcBBoxes=False)
    font['head'].fontRevision += 0.010
    top = font['CFF '].cff.topDictIndex[0]
    charstrings = top.CharStrings
    order = list(font.getGlyphOrder())
    hmtx = font['hmtx'].metrics
    for glyph in rng.sample(order[1:], max(1, len(order) // 12)):
        cs = charstrings[glyph]
        cs.decompile()
        redraw(cs.program, rng)
        if rng.random() < 0.5:
            width, lsb = hmtx[glyph]
            hmtx[glyph] = (max(0, width + rng.choice((-10, -4, 4, 10))), lsb)
    # Four new glyphs, copies of existing outlines, mapped in the private use area.
    cmap_tables = [t for t in font['cmap'].tables if t.isUnicode()]
    for k in range(4):
        source = order[1 + (k * 37) % (len(order) - 1)]
        new_name = 'uniE0%02X' % k
        cs = charstrings[source]
        cs.decompile()
        charstrings.charStringsIndex.append(cs)
        charstrings.charStrings[new_name] = len(charstrings.charStringsIndex) - 1
        top.charset.append(new_name)
        order.append(new_name)
        hmtx[new_name] = hmtx[source]
        for t in cmap_tables:
            t.cmap[0xE000 + k] = new_name
    font.setGlyphOrder(order)
    name = font['name']
    for record in name.names:
        if record.nameID == 5:
            record.string = str(record.toUnicode()) + ' revised'
    font.save(new_path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    digest = hashlib.sha256(open(__file__, 'rb').read()).hexdigest()
    stamp = os.path.join(out, 'stamp')
    if os.path.exists(stamp) and open(stamp).read() == digest:
        return
    for src in SOURCES:
        stem = os.path.splitext(os.path.basename(src))[0]
        old = os.path.join(out, stem + '.old.otf')
        derive(src, old)
        revise(old, os.path.join(out, stem + '.new.otf'), random.Random(stem))
    with open(stamp, 'w') as f:
        f.write(digest)


if __name__ == '__main__':
    main()
