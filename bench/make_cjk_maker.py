#!/usr/bin/python3
"""Makes a maker folder of 22 large CJK revision pairs for bench/make_updater_bench.sh.

Usage: make_cjk_maker.py MAKER_DIR

old/<stem>.otf: 22 faces of Debian's fonts-noto-cjk (Sans and Sans Mono in Regular and Bold,
Serif Regular JP and KR; about 16 MB each), derived as the real-font fixtures are (permitted
tables only, Macintosh names first); new/<stem>.otf: each revised by bench/make_redrawn_pair.py
(every 50th glyph redrawn, fontRevision + 0.001, a new version string). Then updater.ini.
A pair already there is kept.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'fixtures'))
from make_real_fonts import derive_face  # noqa: E402

REGIONS = ['JP', 'KR', 'SC', 'TC', 'HK']
FACES = ([('NotoSansCJK-Regular.ttc', i, 'NotoSans%s-Regular' % r) for i, r in enumerate(REGIONS)] +
         [('NotoSansCJK-Regular.ttc', 5 + i, 'NotoSansMono%s-Regular' % r) for i, r in enumerate(REGIONS)] +
         [('NotoSansCJK-Bold.ttc', i, 'NotoSans%s-Bold' % r) for i, r in enumerate(REGIONS)] +
         [('NotoSansCJK-Bold.ttc', 5 + i, 'NotoSansMono%s-Bold' % r) for i, r in enumerate(REGIONS)] +
         [('NotoSerifCJK-Regular.ttc', i, 'NotoSerif%s-Regular' % r) for i, r in enumerate(REGIONS[:2])])


def main():
    maker = sys.argv[1]
    for side in ('old', 'new'):
        os.makedirs(os.path.join(maker, side), exist_ok=True)
    for ttc, index, stem in FACES:
        old = os.path.join(maker, 'old', stem + '.otf')
        new = os.path.join(maker, 'new', stem + '.otf')
        if not os.path.exists(old):
            derive_face(ttc, index, old + '.part')
            os.replace(old + '.part', old)
        subprocess.run([sys.executable, os.path.join(HERE, 'make_redrawn_pair.py'), old, new],
                       check=True, stdout=subprocess.DEVNULL)
    titles = ['title%d=　　・Noto CJK %d' % (i + 1, i + 1) for i in range(14)]
    products = ','.join('%05d' % (50001 + i) for i in range(len(FACES)))
    with open(os.path.join(maker, 'updater.ini'), 'w', encoding='utf-8') as f:
        f.write('[updater]\nheading=Noto CJK（OpenType）22書体を改訂版に更新します。\n' + '\n'.join(titles) +
                '\nproducts=%s\ndate=2027-01-15\n' % products)


if __name__ == '__main__':
    main()
