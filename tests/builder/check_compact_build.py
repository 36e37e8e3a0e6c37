#!/usr/bin/python3
"""refontis-patch build --compact end to end on real Noto-derived pairs.

Usage: check_compact_build.py TOOL FONTS_DIR WORKDIR SOURCE_DIR

Pairs: the real fixture pair (noto-sans-old/new.otf) and a hard revision of noto-sans-old made
by bench/make_hard_pair.py (934 charstrings longer, every later glyph moved). For each: build
--compact exits 0 (its own rebuild check), verify accepts the patch, the compact patch is
smaller than the default one, and the applied font is checked with fontTools alone: every
table equal to the new font's (name-ID-13 strings and head's checkSumAdjustment aside), every
table checksum right (checkChecksums=2) and the whole-file sum 0xB1B0AFBA.
"""
import os
import subprocess
import sys

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from font_checks import check, failures, names_without_13, run_tool, word_sum  # noqa: E402

TOOL, FONTS, WORK, SOURCE = sys.argv[1:5]


def run(*args):
    return run_tool(TOOL, *args)[:2]


def compare(applied_path, wanted_path, old_path, label, kept_old=()):
    try:
        applied = TTFont(applied_path, checkChecksums=2, lazy=True)
        got = {tag: applied.reader[tag] for tag in applied.reader.keys()}
    except Exception as error:
        check(False, '%s: fontTools reads every table with checkChecksums=2 (%s)' % (label, error))
        return
    wanted, old = TTFont(wanted_path, lazy=True), TTFont(old_path, lazy=True)
    check(list(applied.reader.keys()) == list(wanted.reader.keys()), '%s: same tables' % label)
    for tag in wanted.reader.keys():
        reference = old if tag in kept_old else wanted
        a, b = got.get(tag, b''), reference.reader[tag]
        if tag == 'head':
            a, b = a[:8] + a[12:], b[:8] + b[12:]
        same = (names_without_13(applied) == names_without_13(reference) and len(a) == len(b)
                if tag == 'name' else a == b)
        check(same, '%s: %s equals the %s font\'s' % (label, tag, 'old' if tag in kept_old else 'new'))
    check(word_sum(open(applied_path, 'rb').read()) == 0xB1B0AFBA, '%s: whole-file sum' % label)


def round_trip(old, new, label, options=(), kept_old=()):
    patch = os.path.join(WORK, label + '.pa')
    default_patch = os.path.join(WORK, label + '.default.pa')
    applied = os.path.join(WORK, label + '.otf')
    for path in (patch, default_patch, applied):
        if os.path.exists(path):
            os.remove(path)
    code, out = run('build', '--quiet', '--compact', *options, old, new, patch)
    check(code == 0, '%s: build --compact exits 0 (%d: %s)' % (label, code, out.strip()))
    code, out = run('verify', *options, old, new, patch)
    check(code == 0 and 'all selected tables match' in out, '%s: verify accepts it' % label)
    code, _ = run('build', '--quiet', *options, old, new, default_patch)
    check(code == 0, '%s: the default build exits 0 (%d)' % (label, code))
    if code == 0 and os.path.exists(patch):
        compact, default = os.path.getsize(patch), os.path.getsize(default_patch)
        check(compact < default, '%s: compact patch %d bytes < default %d' % (label, compact, default))
    code, out = run('apply', old, patch, applied)
    check(code == 0, '%s: apply exits 0 (%d)' % (label, code))
    if code == 0:
        compare(applied, new, old, label, kept_old)
    return patch


def main():
    os.makedirs(WORK, exist_ok=True)
    sans_old = os.path.join(FONTS, 'noto-sans-old.otf')
    sans_new = os.path.join(FONTS, 'noto-sans-new.otf')
    patch = round_trip(sans_old, sans_new, 'sans')
    code, out = run('info', patch)
    cff = [line.split() for line in out.splitlines() if line.split()[:1] == ['CFF']]
    check(code == 0 and len(cff) == 1 and int(cff[0][6]) > 0 and int(cff[0][8]) > 0,
          'info shows the compact CFF area\'s copy and literal counts')
    round_trip(sans_old, sans_new, 'sans-gsub-kept', ('--update', 'GSUB=0'), kept_old=('GSUB',))

    hard_new = os.path.join(WORK, 'hard-new.otf')
    subprocess.run([sys.executable, os.path.join(SOURCE, 'bench', 'make_hard_pair.py'),
                    sans_old, hard_new], check=True)
    round_trip(sans_old, hard_new, 'hard')

    code, out = run('build', '--help')
    check(code == 0 and '--compact' in out, 'build --help names --compact')
    if failures:
        print('%d check(s) failed' % len(failures))
        sys.exit(1)


if __name__ == '__main__':
    main()
