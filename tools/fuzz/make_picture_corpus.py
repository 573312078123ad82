#!/usr/bin/env python3
"""Writes the hand-built seeds of the reference_record, layer_paste, painting_file, bmp,
tiff, jpeg, webp and jp2 fuzz targets: pictures whose headers name sizes their use
cannot take, whole or cut short, pictures whose decoding costs far more than their
pixels, and painting files whose pictures together are beyond their budget, wherever
in the file they sit. Run once; the output is committed.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')
# The layer_paste target's first byte: the clipboard's own layer, "image/tiff",
# "image/png", "image/jp2", "image/jpeg", "image/webp", "image/bmp".
LAYER_FLAVOUR = 0
TIFF_FLAVOUR = 1
PNG_FLAVOUR = 2
JP2_FLAVOUR = 3
JPEG_FLAVOUR = 4
WEBP_FLAVOUR = 5
BMP_FLAVOUR = 6
PAINTING_LINE2 = b'Zorvik test painting'  # the painting_file target's header line 2


def part(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def bilevel_png(width, height, keep=None):
    """A 1-bit grey PNG of the size, all black: the fewest bytes for its pixels; with
    keep, only its first keep bytes."""
    row = b'\0' * (1 + (width + 7) // 8)
    data = (b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', width, height, 1, 0, 0, 0, 0)) +
            part(b'IDAT', zlib.compress(row * height, 9)) + part(b'IEND', b''))
    return data if keep is None else data[:keep]


def chunk(tag, payload):
    return struct.pack('<Iq', tag, len(payload)) + payload


def bmp_declaring(width, height):
    """A 210-byte 24-bit BMP whose header declares width x height."""
    pixels = b'\x80' * 156
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def tiff_declaring(width, height):
    """An uncompressed 8-bit grey TIFF of one strip whose directory declares width x height,
    holding 16 pixel bytes."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 0),
               (277, 3, 1), (278, 4, height), (279, 4, width * height)]
    pixels_at = 8 + 2 + len(entries) * 12 + 4
    ifd = struct.pack('<H', len(entries))
    for tag, kind, value in entries:
        ifd += struct.pack('<HHII', tag, kind, 1, pixels_at if tag == 273 else value)
    return b'II*\0' + struct.pack('<I', 8) + ifd + struct.pack('<I', 0) + b'\x80' * 16


def jpeg_declaring(width, height, components, progressive):
    """A JPEG whose frame names width x height with the components given as (h, v)
    sampling factors, holding one MCU of flat blocks and then its end: a baseline frame
    codes each block's DC and end of block, a progressive one a first DC scan over all
    components. Its Huffman tables hold the one code each scan uses."""
    def segment(marker, payload):
        return b'\xff' + bytes([marker]) + struct.pack('>H', len(payload) + 2) + payload

    def table(kind):
        return bytes([kind << 4]) + bytes([1] + [0] * 15) + b'\0'

    frame = struct.pack('>BHHB', 8, height, width, len(components))
    for index, (h, v) in enumerate(components):
        frame += bytes([index + 1, (h << 4) | v, 0])
    scan_components = b''.join(bytes([index + 1, 0]) for index in range(len(components)))
    # One bit for each block's DC code (and, in a baseline scan, one for its end of
    # block), padded with ones.
    bits = sum(h * v for h, v in components) * (1 if progressive else 2)
    data = bytes([0xFF >> (bits % 8)]) if bits % 8 else b''
    data = b'\0' * (bits // 8) + data
    return (b'\xff\xd8' + segment(0xDB, b'\0' + b'\1' * 64) + segment(0xC2 if progressive else 0xC0, frame) +
            segment(0xC4, table(0)) + (b'' if progressive else segment(0xC4, table(1))) +
            segment(0xDA, bytes([len(components)]) + scan_components + (b'\0\0\0' if progressive else b'\0\x3f\0')) +
            data + b'\xff\xd9')


def tiff_bilevel(width, height, compression, data):
    """A 1-bit TIFF of one strip, coded as the compression says (4 CCITT group 4, 5 LZW),
    whose directory names width x height, holding the data given."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, compression), (262, 3, 0), (273, 4, 0),
               (277, 3, 1), (278, 4, height), (279, 4, len(data))]
    data_at = 8 + 2 + len(entries) * 12 + 4
    ifd = struct.pack('<H', len(entries))
    for tag, kind, value in entries:
        ifd += struct.pack('<HHII', tag, kind, 1, data_at if tag == 273 else value)
    return b'II*\0' + struct.pack('<I', 8) + ifd + struct.pack('<I', 0) + data


def tiff_file(tags, blocks):
    """A little-endian TIFF of one directory: tags as (tag, type, values) in ascending
    order, type 3 (SHORT) or 4 (LONG), then the blocks of data. StripOffsets and
    TileOffsets (273, 324) get the blocks' places; their byte counts (279, 325) given as
    None get the blocks' sizes."""
    ifd_bytes = 2 + len(tags) * 12 + 4
    size = lambda kind, values: (len(blocks) if values is None else len(values)) * (2 if kind == 3 else 4)
    at = 8 + ifd_bytes + sum(size(kind, values) for _, kind, values in tags if size(kind, values) > 4)
    places = []
    for block in blocks:
        places.append(at)
        at += len(block)
    ifd, outside = struct.pack('<H', len(tags)), b''
    for tag, kind, values in tags:
        if tag in (273, 324):
            values = places
        elif tag in (279, 325) and values is None:
            values = [len(block) for block in blocks]
        packed = b''.join(struct.pack('<H' if kind == 3 else '<I', v) for v in values)
        if len(packed) > 4:
            ifd += struct.pack('<HHII', tag, kind, len(values), 8 + ifd_bytes + len(outside))
            outside += packed
        else:
            ifd += struct.pack('<HHI', tag, kind, len(values)) + packed.ljust(4, b'\0')
    return b'II*\0' + struct.pack('<I', 8) + ifd + struct.pack('<I', 0) + outside + b''.join(blocks)


def tiff_many_samples(planar, tiled, compression, photometric):
    """A 64 x 64 TIFF whose pixels have 65535 samples of 65032 bits each."""
    tags = [(256, 4, [64]), (257, 4, [64]), (258, 3, [65032]), (259, 3, [compression]), (262, 3, [photometric])]
    if not tiled:
        tags += [(273, 4, None)]
    tags += [(277, 3, [65535])]
    if not tiled:
        tags += [(278, 4, [64]), (279, 4, None)]
    if planar:
        tags += [(284, 3, [2])]
    if tiled:
        tags += [(322, 4, [16]), (323, 4, [16]), (324, 4, None), (325, 4, None)]
    return tiff_file(tags, [b'\x80' * 64])


def tiff_lzw_strip_counting(count):
    """A 1-bit LZW TIFF of 16384 x 16384 in one strip, in a file of 20 KB: its strip is the
    last 100 bytes and its byte count says count; the rest is a tag of another program's."""
    return tiff_file([(256, 4, [16384]), (257, 4, [16384]), (258, 3, [1]), (259, 3, [5]), (262, 3, [0]),
                      (273, 4, None), (277, 3, [1]), (278, 4, [16384]), (279, 4, [count]),
                      (65000, 4, [0] * 5120)], [b'\x80' * 100])


def webp_declaring(width, height):
    """A 33-byte lossless WebP whose header names width x height."""
    header = b'\x2f' + struct.pack('<I', (width - 1) | ((height - 1) << 14) | (1 << 28))
    payload = header + b'\0' * 8
    return b'RIFF' + struct.pack('<I', 4 + 8 + len(payload)) + b'WEBP' + b'VP8L' + struct.pack('<I', len(payload)) + \
        payload


def webp_lossy_alpha_declaring(side):
    """A lossy WebP of side x side with an alpha stream that names a colour cache (so that
    libwebp decodes the alpha through whole-picture words), its frame a header and zeros:
    as many bytes as its macroblocks need at the least, no more."""
    bits = (1 << 1) | (1 << 2)  # no transform; a colour cache of 2^1 entries
    for code in range(5):  # no meta codes, then five simple codes of the one symbol 0
        bits |= 0b0001 << (7 + 4 * code)
    alpha = b'\x01' + struct.pack('<Q', bits)  # lossless, no filter
    frame = struct.pack('<I', (1 << 4) | (8 << 5))[:3] + b'\x9d\x01\x2a' + struct.pack('<HH', side, side)
    frame += b'\0' * (((side + 15) // 16) ** 2 // 8 + 16)

    def riff_chunk(tag, payload):
        return tag + struct.pack('<I', len(payload)) + payload + (b'\0' if len(payload) % 2 else b'')
    header = b'\x10\0\0\0' + struct.pack('<I', side - 1)[:3] + struct.pack('<I', side - 1)[:3]
    body = riff_chunk(b'VP8X', header) + riff_chunk(b'ALPH', alpha) + riff_chunk(b'VP8 ', frame)
    return b'RIFF' + struct.pack('<I', 4 + len(body)) + b'WEBP' + body


def jp2_declaring(width, height):
    """A JPEG 2000 file whose one grey tile names width x height, holding one empty packet."""
    def box(kind, payload):
        return struct.pack('>I', len(payload) + 8) + kind + payload

    def segment(marker, payload):
        return struct.pack('>HH', marker, len(payload) + 2) + payload
    siz = struct.pack('>HIIIIIIIIH', 0, width, height, 0, 0, width, height, 0, 0, 1) + bytes([7, 1, 1])
    cod = bytes([0, 0]) + struct.pack('>H', 1) + bytes([0, 5, 4, 4, 0, 1])
    qcd = bytes([0x40]) + bytes([0x48] * 16)
    tile = b'\0\0'
    sot = struct.pack('>HIBB', 0, 12 + 2 + len(tile), 0, 1)
    codestream = (b'\xff\x4f' + segment(0xFF51, siz) + segment(0xFF52, cod) + segment(0xFF5C, qcd) +
                  segment(0xFF90, sot) + b'\xff\x93' + tile + b'\xff\xd9')
    header = box(b'jp2h', box(b'ihdr', struct.pack('>IIHBBBB', height, width, 1, 7, 7, 0, 0)) +
                 box(b'colr', bytes([1, 0, 0]) + struct.pack('>I', 17)))
    return (box(b'jP  ', b'\r\n\x87\n') + box(b'ftyp', b'jp2 ' + struct.pack('>I', 0) + b'jp2 ') + header +
            box(b'jp2c', codestream))


def paint_layer(width, height, colour):
    """An opaque paint layer of one colour in the clipboard's own layer flavour: its data
    container (paper, five run-length planes) and its header container."""
    f32 = lambda v: struct.pack('<f', v)
    u32 = lambda v: struct.pack('<I', v)

    def plane(index, element, size):
        row = u32(width) + element.to_bytes(size, 'little')
        return chunk(0xFF00308A, struct.pack('<iiii', width, height, index, 1) + row * height)
    paper = u32(0xFFFFFFFF) + f32(0.2) + f32(0.5) + f32(0) + f32(0.5) + f32(0) + f32(1) + f32(1) + u32(1) + u32(0)
    planes = plane(0, colour, 4) + plane(1, 0x4000, 2) + plane(2, 0, 2) + plane(3, 0, 1) + plane(4, 0, 1)
    fields = (chunk(0xFF003300, 'big'.encode('utf-16-le') + b'\0\0') + chunk(0xFF003201, u32(0)) +
              chunk(0xFF003304, u32(0)) + chunk(0xFF003307, u32(1)) + chunk(0xFF003308, f32(1.0)) +
              chunk(0xFF003303, u32(0)))
    return (chunk(0xFF003086, chunk(0xFF003087, paper) + chunk(0xFF003089, u32(5)) + planes) +
            chunk(0xFF003302, fields))


def grain_layer(grain, where):
    """A paint layer without planes whose grain picture sits in its data container
    ('data', where the layer writes it), in its header container ('header'), or in a data
    container nested in its data container ('nested')."""
    u32 = lambda v: struct.pack('<I', v)
    paper = u32(0xFFFFFFFF) + struct.pack('<7f', 0.2, 0.5, 0, 0.5, 0, 1, 1) + u32(1) + u32(0)
    grain_chunk = chunk(0xFF003088, grain)
    inside = {'data': grain_chunk, 'nested': chunk(0xFF003086, grain_chunk)}.get(where, b'')
    # Padded to the least a layer's data container holds (its paper and five planes).
    data = chunk(0xFF003087, paper) + inside + chunk(0xFF003089, u32(0)) + chunk(0xFF00ABCD, b'\0' * 128)
    fields = (chunk(0xFF003300, 'grain'.encode('utf-16-le') + b'\0\0') + chunk(0xFF003201, u32(0)) +
              chunk(0xFF003304, u32(0)) + chunk(0xFF003307, u32(1)) + chunk(0xFF003308, struct.pack('<f', 1.0)) +
              chunk(0xFF003303, u32(0)))
    header = fields + (grain_chunk if where == 'header' else b'')
    return chunk(0xFF003086, data) + chunk(0xFF003302, header)


def painting(*chunks, side=64):
    """A painting file of this generation, side x side, with the chunks after its document,
    made whole as the writer's files are (a file lacking what they always hold is refused
    before its pictures are reached): a paint layer when the chunks hold none, then the
    records the writer always writes."""
    name = 'doc'.encode('utf-16-le') + b'\0\0'
    document = chunk(0xFF003002, name + struct.pack('<ii', side, side))
    holds_layer = any(c[:4] == struct.pack('<I', 0xFF003086) for c in chunks)
    layer = b'' if holds_layer else paint_layer(side, side, 0xFFCC2020)
    return (b'Tessivar Project file. \n\r' + PAINTING_LINE2 + b'\n\r' + struct.pack('<I', 0x00020500) + document +
            b''.join(chunks) + layer + always_written_records())


def always_written_records():
    """The records every painting file of this generation holds, with a new painting's values."""
    u32 = lambda v: struct.pack('<I', v)
    f32 = lambda v: struct.pack('<f', v)
    records = [(0xFF003003, u32(0xFF000000)), (0xFF00308E, f32(0)), (0xFF003083, f32(1)), (0xFF003084, f32(0)),
               (0xFF003085, u32(0) * 2), (0xFF003101, f32(72)), (0xFF003400, u32(0)), (0xFF00308B, u32(0)),
               (0xFF00300F, u32(0)), (0xFF003010, u32(1)), (0xFF003012, u32(1)), (0xFF003090, f32(0.4)),
               (0xFF003091, f32(0.5)), (0xFF003092, f32(0)), (0xFF003093, u32(0) * 2)]
    return b''.join(chunk(tag, payload) for tag, payload in records)


def main():
    reference_8192 = chunk(0xFF003500, chunk(0xFF003501, bilevel_png(8192, 8192)))
    seeds = {
        # A reference record whose picture is a whole 8192 x 4096 (128 MiB of pixels, within
        # the fuzzer's limit on one allocation of 256 MiB): past the target's budget for a
        # painting's pictures, refused from its header at once.
        ('reference_record', 'picture_8192'): chunk(0xFF003500, chunk(0xFF003501, bilevel_png(8192, 4096))),
        # Twelve such records in one painting: 3 GiB of pictures from 100 KB of file.
        ('painting_file', 'current_twelve_references.paint'): painting(*([reference_8192] * 12)),
        # A whole opaque layer of 16384 x 16384 in the clipboard's own flavour (first byte 0).
        ('layer_paste', 'layer_16384_square'): bytes([0]) + paint_layer(16384, 16384, 0xFFCC2020),
        # A whole 25000 x 25000 picture on the clipboard.
        ('layer_paste', 'image_png_25000_square'): bytes([PNG_FLAVOUR]) + bilevel_png(25000, 25000),
        # 210 bytes of BMP, and a TIFF of 16 pixel bytes, declaring 65533 x 4096 (1 GiB).
        ('layer_paste', 'image_bmp_beyond_its_bytes'): bytes([BMP_FLAVOUR]) + bmp_declaring(65533, 4096),
        ('layer_paste', 'image_tiff_beyond_its_bytes'): bytes([TIFF_FLAVOUR]) + tiff_declaring(65533, 4096),
        ('bmp', 'beyond_its_bytes.bmp'): bmp_declaring(65533, 4096),
        ('tiff', 'beyond_its_bytes.tif'): tiff_declaring(65533, 4096),
        # A reference record whose picture is a whole 16384 x 16384.
        ('reference_record', 'picture_beyond_the_largest'): chunk(0xFF003500, chunk(0xFF003501,
                                                                                   bilevel_png(16384, 16384))),
        # A pasted picture of 142 bytes whose header says 16384 x 16384.
        ('layer_paste', 'image_png_cut_short'): bytes([PNG_FLAVOUR]) + bilevel_png(16384, 16384, keep=142),
    }
    # A baseline JPEG naming 16000 x 16000 whose data ends after one block, and a
    # progressive one naming 13000 x 13000 whose decoder holds every coefficient of it.
    baseline_16000 = jpeg_declaring(16000, 16000, [(1, 1)], progressive=False)
    progressive_13000 = jpeg_declaring(13000, 13000, [(2, 2), (1, 1), (1, 1)], progressive=True)
    # 1-bit TIFFs naming 16384 x 16384: CCITT group 4 (its end of facsimile block), and
    # LZW with 8 KB of data, enough for the pixels its header names.
    g4_16384 = tiff_bilevel(16384, 16384, 4, b'\0\x10\x01\0\x10\x01')
    lzw_16384 = tiff_bilevel(16384, 16384, 5, b'\x80' + b'\0' * 8199)
    webp_16383 = webp_declaring(16383, 16383)
    jp2_16384 = jp2_declaring(16384, 16384)
    # A CMYK progressive JPEG of 8192 x 8192, the largest picture a reference takes, as
    # a reference record: its decoder holds 512 MiB of coefficients beside its pixels.
    cmyk_reference = chunk(0xFF003500, chunk(0xFF003501, jpeg_declaring(8192, 8192, [(1, 1)] * 4, progressive=True)))
    grain_8192 = bilevel_png(8192, 8192)
    # Lossy WebPs with alpha whose alpha decoding takes whole-picture words: 16000 x 16000
    # (its frame cut), and as a reference 8000 x 8000, over the budget by its decoding.
    webp_alpha_16000 = webp_lossy_alpha_declaring(16000)
    webp_alpha_reference = chunk(0xFF003500, chunk(0xFF003501, webp_lossy_alpha_declaring(8000)))
    seeds.update({
        ('webp', 'lossy_alpha_words_16000_cut.webp'): webp_alpha_16000,
        ('layer_paste', 'image_webp_lossy_alpha_words_16000_cut'): bytes([WEBP_FLAVOUR]) + webp_alpha_16000,
        ('painting_file', 'current_lossy_alpha_webp_reference_8000.paint'): painting(webp_alpha_reference),
    })
    seeds.update({
        ('jpeg', 'baseline_16000_one_block.jpg'): baseline_16000,
        ('jpeg', 'progressive_13000.jpg'): progressive_13000,
        ('jpeg', 'progressive_cmyk_8192.jpg'): jpeg_declaring(8192, 8192, [(1, 1)] * 4, progressive=True),
        ('tiff', 'g4_16384.tif'): g4_16384,
        ('tiff', 'lzw_bilevel_16384.tif'): lzw_16384,
        ('webp', 'lossless_16383.webp'): webp_16383,
        ('jp2', 'tile_16384.jp2'): jp2_16384,
        ('layer_paste', 'image_jpeg_16000_one_block'): bytes([JPEG_FLAVOUR]) + baseline_16000,
        ('layer_paste', 'image_jpeg_progressive_13000'): bytes([JPEG_FLAVOUR]) + progressive_13000,
        ('layer_paste', 'image_tiff_g4_16384'): bytes([TIFF_FLAVOUR]) + g4_16384,
        ('layer_paste', 'image_tiff_lzw_bilevel_16384'): bytes([TIFF_FLAVOUR]) + lzw_16384,
        ('layer_paste', 'image_webp_16383'): bytes([WEBP_FLAVOUR]) + webp_16383,
        ('layer_paste', 'image_jp2_16384'): bytes([JP2_FLAVOUR]) + jp2_16384,
        # A layer of the clipboard's own flavour whose grain is that progressive JPEG.
        ('layer_paste', 'layer_grain_progressive_13000'):
        bytes([LAYER_FLAVOUR]) + grain_layer(progressive_13000, 'data'),
        # Two such references: at the budget by their pixels, far beyond it by their decoding.
        ('painting_file', 'current_two_progressive_cmyk_references.paint'): painting(cmyk_reference, cmyk_reference),
        # 32 layers of a 4096 x 4096 painting, each with an 8192 x 8192 grain in its
        # header container, and the same with each grain in a nested data container.
        ('painting_file', 'current_grains_in_layer_headers.paint'): painting(
            *([grain_layer(grain_8192, 'header')] * 32), side=4096),
        ('painting_file', 'current_grains_in_nested_data.paint'): painting(
            *([grain_layer(grain_8192, 'nested')] * 32), side=4096),
        # 60 image stencils of 4096 x 4096.
        ('painting_file', 'current_sixty_image_stencils.paint'): painting(
            *([chunk(0xFF003800, chunk(0xFF003808, struct.pack('<i', 0)) + chunk(0xFF003809, struct.pack('<i', 0)) +
                     chunk(0xFF00380D, bilevel_png(4096, 4096)))] * 60)),
    })
    # Headers whose fields multiply past 32 bits, a coding libtiff does not have naming
    # 16384 x 16384, and strips whose byte counts name more or fewer bytes than they have.
    tiff_seeds = {
        'samples_65535_bits_65032.tif': tiff_many_samples(False, False, 1, 1),
        'samples_65535_bits_65032_planes.tif': tiff_many_samples(True, False, 5, 2),
        'samples_65535_bits_65032_tiles.tif': tiff_many_samples(False, True, 1, 2),
        'samples_65535_bits_65032_palette.tif': tiff_many_samples(False, False, 32773, 3),
        'coding_libtiff_lacks_16384.tif': tiff_file(
            [(256, 4, [16384]), (257, 4, [16384]), (258, 3, [8]), (259, 3, [32772]), (262, 3, [1]),
             (273, 4, None), (277, 3, [1]), (278, 4, [16384]), (279, 4, None)], [b'\x80' * 8]),
        'strip_of_1_byte_16384.tif': tiff_lzw_strip_counting(1),
        'strip_of_2_gb_16384.tif': tiff_lzw_strip_counting(0x80000000),
        'strip_past_the_end_16384.tif': tiff_lzw_strip_counting(10000),
    }
    for name, data in tiff_seeds.items():
        seeds[('tiff', name)] = data
        seeds[('layer_paste', 'image_tiff_' + name[:-len('.tif')])] = bytes([TIFF_FLAVOUR]) + data
    for (target, name), data in seeds.items():
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
