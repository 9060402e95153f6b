#!/usr/bin/env python3
"""Writes the stand-in pictures the client embeds in place of the game's art.

They only have the pixel sizes and layouts the screens are laid out for; the
real pictures replace these files under the same names.
"""
import pathlib
import struct
import zlib

ASSETS = pathlib.Path(__file__).resolve().parent.parent / "assets"


def chunk(kind: bytes, body: bytes) -> bytes:
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_png(name: str, width: int, height: int, colour_type: int, pixel) -> None:
    channels = {0: 1, 6: 4}[colour_type]
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y)[:channels])
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    (ASSETS / name).write_bytes(data)


def main() -> None:
    ASSETS.mkdir(exist_ok=True)
    # Splash logo: 8-bit grey, a light band across a dark field.
    write_png("engine_logo.png", 1000, 466, 0, lambda x, y: (200 if 200 <= y < 266 else 24,))
    # Hero rows: 8-bit RGBA, a framed translucent bar; the selected one brighter.
    def row(fill, edge):
        return lambda x, y: edge if x < 2 or y < 2 or x >= 538 or y >= 58 else fill
    write_png("hero_row_normal.png", 540, 60, 6, row((30, 30, 40, 160), (120, 110, 90, 255)))
    write_png("hero_row_selected.png", 540, 60, 6, row((70, 60, 30, 200), (230, 200, 120, 255)))


if __name__ == "__main__":
    main()
