"""Reads PNG and JPEG files with the standard library, enough to tell that they decode and how big
they are: a PNG's chunks, checksums and inflated size; a JPEG's markers, frame and end."""
import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
JPEG_FRAMES = set(range(0xC0, 0xD0)) - {0xC4, 0xC8, 0xCC}


class ImageError(Exception):
    """A picture that does not decode."""


def png_size(data):
    """(width, height) of a PNG, after checking every chunk and inflating its pixels."""
    if data[:8] != PNG_SIGNATURE:
        raise ImageError("not a PNG")
    at, chunks, idat = 8, [], []
    while at < len(data):
        if at + 12 > len(data):
            raise ImageError("cut short")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc_at = at + 8 + length
        if len(body) < length or crc_at + 4 > len(data):
            raise ImageError("cut short")
        if zlib.crc32(kind + body) != struct.unpack(">I", data[crc_at:crc_at + 4])[0]:
            raise ImageError("chunk %s is damaged" % kind.decode("latin-1"))
        chunks.append((kind, body))
        if kind == b"IDAT":
            idat.append(body)
        at = crc_at + 4
    if not chunks or chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND" or not idat:
        raise ImageError("lacks its header, pixels or end")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if width == 0 or height == 0 or colour not in PNG_CHANNELS:
        raise ImageError("bad header")
    try:
        pixels = zlib.decompress(b"".join(idat))
    except zlib.error as err:
        raise ImageError("pixels do not inflate: %s" % err)
    if not interlace:
        stride = (width * PNG_CHANNELS[colour] * depth + 7) // 8
        if len(pixels) != height * (stride + 1):
            raise ImageError("pixel data of the wrong size")
        if any(f > 4 for f in pixels[::stride + 1]):
            raise ImageError("bad row filter")
    return width, height


def jpeg_size(data):
    """(width, height) of a baseline or progressive JPEG, after walking its markers."""
    if data[:2] != b"\xff\xd8":
        raise ImageError("not a JPEG")
    if data[-2:] != b"\xff\xd9":
        raise ImageError("cut short (no end marker)")
    at, size = 2, None
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise ImageError("damaged marker at byte %d" % at)
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in JPEG_FRAMES:
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            size = (width, height)
        if marker == 0xDA:
            break
        at += 2 + length
    if size is None or 0 in size:
        raise ImageError("no frame before the image data")
    return size


def image_size(path):
    with open(path, "rb") as f:
        data = f.read()
    return png_size(data) if path.endswith(".png") else jpeg_size(data)
