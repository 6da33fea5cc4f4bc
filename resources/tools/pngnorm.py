#!/usr/bin/env python3
"""Rewrite a PNG as 8-bit RGBA, not interlaced, with only IHDR, IDAT and IEND.

The editor embeds these files byte for byte, so they must be reproducible: the
encoder below depends only on Python's zlib at a fixed level, never on whatever
ancillary chunks (gamma, text, time stamps) the renderer chose to write.

usage: pngnorm.py IN.png OUT.png
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
COMPRESSION_LEVEL = 9


def read_chunks(data):
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG file")
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        yield kind, body
        pos += 12 + length
        if kind == b"IEND":
            return


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        if ftype == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif ftype == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif ftype == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif ftype == 4:
            for i in range(stride):
                if i >= bpp:
                    line[i] = (line[i] + paeth(line[i - bpp], prev[i], prev[i - bpp])) & 0xFF
                else:
                    line[i] = (line[i] + prev[i]) & 0xFF
        elif ftype != 0:
            raise ValueError("bad filter type %d" % ftype)
        out[y * stride : (y + 1) * stride] = line
        prev = line
    return out


def decode_rgba(data):
    """Return (width, height, RGBA bytes) for the PNGs a renderer writes:
    8-bit greyscale, RGB, grey+alpha or RGBA, not interlaced."""
    idat = bytearray()
    header = None
    for kind, body in read_chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, ctype, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(ctype)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError("unsupported PNG layout: depth %d, colour type %d, interlace %d"
                         % (depth, ctype, interlace))
    pixels = unfilter(zlib.decompress(bytes(idat)), width, height, channels)
    if channels == 4:
        return width, height, pixels
    rgba = bytearray(width * height * 4)
    for i in range(width * height):
        px = pixels[i * channels : (i + 1) * channels]
        if channels == 1:
            rgba[i * 4 : i * 4 + 4] = bytes((px[0], px[0], px[0], 255))
        elif channels == 2:
            rgba[i * 4 : i * 4 + 4] = bytes((px[0], px[0], px[0], px[1]))
        else:
            rgba[i * 4 : i * 4 + 4] = bytes((px[0], px[1], px[2], 255))
    return width, height, rgba


def filter_rows(pixels, width, height):
    """Per row, keep whichever of None, Sub, Up and Paeth has the smallest sum
    of signed residuals (libpng's own heuristic): fixed rule, so fixed output."""
    bpp = 4
    stride = width * bpp
    prev = bytes(stride)
    out = bytearray()
    for y in range(height):
        line = pixels[y * stride : (y + 1) * stride]
        sub = bytearray(stride)
        up = bytearray(stride)
        pae = bytearray(stride)
        for i in range(stride):
            cur = line[i]
            b = prev[i]
            if i >= bpp:
                a = line[i - bpp]
                c = prev[i - bpp]
            else:
                a = c = 0
            sub[i] = (cur - a) & 0xFF
            up[i] = (cur - b) & 0xFF
            pae[i] = (cur - paeth(a, b, c)) & 0xFF
        best_type, best_row, best_cost = None, None, None
        for ftype, row in ((0, line), (1, sub), (2, up), (4, pae)):
            cost = sum(v if v < 128 else 256 - v for v in row)
            if best_cost is None or cost < best_cost:
                best_type, best_row, best_cost = ftype, row, cost
        out.append(best_type)
        out += best_row
        prev = line
    return bytes(out)


def chunk(kind, body):
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def encode_rgba(width, height, pixels):
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    compressor = zlib.compressobj(COMPRESSION_LEVEL, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY)
    idat = compressor.compress(filter_rows(pixels, width, height)) + compressor.flush()
    return SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        width, height, pixels = decode_rgba(f.read())
    # Fully transparent pixels carry no colour anyone can see; zeroing them
    # keeps whatever the renderer left there from costing bytes.
    for i in range(3, len(pixels), 4):
        if pixels[i] == 0:
            pixels[i - 3] = pixels[i - 2] = pixels[i - 1] = 0
    with open(argv[2], "wb") as f:
        f.write(encode_rgba(width, height, pixels))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
