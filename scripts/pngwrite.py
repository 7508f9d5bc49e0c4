"""Writes RGBA8 PNG files with the standard library only (no imaging package on the build machines)."""
import struct
import zlib


def write_png(path, width, height, rgba):
    """rgba: a bytes-like of width * height * 4 values, top row first."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)  # filter type none
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))
