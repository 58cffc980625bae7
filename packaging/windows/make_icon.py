#!/usr/bin/env python3
"""Packs PNG pictures of the product icon into one Windows .ico (PNG entries, as Windows reads
them since Vista). The pictures come from the Linux build's picture tool:
    for s in 16 24 32 48 64 128 256; do
      QT_QPA_PLATFORM=offscreen build/tools/ordilux_render_art --icon resources/art/about.svg $s.png $s
    done
    packaging/windows/make_icon.py packaging/windows/ordilux.ico 16.png 24.png ... 256.png
Run by hand when the drawing changes; the .ico is committed."""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG picture")
    return struct.unpack(">II", data[16:24])


def main(out, pictures):
    images = [open(p, "rb").read() for p in pictures]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, body = b"", b""
    for data in images:
        width, height = png_size(data)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        body += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + body)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
