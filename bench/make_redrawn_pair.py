#!/usr/bin/python3
"""Makes a revision of a large real CFF font in which some glyphs are redrawn.

Usage: make_redrawn_pair.py OLD.otf NEW.otf

NEW is OLD with every 50th glyph redrawn (1,311 of the 65,535 glyphs of a Noto CJK face): every
coordinate of its charstring moves by a few units (the operators and subroutine calls stay), so
the glyph's bytes change throughout and often its length, and every later glyph moves; also
fontRevision + 0.001 and a new version string (name ID 5). The full name stays. Seeded; skipped
when NEW exists and is newer than OLD and this script.
"""
import os
import random
import sys

from fontTools.ttLib import TTFont


def main():
    old_path, new_path = sys.argv[1:3]
    if os.path.exists(new_path) and os.path.getmtime(new_path) > max(
            os.path.getmtime(old_path), os.path.getmtime(__file__)):
        return
    rng = random.Random(1311)
    font = TTFont(old_path, recalcBBoxes=False, recalcTimestamp=False)
    font['head'].fontRevision += 0.001
    charstrings = font['CFF '].cff.topDictIndex[0].CharStrings
    redrawn = 0
    for glyph in font.getGlyphOrder()[::50]:
        cs = charstrings[glyph]
        cs.decompile()
        program = cs.program
        for k, op in enumerate(program):
            # An operand of a subroutine call is an index, not a coordinate.
            following = program[k + 1] if k + 1 < len(program) else None
            if isinstance(op, int) and following not in ('callsubr', 'callgsubr'):
                program[k] = op + rng.choice((-3, -2, -1, 1, 2, 3))
        redrawn += 1
    for record in font['name'].names:
        if record.nameID == 5:
            record.string = 'Version 2.002;hotconv 1.0.118;makeotfexe 2.5.65603 redrawn'
    font.save(new_path)
    print('%s: %d glyphs redrawn' % (new_path, redrawn))


if __name__ == '__main__':
    main()
