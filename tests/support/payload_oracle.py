"""The updater's compressed payload read with Python's own lzma module (liblzma), an independent
reader of the LZMA stream, and zlib's CRC-32: for the tests and benchmarks that check what
make-updater wrote.

Layout (big-endian): "RFTZ" | version u16 | LZMA properties (5) | decoded size u32 |
stream size u32 | CRC-32 u32 | raw LZMA stream; decoded: count u32 | count x (type 8 bytes,
id u32, length u32) | the entries' bytes in order.
"""
import lzma
import struct
import zlib

HEADER = struct.Struct('>4sH5sIII')


def unpack(resource):
    """[(type, id, bytes)] of a PAYLOAD resource; AssertionError when it is not sound."""
    magic, version, props, decoded_size, stream_size, crc = HEADER.unpack_from(resource)
    assert magic == b'RFTZ' and version == 1, (magic, version)
    stream = resource[HEADER.size:]
    assert len(stream) == stream_size, (len(stream), stream_size)
    # The .lzma ("alone") container is the properties, the decoded size and the raw stream.
    alone = props + struct.pack('<Q', decoded_size) + stream
    decoded = lzma.LZMADecompressor(format=lzma.FORMAT_ALONE).decompress(alone)
    assert len(decoded) == decoded_size and zlib.crc32(decoded) == crc
    count, = struct.unpack_from('>I', decoded)
    entries, at = [], 4 + 16 * count
    for i in range(count):
        kind, ident, length = struct.unpack_from('>8sII', decoded, 4 + 16 * i)
        entries.append((kind.rstrip(b'\0').decode('ascii'), ident, decoded[at:at + length]))
        at += length
    assert at == len(decoded), 'bytes left after the entries'
    return entries


def expand(records):
    """Resource records [(type, id, bytes)] with a PAYLOAD record replaced by its entries."""
    out = []
    for kind, ident, data in records:
        out.extend(unpack(data) if (kind, ident) == ('PAYLOAD', 1) else [(kind, ident, data)])
    return out
