/*
 * Computes where each of the eight start-up images sits in the client area and which rectangle to
 * invalidate once it loads. It also steps through the tiled copies of an image one by one, and for
 * small tiles builds a strip of copies that ForEachStripBlit paints in fewer blits over the same
 * pixels. PrepareImage checks a BMP read into memory, patches its info header in place and reports
 * where its bits start. ImageFitsDepth compares those bits against the size another depth would
 * need. No state is kept between calls, and callers own every buffer.
 */
#include "ui/image_rules.h"

#include "resources/dib_layout.h"

#include <string.h>

namespace {

// The top edge of the area a TILE_LEFT_UP image invalidates, one row above TILE_TOP.
const int TOP_BAND = 96;
const int TILE_TOP = 97;    // the highest row a TILE_LEFT_UP copy starts at

struct StartupImage {
    int areaWidth, areaHeight, mode;
};

// One entry per start-up index gives the size of the area invalidated after it loads and its
// tiling mode. Indexes 4, 6 and 7 repeat leftwards, and index 0 also fills rows upwards.
const StartupImage StartupImages[IMAGE_ENTRY_COUNT] = {
    {256, 128, TILE_LEFT_UP}, {466, 80, TILE_NONE}, {226, 153, TILE_NONE}, {205, 32, TILE_NONE},
    {64, 11, TILE_LEFT},      {220, 96, TILE_NONE}, {64, 10, TILE_LEFT},   {64, 10, TILE_LEFT},
};

uint32_t Read32(const uint8_t* p)
{
    // p[3] is widened before the shift by 24, so a set top bit does not land in an int's sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint16_t Read16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

void Write32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

}  // namespace

int StartupImagePlacement(int index, int width, int height, ImagePlacement* out)
{
    if (index < 0 || index >= IMAGE_ENTRY_COUNT) return 0;
    int x = 0, y = 0;
    switch (index) {
    // Each case anchors the image to an edge of the client area; for 640x480, index 0 lands at
    // (384, 291).
    case 0: x = width - 256; y = height - 189; break;
    case 1: x = 10; y = 12; break;
    case 2: x = width - 175; y = height - 153; break;
    case 3: x = 10; y = height - 45; break;
    // Indexes 4 and 5 sit on the top edge, right-aligned but held to x 414 and 478. At width 600,
    // index 4 stays at 536 while index 5's 380 becomes 478.
    case 4: x = width - 64 < 478 ? 414 : width - 64; y = 0; break;
    case 5: x = width - 220 < 478 ? 478 : width - 220; y = 0; break;
    case 6: x = width - 239; y = height - 71; break;
    case 7: x = width - 64; y = 96; break;
    }
    const StartupImage& image = StartupImages[index];
    out->x = x;
    out->y = y;
    out->mode = image.mode;
    // Tiled copies reach x <= 0, so their area starts at the left edge, and TILE_LEFT_UP's also
    // starts at TOP_BAND. For index 0 at 640x480 this gives left 0, top 96, right 640 and bottom
    // 419.
    out->left = image.mode == TILE_NONE ? x : 0;
    out->top = image.mode == TILE_LEFT_UP ? TOP_BAND : y;
    out->right = x + image.areaWidth;
    out->bottom = y + image.areaHeight;
    return 1;
}

int NextTilePosition(int mode, int startX, int width, int height, int* x, int* y)
{
    if (mode != TILE_LEFT && mode != TILE_LEFT_UP) return 0;
    // Steps left by one image width while the copy just painted was still at x > 0; x may go
    // negative, leaving the window to clip that copy.
    if (*x > 0) {
        *x -= width;
        return 1;
    }
    // At a row's end TILE_LEFT stops, while TILE_LEFT_UP climbs one height, clamped to TILE_TOP.
    // For example, height 128 from y 291 gives rows at 291, 163 and 97 (35 clamped), then it
    // stops.
    if (mode == TILE_LEFT || *y <= TILE_TOP) return 0;
    *y -= height;
    if (*y < TILE_TOP) *y = TILE_TOP;
    *x = startX;
    return 1;
}

int StripFactors(int mode, int width, int height, int* kx, int* ky)
{
    *kx = 1;
    *ky = 1;
    if (mode != TILE_LEFT && mode != TILE_LEFT_UP) return 0;
    // Copies across are the ceiling of STRIP_SIDE / width: a 10-pixel image gets 13 copies, 130
    // pixels wide. Only TILE_LEFT_UP stacks copies upwards.
    if (width < STRIP_MIN_TILE) *kx = (STRIP_SIDE + width - 1) / width;
    if (mode == TILE_LEFT_UP && height < STRIP_MIN_TILE) *ky = (STRIP_SIDE + height - 1) / height;
    return *kx > 1 || *ky > 1;
}

namespace {

int PixelAt(const uint8_t* row, int x, int bitCount)
{
    switch (bitCount) {
    // 1-bit and 4-bit pixels are packed most significant first, and a 24-bit pixel is its three
    // bytes in file order.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
    case 8: return row[x];
    default: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    }
}

void SetPixelAt(uint8_t* row, int x, int bitCount, int value)
{
    switch (bitCount) {
    case 1:
        // The pixel's bits are cleared before value is ORed in, so value has to fit the depth
        // already.
        row[x >> 3] = (uint8_t)((row[x >> 3] & ~(0x80 >> (x & 7))) | (value << (7 - (x & 7))));
        break;
    case 4:
        row[x >> 1] = (uint8_t)(x & 1 ? (row[x >> 1] & 0xF0) | value : (row[x >> 1] & 0x0F) | (value << 4));
        break;
    case 8:
        row[x] = (uint8_t)value;
        break;
    default:
        row[3 * x] = (uint8_t)value;
        row[3 * x + 1] = (uint8_t)(value >> 8);
        row[3 * x + 2] = (uint8_t)(value >> 16);
    }
}

}  // namespace

void TileImageBits(const uint8_t* bits, int width, int height, int bitCount, int kx, int ky, uint8_t* out)
{
    // out must hold outRowSize * height * ky bytes.
    uint32_t rowSize = (uint32_t)DibRowSize(width, bitCount);
    uint32_t outRowSize = (uint32_t)DibRowSize(width * kx, bitCount);
    for (int y = 0; y < height * ky; y++) {
        // Output row y repeats source row y % height, and pixel x repeats source pixel x % width.
        const uint8_t* row = bits + (y % height) * rowSize;
        uint8_t* outRow = out + y * outRowSize;
        // Zeroed first because packed pixels are written by masking into existing bytes, and the
        // row padding stays 0.
        for (uint32_t i = 0; i < outRowSize; i++) outRow[i] = 0;
        for (int x = 0; x < width * kx; x++) SetPixelAt(outRow, x, bitCount, PixelAt(row, x % width, bitCount));
    }
}

int ForEachStripBlit(int mode, int startX, int startY, int width, int height, int stripWidth, int stripHeight,
                     void (*blit)(const StripBlit* strip, void* context), void* context)
{
    // Rows of strips, each row right-aligned with the first copy's right
    // edge and repeated leftwards until it reaches x <= 0.
    struct Band {
        int bottom;       // the strips' bottom edge (exclusive)
        int clipTop, clipBottom;
    } bands[2];
    int count = 0;
    // Every strip row is right-aligned to the first copy's right edge.
    int right = startX + width;
    if (mode == TILE_LEFT_UP && startY > TILE_TOP) {
        // Copies upwards from startY, then a last row moved down to
        // TILE_TOP, which paints its height over what lies below it.
        bands[0] = Band{startY + height, TILE_TOP + height, startY + height};
        // The top band's strips end at TILE_TOP + stripHeight and paint only the rows of the copy
        // that was clamped to TILE_TOP.
        bands[1] = Band{TILE_TOP + stripHeight, TILE_TOP, TILE_TOP + height < startY + height ? TILE_TOP + height
                                                                                               : startY + height};
        count = 2;
    } else {
        bands[0] = Band{startY + height, startY, startY + height};
        count = 1;
    }
    int blits = 0;
    for (int b = 0; b < count; b++) {
        const Band& band = bands[b];
        // A band with an empty clip range paints nothing.
        if (band.clipTop >= band.clipBottom) continue;
        // Strip rows step up from the band's bottom until one reaches clipTop, and each row steps
        // left until x <= 0. With right 640 and strips 130 wide, x goes 510, 380, 250, 120, -10.
        for (int y = band.bottom - stripHeight;; y -= stripHeight) {
            int x = right - stripWidth;
            for (;;) {
                StripBlit strip = {x, y, band.clipTop, band.clipBottom};
                // With a null blit the function only counts, giving the number of blits without
                // painting.
                if (blit) blit(&strip, context);
                blits++;
                if (x <= 0) break;
                x -= stripWidth;
            }
            if (y <= band.clipTop) break;
        }
    }
    return blits;
}

uint64_t ImageBitsSize(int width, int height, int bitCount)
{
    // Kept in 64 bits because 65535 x 65535 at 24 bits needs about 12.9 billion bytes.
    return DibRowSize(width, bitCount) * (uint64_t)height;
}

int ImageFitsDepth(const PreparedImage* image, int bitCount)
{
    // An 8-bit 100x10 image drawn through a 24-bit header needs 3000 bytes of bits, not 1000.
    return ImageBitsSize(image->width, image->height, bitCount) <= image->bitsAvailable;
}

int PrepareImage(uint8_t* file, uint32_t size, PreparedImage* out)
{
    const uint32_t fileHeader = 14;
    const uint32_t infoHeader = 40;
    if (size < fileHeader + infoHeader) return 0;
    if (file[0] != 'B' || file[1] != 'M') return 0;
    uint8_t* info = file + fileHeader;
    uint32_t headerSize = Read32(info);
    // 40 (info), 52/56 (with masks), 108 (V4), 124 (V5); 12 is the core header.
    if (headerSize < infoHeader || headerSize > 124 || headerSize > size - fileHeader) return 0;
    int32_t width = (int32_t)Read32(info + 4);
    int32_t height = (int32_t)Read32(info + 8);
    uint16_t planes = Read16(info + 12);
    uint16_t bitCount = Read16(info + 14);
    uint32_t compression = Read32(info + 16);
    uint32_t colorsUsed = Read32(info + 32);
    // Compression 0 is uncompressed RGB; any other value is refused.
    if (planes != 1 || compression != 0) return 0;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return 0;
    // A negative height means top-down bits, so it is refused along with zero.
    if (width <= 0 || width > 65535 || height <= 0 || height > 65535) return 0;

    uint32_t colors = 0;
    if (bitCount != 24) {
        // A biClrUsed of 0 means the full table for the depth, so 8 bits gives 256 entries.
        colors = colorsUsed == 0 ? 1u << bitCount : colorsUsed;
        if (colors > (1u << bitCount)) return 0;
    }
    // The bits follow the file header, the declared info header and 4 bytes per colour: 14 + 40 +
    // 1024 = 1078 for a full 8-bit table.
    uint64_t bitsOffset = (uint64_t)fileHeader + headerSize + 4 * (uint64_t)colors;
    uint64_t bitsSize = ImageBitsSize(width, height, bitCount);
    if (bitsOffset + bitsSize > size) return 0;

    // biClrUsed becomes the count worked out above, and biSizeImage at offset 20 is filled only
    // when it is zero.
    Write32(info + 32, colors);
    if (Read32(info + 20) == 0) Write32(info + 20, (uint32_t)bitsSize);
    out->bitsOffset = (uint32_t)bitsOffset;
    out->bitsAvailable = size - (uint32_t)bitsOffset;
    out->width = width;
    out->height = height;
    out->bitCount = bitCount;
    out->colorCount = (int)colors;
    return 1;
}
