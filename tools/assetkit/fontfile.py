"""Reads a TrueType font's table directory and character map with the standard library, enough to
tell that it is a font and covers both Hangul and Latin letters."""
import struct

REQUIRED = (b"cmap", b"head", b"hhea", b"hmtx", b"maxp", b"name", b"glyf", b"loca")


class FontError(Exception):
    """A font file that will not serve the game's text."""


def tables(data):
    if data[:4] not in (b"\x00\x01\x00\x00", b"true"):
        raise FontError("not a TrueType font")
    count = struct.unpack(">H", data[4:6])[0]
    found = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if offset + length > len(data):
            raise FontError("table %s runs past the end" % tag.decode("latin-1"))
        found[tag] = data[offset:offset + length]
    missing = [t.decode() for t in REQUIRED if t not in found]
    if missing:
        raise FontError("lacks tables " + ", ".join(missing))
    return found


def bmp_map(cmap):
    """The code points of the font's Unicode BMP subtable (format 4) as a list of ranges."""
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack(">H", cmap[offset:offset + 2])[0] == 4:
            segs = struct.unpack(">H", cmap[offset + 6:offset + 8])[0] // 2
            ends = struct.unpack(">%dH" % segs, cmap[offset + 14:offset + 14 + 2 * segs])
            starts_at = offset + 16 + 2 * segs
            starts = struct.unpack(">%dH" % segs, cmap[starts_at:starts_at + 2 * segs])
            return list(zip(starts, ends))
    raise FontError("no Unicode character map")


def check_font(path, text="가나다한글ABCabc123"):
    with open(path, "rb") as f:
        ranges = bmp_map(tables(f.read())[b"cmap"])
    lacking = [c for c in text if not any(a <= ord(c) <= b for a, b in ranges)]
    if lacking:
        raise FontError("has no glyphs for %s" % "".join(lacking))
