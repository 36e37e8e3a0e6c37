#!/usr/bin/python3
"""Checks an updater that refontis-patch make-updater made from a prebuilt refontis.exe, with
pefile as the independent reader: every resource of the prebuilt program except the data
(INIFILE, FONT_PA, PRODCODE) is there byte for byte (same type, name and language), the data
resources hold exactly the data of DATA_DIR/resources.list, PRODCODE 1 holds the codes of
DATA_DIR/product_codes.txt (comma-separated ASCII), every section but the resources carries
the same bytes, the imports are the same, the load configuration still loads the imports from
System32 only, the image size fits the sections, the checksum is
right and no debug section is left. With --signed the program must carry a signature; without, none.

The configuration and the patches are read from the compressed payload (Python's lzma) unless
--store says the updater was made with them raw.

Usage: check_rewritten_exe.py PREBUILT.exe MADE.exe DATA_DIR [--signed] [--store]
"""
import os
import sys

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from payload_oracle import unpack  # noqa: E402

DATA_TYPES = {'INIFILE', 'FONT_PA', 'PAYLOAD', 'PRODCODE'}


def key(entry):
    return str(entry.name) if entry.name is not None else entry.id


def resources(pe):
    found = {}
    if not hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
        return found
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for lang in n.directory.entries:
                data = lang.data.struct
                found[(key(t), key(n), lang.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def main():
    prebuilt_path, made_path, data_dir = sys.argv[1:4]
    signed = '--signed' in sys.argv[4:]
    prebuilt, made = pefile.PE(prebuilt_path), pefile.PE(made_path)
    problems = []
    before, after = resources(prebuilt), resources(made)
    kept = {k: v for k, v in before.items() if k[0] not in DATA_TYPES}
    others = {k: v for k, v in after.items() if k[0] not in DATA_TYPES}
    for k, v in kept.items():
        if k not in others:
            problems.append('resource %r is gone' % (k,))
        elif others[k] != v:
            problems.append('resource %r changed' % (k,))
    for k in others.keys() - kept.keys():
        problems.append('resource %r was added' % (k,))
    if not kept:
        problems.append('the prebuilt program has no resources to keep: nothing was compared')

    expected = {}
    with open(os.path.join(data_dir, 'resources.list'), encoding='utf-8') as listing:
        for line in listing:
            if line.strip() and not line.startswith('#'):
                kind, ident, path = line.rstrip('\n').split(' ', 2)
                with open(os.path.join(data_dir, path), 'rb') as f:
                    expected[(kind, int(ident))] = f.read()
    carried = {(k[0], k[1]): v for k, v in after.items() if k[0] in DATA_TYPES}
    # The configuration and the patches travel in the compressed payload unless made with --store.
    packed = carried.pop(('PAYLOAD', 1), None)
    if packed is not None:
        for kind, ident, data in unpack(packed):
            if (kind, ident) in carried:
                problems.append('%s %d is both raw and in the payload' % (kind, ident))
            carried[(kind, ident)] = data
    expected_layout = '--store' not in sys.argv[4:]
    if (packed is not None) != expected_layout:
        problems.append('the data is %s, not as made' % ('packed' if packed is not None else 'raw'))
    if carried != expected:
        problems.append('the data resources are not those of %s: %s' % (
            data_dir, sorted(set(carried) ^ set(expected)) or 'same names, other bytes'))
    if len([k for k in after if k[0] in DATA_TYPES]) != len(carried) - (len(unpack(packed)) - 1 if packed else 0):
        problems.append('a data resource is there in more than one language')
    # The product codes are the maker's, whatever the prebuilt program carried.
    with open(os.path.join(data_dir, 'product_codes.txt'), encoding='ascii') as f:
        codes = f.read().split()
    if not codes:
        problems.append('%s/product_codes.txt names no code: nothing to compare' % data_dir)
    if carried.get(('PRODCODE', 1)) != ','.join(codes).encode('ascii'):
        problems.append('PRODCODE 1 is %r, not the codes of product_codes.txt %r' % (
            carried.get(('PRODCODE', 1)), codes))

    made_sections = {s.Name.rstrip(b'\0'): s for s in made.sections}
    for s in prebuilt.sections:
        name = s.Name.rstrip(b'\0')
        if name == b'.rsrc':
            continue
        twin = made_sections.get(name)
        if twin is None or twin.get_data() != s.get_data():
            problems.append('section %s differs' % name.decode())
        elif name != b'.reloc' and twin.VirtualAddress != s.VirtualAddress:
            problems.append('section %s moved' % name.decode())
    debug = [s.Name.rstrip(b'\0').decode() for s in made.sections
             if s.Name.startswith(b'.debug') or s.Name.startswith(b'/')]
    if debug:
        problems.append('debug sections left: %s' % ', '.join(debug))
    imports = lambda pe: [(d.dll, [i.name for i in d.imports]) for d in pe.DIRECTORY_ENTRY_IMPORT]
    if imports(made) != imports(prebuilt):
        problems.append('the imports differ')
    # The load configuration that keeps planted DLLs out stays in force.
    entry = pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG']
    config = lambda pe: (pe.OPTIONAL_HEADER.DATA_DIRECTORY[entry].VirtualAddress,
                         pe.OPTIONAL_HEADER.DATA_DIRECTORY[entry].Size)
    if config(made) != config(prebuilt) or not hasattr(made, 'DIRECTORY_ENTRY_LOAD_CONFIG'):
        problems.append('the load configuration entry moved or went: %r, before %r' % (
            config(made), config(prebuilt)))
    else:
        fields = made.DIRECTORY_ENTRY_LOAD_CONFIG.struct
        flags = getattr(fields, 'DependentLoadFlags', getattr(fields, 'Reserved1', None))
        if flags != 0x800:
            problems.append('DependentLoadFlags is %r, not 0x800 (System32 only)' % flags)
    last = made.sections[-1]
    align = made.OPTIONAL_HEADER.SectionAlignment
    end = last.VirtualAddress + (max(last.Misc_VirtualSize, last.SizeOfRawData) + align - 1) // align * align
    if made.OPTIONAL_HEADER.SizeOfImage != end:
        problems.append('SizeOfImage %#x, the sections end at %#x' % (made.OPTIONAL_HEADER.SizeOfImage, end))
    if not made.verify_checksum():
        problems.append('the image checksum is wrong')
    security = made.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_SECURITY']]
    if bool(security.Size) != signed:
        problems.append('a signature is %s' % ('missing' if signed else 'there, unasked'))

    for problem in problems:
        print('FAIL %s: %s' % (made_path, problem))
    if problems:
        return 1
    print('ok   %s: %d resources of %s kept byte for byte, %d data resources of %s (product codes %s), '
          'sections, imports, image size and checksum right, no debug section%s' % (
              made_path, len(kept), os.path.basename(prebuilt_path), len(carried), data_dir,
              carried[('PRODCODE', 1)].decode('ascii'),
              ', signed' if signed else ''))
    return 0


if __name__ == '__main__':
    sys.exit(main())
