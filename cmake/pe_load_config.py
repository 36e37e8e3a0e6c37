#!/usr/bin/env python3
"""Points a linked Windows program's load configuration entry (data directory 10) at its
_load_config_used structure, which this build's linker leaves unset. The structure's address
comes from the link map; its bytes are checked before the entry is written.

Usage: pe_load_config.py EXE MAP
"""
import re
import struct
import sys

LOAD_CONFIG = 10
DEPENDENT_LOAD_FLAGS = {False: 54, True: 78}  # field offset, by PE32+


def main(exe, map_path):
    data = bytearray(open(exe, "rb").read())
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{exe}: no PE image")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    plus = struct.unpack_from("<H", data, optional)[0] == 0x20B
    base = struct.unpack_from("<Q" if plus else "<I", data, optional + (24 if plus else 28))[0]
    directories = optional + (112 if plus else 96)
    # The map names symbols as the source does, without i386's leading underscore.
    symbol = "_load_config_used"
    found = re.findall(r"^\s+0x([0-9a-fA-F]+)\s+" + re.escape(symbol) + r"\s*$",
                       open(map_path, encoding="latin-1").read(), re.M)
    if len(found) != 1:
        sys.exit(f"{map_path}: {symbol} found {len(found)} times, not once")
    rva = int(found[0], 16) - base
    for i in range(sections):
        vsize, vaddr, rawsize, rawptr = struct.unpack_from("<IIII", data, optional + optional_size + 40 * i + 8)
        if vaddr <= rva < vaddr + max(vsize, rawsize) and rva - vaddr < rawsize:
            at = rawptr + rva - vaddr
            break
    else:
        sys.exit(f"{exe}: {symbol} at RVA {rva:#x} lies in no section's data")
    (size,) = struct.unpack_from("<I", data, at)
    (flags,) = struct.unpack_from("<H", data, at + DEPENDENT_LOAD_FLAGS[plus])
    if size < DEPENDENT_LOAD_FLAGS[plus] + 2 or size > 0x200 or flags != 0x800:
        sys.exit(f"{exe}: the structure at RVA {rva:#x} is no load configuration of this build")
    struct.pack_into("<II", data, directories + 8 * LOAD_CONFIG, rva, size)
    open(exe, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
