#!/usr/bin/python3
"""refontis-patch make-updater end to end on small maker folders of demo fonts.

Usage: check_make_updater.py TOOL SOURCE_DIR WORKDIR PROGRAM   (PROGRAM: the prebuilt Linux
program the updaters are made from)

A good folder of three font pairs gives an output folder whose configuration, resource list,
product codes and patches are checked with fontTools and by applying every patch with
`refontis-patch apply`. Then every refusal, one case a row: the folder is spoiled in one way,
the tool must exit 1 with a line naming the file and saying what is wrong, and leave the output
folder as it was.
"""
import datetime
import hashlib
import io
import json
import os
import pty
import re
import shutil
import struct
import subprocess
import sys

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from font_checks import check, failures, run_tool  # noqa: E402
from payload_oracle import expand  # noqa: E402

TOOL, SOURCE, WORK, PROGRAM = sys.argv[1:5]
FONTS = os.path.join(SOURCE, 'data', 'fonts')
STEMS = ['RefontisDemoGothic-ExtraBold', 'RefontisDemoSans-Regular', 'RefontisPop-Heavy']
TITLES = ['\u3000\u3000・Gothic\u3000ExtraBold', '\u3000\u3000・Sans\u3000Regular',
          '\u3000\u3000・' + 'Regular / Bold / Light / Medium / Heavy'[:29]]  # exactly 35 cells
os.makedirs(WORK, exist_ok=True)


def run(*args):
    return run_tool(TOOL, *args)


def make_updater(maker, out):
    return run('make-updater', '--program', PROGRAM, maker, out)


def write_ini(maker, titles=TITLES, products='12345,54321', date='2027-01-15', extra=''):
    lines = ['[updater]', 'heading=試験用の改訂プログラム（3書体）']
    lines += ['title%d=%s' % (i, t) for i, t in enumerate(titles, 1)]
    lines += ['products=' + products, 'date=' + date]
    with open(os.path.join(maker, 'updater.ini'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n' + extra)


def good_folder(name):
    maker = os.path.join(WORK, name)
    shutil.rmtree(maker, ignore_errors=True)
    for side in ('old', 'new'):
        os.makedirs(os.path.join(maker, side))
        for stem in STEMS:
            shutil.copy(os.path.join(FONTS, side, '%s.%s.otf' % (stem, side)),
                        os.path.join(maker, side, stem + '.otf'))
    write_ini(maker)
    return maker


def folder_digest(path):
    digest = hashlib.sha256()
    for root, dirs, files in sorted(os.walk(path)):
        dirs.sort()
        for name in sorted(files):
            digest.update(name.encode())
            with open(os.path.join(root, name), 'rb') as f:
                digest.update(f.read())
    return digest.hexdigest()


def edit_font(path, change):
    font = TTFont(path)
    change(font)
    out = io.BytesIO()
    font.save(out, reorderTables=True)
    with open(path, 'wb') as f:
        f.write(out.getvalue())


def set_full_name(font, text):
    for record in font['name'].names:
        if record.nameID == 4:
            record.string = text


# --- the good folder -------------------------------------------------------------------------
maker = good_folder('good')
out = os.path.join(WORK, 'good-out')
shutil.rmtree(out, ignore_errors=True)
code, stdout, stderr = make_updater(maker, out)
check(code == 0 and stderr == '', 'a good folder is accepted (%d: %s)' % (code, stderr.strip()))
# The summary: every font's stem with the name and revision the search matches, read by fontTools.
summary = []
for stem in STEMS:
    old_font = TTFont(os.path.join(maker, 'old', stem + '.otf'))
    summary.append('  %s: "%s", revision %.3f' % (stem, old_font['name'].names[4].toBytes().decode('latin-1'),
                                                  old_font['head'].fontRevision))
listed = [line for line in stdout.splitlines() if line.startswith('  ')]
check(listed == summary, 'the summary lists each stem with its name and revision (%r)' % listed)
with open(os.path.join(out, 'refontis.ini'), 'rb') as f:
    ini_bytes = f.read()
check(b'\r\n' in ini_bytes and b'\n' not in ini_bytes.replace(b'\r\n', b''), 'configuration has CRLF line ends')
ini = ini_bytes.decode('cp932').split('\r\n')
expected = ['[UPDATE_FONT]', 'MAXNUM=3']
for i, stem in enumerate(STEMS, 1):
    expected += ['FONT_PAFILE%d=%s.pa' % (i, stem), 'FONT_RESNUM%d=%d' % (i, 2000 + i)]
expected += ['', '[UPDATE_STARTDLG_STRING]', 'MAIN_TEXTTITLE=試験用の改訂プログラム（3書体）', 'MAXNUM=3']
expected += ['FONT_TEXTTITLE%d=%s' % (i, t) for i, t in enumerate(TITLES, 1)] + ['']
check(ini == expected, 'configuration in code page 932 names the patches in file-name order and the titles')
with open(os.path.join(out, 'resources.list')) as f:
    entries = [line.split() for line in f if line.strip() and not line.startswith('#')]
check(entries == [['INIFILE', '2000', 'refontis.ini']] +
      [['FONT_PA', str(2001 + i), 'patches/%s.pa' % s] for i, s in enumerate(STEMS)] +
      [['PRODCODE', '1', 'prodcode.txt']],
      'resource list: configuration 2000, patches 2001-2003, product codes 1')
with open(os.path.join(out, 'product_codes.txt')) as f:
    check(f.read() == '12345\n54321\n', 'product codes one a line')
with open(os.path.join(out, 'prodcode.txt'), 'rb') as f:
    check(f.read() == b'12345,54321', "the updaters' product codes: the ASCII text of products=, nothing more")
seconds_1904 = (datetime.date(2027, 1, 15) - datetime.date(1904, 1, 1)).days * 86400
for stem in STEMS:
    old_path = os.path.join(maker, 'old', stem + '.otf')
    new_path = os.path.join(maker, 'new', stem + '.otf')
    with open(os.path.join(out, 'patches', stem + '.pa'), 'rb') as f:
        patch = f.read()
    old = TTFont(old_path)
    full_name = old['name'].names[4].toBytes()
    check(patch[:4] == b'QLTP' and patch[4:36].rstrip(b'\0') == full_name,
          '%s.pa header names the fifth name record %r' % (stem, full_name))
    revision = struct.unpack('>I', patch[36:40])[0]
    check(revision == round(old['head'].fontRevision * 65536) and
          struct.unpack('>Q', patch[45:53])[0] == seconds_1904,
          '%s.pa header: the old revision and the date of updater.ini' % stem)
    applied = os.path.join(WORK, stem + '.applied.otf')
    code, _, _ = run('apply', old_path, os.path.join(out, 'patches', stem + '.pa'), applied)
    with open(applied, 'rb') as a, open(new_path, 'rb') as b:
        check(code == 0 and a.read() == b.read(), '%s.pa rebuilds the new font byte for byte' % stem)
def appended_records(program):
    """The records appended to a made Linux updater: (own bytes, [(type, id, bytes)])."""
    with open(program, 'rb') as f:
        data = f.read()
    offset, size, magic = struct.unpack('<QQ8s', data[-24:])
    check(magic == b'RFTSDATA' and offset + size + 24 == len(data), 'the made Linux updater ends in its trailer')
    records, at = [], offset
    while at < offset + size:
        kind, ident, length = struct.unpack('<8sII', data[at:at + 16])
        records.append((kind.rstrip(b'\0').decode(), ident, data[at + 16:at + 16 + length]))
        at += 16 + length
    return data[:offset], records


with open(PROGRAM, 'rb') as f:
    prebuilt = f.read()
own, records = appended_records(os.path.join(out, 'refontis'))
check(own == prebuilt, 'the made Linux updater starts with the prebuilt program byte for byte')
listed = []
for kind, ident, path in entries:
    with open(os.path.join(out, path), 'rb') as f:
        listed.append((kind, int(ident), f.read()))
check([r[:2] for r in records] == [('PAYLOAD', 1), ('PRODCODE', 1)],
      'the made Linux updater carries one compressed payload and the product codes')
check(expand(records) == listed,
      'the made Linux updater carries exactly the listed configuration, patches (in its payload) and codes')
summary = re.search(r'payload: (\d+) bytes, decoded (\d+) bytes \(ratio ([0-9.]+)', stdout)
payload = [r[2] for r in records if r[0] == 'PAYLOAD'] + [b'']
check(summary is not None and int(summary.group(1)) == len(payload[0]) and
      int(summary.group(2)) == struct.unpack_from('>I', payload[0], 11)[0] and
      abs(float(summary.group(3)) - len(payload[0]) / int(summary.group(2))) < 0.001,
      "the summary gives the payload's size, decoded size and ratio (%s)" % stdout.strip())
code, info, _ = run('info', '--json', os.path.join(out, 'refontis'))
shown = json.loads(info)['resources'] if code == 0 else []
check([(r['type'], r['id'], r['size'], r['inPayload']) for r in shown] ==
      [(k, i, len(b), k != 'PRODCODE') for k, i, b in listed] and
      all(r.get('fontName') for r in shown if r['type'] == 'FONT_PA'),
      'info lists the configuration and the patches inside the payload (%s)' % info[:200])
# --store: the same data, each a resource of its own.
stored = os.path.join(WORK, 'stored-out')
shutil.rmtree(stored, ignore_errors=True)
code, stdout, stderr = run('make-updater', '--store', '--program', PROGRAM, maker, stored)
_, stored_records = appended_records(os.path.join(stored, 'refontis')) if code == 0 else (b'', [])
check(code == 0 and stored_records == listed and 'stored raw' in stdout,
      'make-updater --store carries the listed data raw (%s)' % stderr.strip())
check([r[2] for r in records if r[:2] == ('PRODCODE', 1)] == [b'12345,54321'],
      "the made Linux updater carries the maker's product codes, not the demo's")
check(os.access(os.path.join(out, 'refontis'), os.X_OK), 'the made Linux updater is executable')
# An updater made from a made updater carries the new data only, not both.
remade = os.path.join(WORK, 'remade-out')
shutil.rmtree(remade, ignore_errors=True)
code, _, stderr = run('make-updater', '--program', os.path.join(out, 'refontis'), maker, remade)
with open(os.path.join(out, 'refontis'), 'rb') as a, open(os.path.join(remade, 'refontis'), 'rb') as b:
    check(code == 0 and a.read() == b.read(), 'a made updater as the program gives the same updater (%s)' % stderr.strip())

# Blanks around the codes in products= are the maker's layout, not part of the codes.
spaced_maker = good_folder('spaced')
write_ini(spaced_maker, products=' 67890 , 12345')
spaced_out = os.path.join(WORK, 'spaced-out')
shutil.rmtree(spaced_out, ignore_errors=True)
code, _, stderr = make_updater(spaced_maker, spaced_out)
_, spaced_records = appended_records(os.path.join(spaced_out, 'refontis')) if code == 0 else (b'', [])
check(code == 0 and [r[2] for r in spaced_records if r[0] == 'PRODCODE'] == [b'67890,12345'],
      'codes written with blanks reach the updater as the bare codes, in their order (%s)' % stderr.strip())
shutil.rmtree(spaced_maker)

# Names whose code-page-932 form holds the trail bytes 0x5C and 0x7C ('表', 'ポ') and a blank
# are file names like any other.
japanese_maker = good_folder('japanese')
for side in ('old', 'new'):
    shutil.copy(os.path.join(FONTS, side, 'RefontisDemoMono-Regular.%s.otf' % side),
                os.path.join(japanese_maker, side, 'デモ ポップ表.otf'))
japanese_out = os.path.join(WORK, 'japanese-out')
shutil.rmtree(japanese_out, ignore_errors=True)
code, _, stderr = make_updater(japanese_maker, japanese_out)
with open(os.path.join(japanese_out, 'refontis.ini'), 'rb') as f:
    check(code == 0 and 'FONT_PAFILE4=デモ ポップ表.pa\r\n'.encode('cp932') in f.read() and
          os.path.exists(os.path.join(japanese_out, 'patches', 'デモ ポップ表.pa')),
          'a Japanese name with trail bytes 0x5C/0x7C is accepted (%s)' % stderr.strip())
shutil.rmtree(japanese_maker)

good_digest = folder_digest(out)
code, _, stderr = make_updater(maker, out)
check(code == 0 and folder_digest(out) == good_digest, 'an earlier output is replaced by the same bytes')

# --- refusals --------------------------------------------------------------------------------
G, S, P = STEMS


def remove(rel):
    return lambda m: os.remove(os.path.join(m, rel))


def rename(a, b):
    return lambda m: os.rename(os.path.join(m, a), os.path.join(m, b))


def copy(a, b):
    return lambda m: shutil.copy(os.path.join(m, a), os.path.join(m, b))


def both(*steps):
    def run_all(m):
        for step in steps:
            step(m)
    return run_all


def font(rel, change):
    return lambda m: edit_font(os.path.join(m, rel), change)


def ini(**kwargs):
    return lambda m: write_ini(m, **kwargs)


def text_file(rel, text):
    def write(m):
        with open(os.path.join(m, rel), 'w') as f:
            f.write(text)
    return write


def many_records(rel):
    """256 directory records: the font's own, then the same again in turn (the updater loads it)."""
    def spoil(m):
        path = os.path.join(m, rel)
        with open(path, 'rb') as f:
            data = f.read()
        count = struct.unpack('>H', data[4:6])[0]
        records = [struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i]) for i in range(count)]
        shift = 16 * (256 - count)
        out = bytearray(data[:4] + struct.pack('>H', 256) + data[6:12])
        for i in range(256):
            tag, checksum, offset, length = records[i % count]
            out += struct.pack('>4sIII', tag, checksum, offset + shift, length)
        with open(path, 'wb') as f:
            f.write(bytes(out + data[12 + 16 * count:]))
    return spoil


def cp932_ini(m):
    path = os.path.join(m, 'updater.ini')
    with open(path, encoding='utf-8') as f:
        text = f.read()
    with open(path, 'wb') as f:
        f.write(text.encode('cp932'))


def drop_name13(f):
    f['name'].names = [r for r in f['name'].names if r.nameID != 13]


def drop_first_mac_names(f):
    # The fifth record is then the Windows family name, in UTF-16: its bytes hold NULs.
    f['name'].names = [n for n in f['name'].names if not (n.platformID == 1 and n.nameID < 5)]


def drop_table(tag):
    def change(f):
        del f[tag]
    return change


def same_revision(f):
    f['head'].fontRevision = 1.0


def drop_name13_of(platform_id):
    def change(f):
        f['name'].names = [r for r in f['name'].names if not (r.nameID == 13 and r.platformID == platform_id)]
    return change


def demo_pair(demo, stem):
    """The demo font DEMO's old and new files under the stem STEM: a font of its own name."""
    def add(m):
        for side in ('old', 'new'):
            shutil.copy(os.path.join(FONTS, side, '%s.%s.otf' % (demo, side)),
                        os.path.join(m, side, stem + '.otf'))
    return add


CASES = [
    # (what, spoil, file named in the line, words of the line)
    ('an old font without its new version', remove('new/%s.otf' % S), 'old/%s.otf' % S,
     'no revised version'),
    ('a new font without its old version', remove('old/%s.otf' % S), 'new/%s.otf' % S, 'no old version'),
    ('an upper-case extension', both(rename('old/%s.otf' % S, 'old/%s.OTF' % S),
                                     rename('new/%s.otf' % S, 'new/%s.OTF' % S)),
     'old/%s.OTF' % S, 'rename it to %s.otf' % S),
    ('another file among the fonts', text_file('old/readme.txt', 'x'), 'old/readme.txt', 'not a <stem>.otf font'),
    ('an old font the updater cannot load', text_file('old/%s.otf' % S, 'not a font'), 'old/%s.otf' % S,
     'the updater cannot load it'),
    ('an old font without name-ID-13 records', font('old/%s.otf' % S, drop_name13), 'old/%s.otf' % S,
     'name-ID-13'),
    ('a UTF-16 fifth name record of 36 bytes', both(font('old/%s.otf' % S, drop_first_mac_names),
                                                     font('new/%s.otf' % S, drop_first_mac_names)),
     'old/%s.otf' % S, 'reads as an empty text'),
    ('a new font whose name differs', font('new/%s.otf' % S, lambda f: set_full_name(f, 'Other Name')),
     'new/%s.otf' % S, 'differs from the old font'),
    ('a new font with another table set', font('new/%s.otf' % S, drop_table('GPOS')), 'new/%s.otf' % S,
     "only the old font has 'GPOS'"),
    ('fonts of 256 tables', both(many_records('old/%s.otf' % P), many_records('new/%s.otf' % P)),
     'old/%s.otf' % P, '256 tables, a patch holds at most 255'),
    ('a new font with the old revision', font('new/%s.otf' % S, same_revision), 'new/%s.otf' % S,
     'raise head.fontRevision'),
    ('two patches for the same name and revision', both(copy('old/%s.otf' % P, 'old/Zcopy.otf'),
                                                        copy('new/%s.otf' % P, 'new/Zcopy.otf')),
     'old/Zcopy.otf', 'cannot be told apart'),
    # One installed file, SIt.otf, fits both stems and holds a font both patches name.
    ('a stem extending another, for a font of the same name and revision',
     both(copy('old/%s.otf' % S, 'old/%sIt.otf' % S), copy('new/%s.otf' % S, 'new/%sIt.otf' % S)),
     'old/%sIt.otf' % S, 'cannot be told apart'),
    # A patch header keeps 32 bytes of a name: these two would be one name to the updater.
    ('two names equal in their first 32 bytes, at one revision',
     both(copy('old/%s.otf' % S, 'old/Zlong.otf'), copy('new/%s.otf' % S, 'new/Zlong.otf'),
          *[font('%s/%s.otf' % (side, stem), lambda f, end=end: set_full_name(f, 'N' * 32 + end))
            for side in ('old', 'new') for stem, end in ((S, 'A'), ('Zlong', 'B'))]),
     'old/Zlong.otf', 'begins with the same 32 bytes as "%s" of' % ('N' * 32 + 'A')),
    ('a file name without a code-page-932 form', both(copy('old/%s.otf' % P, 'old/Pop\u00e5.otf'),
                                                      copy('new/%s.otf' % P, 'new/Pop\u00e5.otf')),
     'old/Pop\u00e5.otf', "replace '\u00e5' (U+00E5)"),
    ('a title without a code-page-932 form', ini(titles=['\u3000\u3000・Sans\u3000Regular \u301c Bold']),
     'updater.ini', "title1 has no code-page-932 form: replace '\u301c' (U+301C)"),
    ('a title one cell too wide', ini(titles=[TITLES[2] + 'x']), 'updater.ini',
     'title1 is 36 cells wide, its start-page column holds 35'),
    ('a full-width title one cell too wide', ini(titles=['\u3000' * 17 + 'xy']), 'updater.ini',
     'title1 is 36 cells wide'),
    ('a heading one cell too wide', text_file('updater.ini', '[updater]\nheading=' + '\u3000' * 35 + 'xy\n'
                                              'title1=a\nproducts=12345\n'),
     'updater.ini', 'heading is 72 cells wide, its start-page line holds 71'),
    ('an English heading one cell too wide', ini(extra='heading.en=' + 'x' * 72 + '\n'), 'updater.ini',
     'heading.en is 72 cells wide, its start-page line holds 71'),
    ('an English title one cell too wide', ini(extra='title1.en=' + 'x' * 36 + '\n'), 'updater.ini',
     'title1.en is 36 cells wide, its start-page column holds 35'),
    ('an English line for a title that does not exist', ini(extra='title4.en=Four\n'), 'updater.ini',
     'title4.en has no title4 to translate'),
    ('an empty English title', ini(extra='title2.en=\n'), 'updater.ini', 'title2.en is empty'),
    ('more titles than the start page shows', ini(titles=['t%d' % i for i in range(15)]), 'updater.ini',
     '15 title lines, the start page shows 14'),
    ('a gap in the title numbers', ini(titles=[], extra='title1=a\ntitle3=c\n'), 'updater.ini',
     'title2 is missing'),
    ('a product code of four digits', ini(products='12345,5432'), 'updater.ini', "'5432' is not five digits"),
    ('a product code with a letter', ini(products='1234a'), 'updater.ini', "'1234a' is not five digits"),
    ('a date that is no day', ini(date='2027-02-30'), 'updater.ini', "date '2027-02-30' is not a day"),
    ('an unknown key', ini(extra='titel4=x\n'), 'updater.ini', "unknown key 'titel4'"),
    ('no heading', text_file('updater.ini', '[updater]\ntitle1=a\nproducts=12345\n'), 'updater.ini',
     'heading is missing'),
    ('no product codes', ini(products=''), 'updater.ini', 'products is missing or empty'),
    ('no updater.ini', remove('updater.ini'), 'updater.ini', 'missing'),
    ('a stem with a character Windows file names cannot have',
     demo_pair('RefontisDemoMono-Regular', 'Mono?Regular'), 'old/Mono?Regular.otf',
     'the name holds a character Windows file names cannot have'),
    ('a stem with a colon', demo_pair('RefontisDemoMono-Regular', 'Mono:Regular'), 'old/Mono:Regular.otf',
     'the name holds a character Windows file names cannot have'),
    ('a key given twice', ini(extra='heading=again\n'), 'updater.ini', 'heading is given twice: keep one'),
    ('no [updater] section', text_file('updater.ini', 'heading=x\ntitle1=a\nproducts=12345\n'),
     'updater.ini', 'no [updater] section: start the file with [updater]'),
    ('a line that is not key=value', ini(extra='just some words\n'), 'updater.ini',
     'line 8: not key=value: write it as key=value or remove it'),
    ('an old font with the Windows name-ID-13 record only', font('old/%s.otf' % S, drop_name13_of(1)),
     'old/%s.otf' % S, 'lacks the Macintosh or the Windows name-ID-13 record'),
    ('an old font with the Macintosh name-ID-13 record only', font('old/%s.otf' % S, drop_name13_of(3)),
     'old/%s.otf' % S, 'lacks the Macintosh or the Windows name-ID-13 record'),
    ('an updater.ini in code page 932', cp932_ini, 'updater.ini', 'line 2: not UTF-8: save the file as UTF-8'),
]

absent = os.path.join(WORK, 'absent-out')
for what, spoil, named, words in CASES:
    maker = good_folder('bad')
    spoil(maker)
    code, stdout, stderr = make_updater(maker, out)
    lines = [line for line in stderr.splitlines() if os.path.join(maker, named) in line and words in line]
    check(code == 1 and len(lines) >= 1 and folder_digest(out) == good_digest,
          'refused: %s -> %s' % (what, lines[0] if lines else repr(stderr.strip())))
    named = all(line.startswith((maker + os.sep, maker + ':', out, 'refontis-patch make-updater: '))
                and ': ' in line for line in stderr.splitlines())
    check(named, '  every line names its file (%s)' % what)
    # Nothing written where there was no output folder either.
    shutil.rmtree(absent, ignore_errors=True)
    code, _, _ = make_updater(maker, absent)
    check(code == 1 and not os.path.exists(absent), '  no output folder made (%s)' % what)
    check(sorted(n for n in os.listdir(WORK) if '.making-' in n) == [], '  no working folder left (%s)' % what)

# --- accepted edges: each limit exactly met, the rest of the good folder unchanged --------------


def ini_lines(out_dir):
    with open(os.path.join(out_dir, 'refontis.ini'), 'rb') as f:
        return f.read().decode('cp932').split('\r\n')


def patch_name(out_dir, stem):
    with open(os.path.join(out_dir, 'patches', stem + '.pa'), 'rb') as f:
        return f.read()[4:36].rstrip(b'\0')


HEADING_71 = '\u3000' * 35 + 'x'
TITLE_35 = '\u3000' * 17 + 'x'
TITLES_14 = ['title line %d' % i for i in range(1, 15)]
ACCEPTED = [
    # (what, change, what the output must show)
    ('a heading of 71 cells', text_file('updater.ini', '[updater]\nheading=%s\ntitle1=a\nproducts=12345\n' % HEADING_71),
     lambda o: 'MAIN_TEXTTITLE=' + HEADING_71 in ini_lines(o)),
    ('a full-width title of 35 cells', ini(titles=[TITLE_35]),
     lambda o: 'FONT_TEXTTITLE1=' + TITLE_35 in ini_lines(o)),
    ('14 titles', ini(titles=TITLES_14),
     lambda o: ['FONT_TEXTTITLE%d=%s' % (i, t) for i, t in enumerate(TITLES_14, 1)] ==
     [line for line in ini_lines(o) if line.startswith('FONT_TEXTTITLE')] and
     ini_lines(o)[ini_lines(o).index('[UPDATE_STARTDLG_STRING]') + 2] == 'MAXNUM=14'),
    # Without English lines (the good folder) the configuration has none, and the Japanese show.
    ('English lines for the heading and the second title of 35 cells',
     ini(extra='heading.en=Test updater (3 fonts)\ntitle2.en=' + 'x' * 35 + '\n'),
     lambda o: ini_lines(o)[-3:] == ['MAIN_TEXTTITLE_EN=Test updater (3 fonts)',
                                     'FONT_TEXTTITLE_EN2=' + 'x' * 35, ''] and
     'FONT_TEXTTITLE2=' + TITLES[1] in ini_lines(o)),
    ('a font name of 32 bytes', both(font('old/%s.otf' % S, lambda f: set_full_name(f, 'N' * 32)),
                                     font('new/%s.otf' % S, lambda f: set_full_name(f, 'N' * 32))),
     lambda o: patch_name(o, S) == b'N' * 32),
    ('a font name of 33 bytes, kept as its first 32',
     both(font('old/%s.otf' % S, lambda f: set_full_name(f, 'N' * 32 + 'X')),
          font('new/%s.otf' % S, lambda f: set_full_name(f, 'N' * 32 + 'X'))),
     lambda o: patch_name(o, S) == b'N' * 32),
    ('two names equal in their first 32 bytes, at two revisions',
     both(demo_pair('RefontisDemoMono-Regular', 'Zlong'),
          *[font('%s/%s.otf' % (side, stem), lambda f, end=end: set_full_name(f, 'N' * 32 + end))
            for side in ('old', 'new') for stem, end in ((S, 'A'), ('Zlong', 'B'))],
          font('old/Zlong.otf', lambda f: setattr(f['head'], 'fontRevision', 3.0)),
          font('new/Zlong.otf', lambda f: setattr(f['head'], 'fontRevision', 3.5))),
     lambda o: patch_name(o, S) == patch_name(o, 'Zlong') == b'N' * 32),
    # Stems that extend each other: the search tells the files apart by the fonts inside.
    ('a stem one byte longer than another', demo_pair('RefontisDemoMono-Regular', S + '2'),
     lambda o: 'FONT_PAFILE3=%s2.pa' % S in ini_lines(o)),
    ('a stem two bytes longer than another', demo_pair('RefontisDemoMono-Regular', S + 'It'),
     lambda o: 'FONT_PAFILE3=%sIt.pa' % S in ini_lines(o)),
    ('a stem three bytes longer than another', demo_pair('RefontisDemoMono-Regular', S + '-01'),
     lambda o: 'FONT_PAFILE3=%s-01.pa' % S in ini_lines(o)),
    ('a stem four bytes longer than another', demo_pair('RefontisDemoMono-Regular', S + '-001'),
     lambda o: os.path.exists(os.path.join(o, 'patches', S + '-001.pa')) and
     'FONT_PAFILE3=%s-001.pa' % S in ini_lines(o)),
]
accepted_stdout = {}
for what, change, shows in ACCEPTED:
    maker = good_folder('edge')
    change(maker)
    edge_out = os.path.join(WORK, 'edge-out')
    shutil.rmtree(edge_out, ignore_errors=True)
    code, accepted_stdout[what], stderr = make_updater(maker, edge_out)
    check(code == 0 and stderr == '' and shows(edge_out), 'accepted: %s (%d: %s)' % (what, code, stderr.strip()))
    shutil.rmtree(edge_out, ignore_errors=True)
shutil.rmtree(os.path.join(WORK, 'edge'), ignore_errors=True)
long_line = '  %s: "%s" (cut: the first 32 of the 33 bytes of "%s"), revision 1.000' % (S, 'N' * 32, 'N' * 32 + 'X')
check(long_line in accepted_stdout['a font name of 33 bytes, kept as its first 32'].splitlines(),
      'the summary shows a 33-byte name as the 32 bytes it is matched by, marked cut')

# Programs that cannot be made into an updater: one problem line, nothing written.
not_a_program = os.path.join(WORK, 'not-a-program')
with open(not_a_program, 'w') as f:
    f.write('plain text')
fake_pe = os.path.join(WORK, 'fake.exe')
with open(fake_pe, 'wb') as f:
    f.write(b'MZ' + b'\0' * 200)
PROGRAM_CASES = [
    ('a missing program', ['--program', os.path.join(WORK, 'missing.exe')], 'missing.exe: missing'),
    ('a file that is no program', ['--program', not_a_program], 'is neither a Windows program nor a Linux one'),
    ('an MZ file without a PE header', ['--program', fake_pe], 'is not a Windows program'),
    ('--sign without a Windows program', ['--program', PROGRAM, '--sign', not_a_program],
     '--sign signs refontis.exe, and no Windows program is named'),
]
os.environ['REFONTIS_SIGN_PASSWORD'] = 'not needed'
for what, options, words in PROGRAM_CASES:
    code, _, stderr = run('make-updater', *options, good_folder('good'), out)
    problems = [line for line in stderr.splitlines() if not line.startswith('refontis-patch make-updater: ')]
    check(code == 1 and len(problems) == 1 and words in problems[0] and folder_digest(out) == good_digest,
          'refused in one line: %s (%r)' % (what, stderr))

# A foreign output folder is never written into.
foreign = os.path.join(WORK, 'foreign')
os.makedirs(foreign, exist_ok=True)
with open(os.path.join(foreign, 'keep.txt'), 'w') as f:
    f.write('mine')
code, _, stderr = make_updater(good_folder('good'), foreign)
check(code == 1 and 'did not write' in stderr and os.listdir(foreign) == ['keep.txt'],
      'a folder of other files is not taken as the output')
# Nor is the maker's folder, or one that holds it, even when it looks like an earlier output.
maker = good_folder('inside')
open(os.path.join(maker, 'resources.list'), 'w').close()
before = folder_digest(maker)
for target in (maker, os.path.dirname(maker)):
    code, _, stderr = make_updater(maker, target)
    check(code == 1 and "is the maker's folder or holds it" in stderr and folder_digest(maker) == before,
          'the maker folder is never the output: %s' % target)
leftovers = [n for n in os.listdir(WORK) if '.making-' in n]
check(leftovers == [], 'no working folders are left (%s)' % leftovers)

# --- refontis-patch build: a longer name kept as its first 32 bytes; progress only on a terminal --
maker = good_folder('build')
for side in ('old', 'new'):
    edit_font(os.path.join(maker, side, S + '.otf'), lambda f: set_full_name(f, 'N' * 32 + 'XYZ'))
patch = os.path.join(WORK, 'long-name.pa')
code, stdout, stderr = run('build', os.path.join(maker, 'old', S + '.otf'), os.path.join(maker, 'new', S + '.otf'),
                           patch)
with open(patch, 'rb') as f:
    header = f.read(36) if code == 0 else b''
check(code == 0 and header[4:36] == b'N' * 32 and
      'font name "%s" is 35 bytes: the header keeps its first 32 (cut)' % ('N' * 32 + 'XYZ') in stdout,
      'build keeps the first 32 bytes of a 35-byte name, no terminating zero, and says so (%r %r)' % (stdout, stderr))
code, stdout, _ = run('info', patch)
check(code == 0 and '  font name     %s (cut: ' % ('N' * 32) in stdout, 'info marks a full name field as cut (%r)' % stdout)
code, stdout, _ = run('inspect', os.path.join(maker, 'old', S + '.otf'))
check(code == 0 and '  patch name    %s (cut: the first 32 of its 35 bytes' % ('N' * 32) in stdout,
      'inspect shows what a patch header keeps of a longer name (%r)' % stdout)

old, new = os.path.join(FONTS, 'old', G + '.old.otf'), os.path.join(FONTS, 'new', G + '.new.otf')
code, _, stderr = run('build', old, new, os.path.join(WORK, 'piped.pa'))
check(code == 0 and '\r' not in stderr and stderr == '', 'no progress bar when stderr is a pipe (%r)' % stderr[:80])
primary, secondary = pty.openpty()
result = subprocess.run([TOOL, 'build', old, new, os.path.join(WORK, 'terminal.pa')], stdout=subprocess.DEVNULL,
                        stderr=secondary)
os.close(secondary)
drawn = b''
while True:
    try:
        chunk = os.read(primary, 65536)
    except OSError:
        break
    if not chunk:
        break
    drawn += chunk
check(result.returncode == 0 and b'\r[' in drawn and b'100%' in drawn, 'a progress bar on a terminal (%r)' % drawn[:60])

# The maker folders hold old fonts under the names an updater looks for: an updater run on this
# machine must not find them.
if not failures:
    for name in ('good', 'bad', 'build'):
        shutil.rmtree(os.path.join(WORK, name), ignore_errors=True)

if failures:
    print('%d FAILED' % len(failures))
    sys.exit(1)
print('all passed')
