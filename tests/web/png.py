"""Reads 8-bit, non-interlaced PNG pictures (what Chromium and the game write) into rows of
RGBA bytes, and compares regions of two pictures."""
import struct
import zlib


def read(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        n, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace or kind not in (2, 6):
                raise ValueError("only 8-bit RGB/RGBA, non-interlaced")
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    channels = 4 if kind == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    if channels == 3:
        rows = [bytes(v for i in range(width) for v in (*r[3 * i:3 * i + 3], 255)) for r in rows]
    return width, height, rows


def region_difference(first, second, box):
    """Mean absolute difference of the RGB channels (0..255) over box = (x, y, w, h), and the
    share of pixels that differ by more than 48 in any channel."""
    (_, _, a), (_, _, b) = first, second
    x0, y0, w, h = box
    total, off = 0, 0
    for y in range(y0, y0 + h):
        ra, rb = a[y], b[y]
        for x in range(x0, x0 + w):
            i = 4 * x
            d = (abs(ra[i] - rb[i]), abs(ra[i + 1] - rb[i + 1]), abs(ra[i + 2] - rb[i + 2]))
            total += sum(d)
            off += max(d) > 48
    n = w * h
    return total / (3 * n), off / n
