/*
 * Checks a BMP file against what the stub can paint, counts how many copies a tiled start-up image
 * needs, takes out a bitmap's colour table, builds blank bitmaps and turns PNG artwork into a
 * 24-bit bitmap. Read16 and Read32 read the little-endian header fields at fixed offsets.
 * BitmapColourTable and TilingProblem read those fields without checking the size, so they rely on
 * a bitmap that BitmapProblem has already passed. NewBitmap and BitmapBitsOffset share one layout
 * (54 header bytes, then the table, then the rows), and PngToBitmap fills the rows of a NewBitmap.
 */
#include "builder/bitmap_rules.h"

#include <string.h>

#include "resources/dib_layout.h"
#include "ui/image_rules.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace {

// The caller must make sure that at + 1 lies within b.
uint32_t Read16(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

uint32_t Read32(const std::vector<uint8_t>& b, size_t at)
{
    // The two halves are joined low first: bytes 28 00 00 00 at offset 14 read as 40.
    return Read16(b, at) | Read16(b, at + 2) << 16;
}

const size_t FILE_HEADER_SIZE = 14;

}  // namespace

std::string BitmapProblem(const std::vector<uint8_t>& bmp)
{
    // Eighteen bytes are enough to read the info header's size at offsets 14..17; the later size
    // check covers every field after it.
    if (bmp.size() < FILE_HEADER_SIZE + 4 || bmp[0] != 'B' || bmp[1] != 'M') return "is not a BMP file";
    const uint32_t headerSize = Read32(bmp, 14);
    if (headerSize == 12) return "uses the old 12-byte core header; save it with a 40-byte info header";
    if (headerSize < 40 || headerSize > 1024 || bmp.size() < FILE_HEADER_SIZE + headerSize)
        return "has a damaged info header";
    const int32_t width = int32_t(Read32(bmp, 18));
    const int32_t height = int32_t(Read32(bmp, 22));
    const uint32_t planes = Read16(bmp, 26);
    const uint32_t bitCount = Read16(bmp, 28);
    const uint32_t compression = Read32(bmp, 30);
    const uint32_t colourCount = Read32(bmp, 46);
    // This is tested before the range check, so a negative height gets this reason and not the
    // range message.
    if (height < 0) return "is stored top-down; save it bottom-up";
    if (width <= 0 || height == 0 || width > 65535 || height > 65535)
        return "has a width or height outside 1..65535";
    if (planes != 1) return "has more than one plane";
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return "has " + std::to_string(bitCount) + " bits per pixel; use 1, 4, 8 or 24";
    if (compression != 0) return "is compressed; save it uncompressed (BI_RGB)";
    uint32_t colours = 0;
    if (bitCount != 24) {
        // A count of 0 stands for a full table: 8 bits per pixel gives 256 entries.
        colours = colourCount ? colourCount : 1u << bitCount;
        if (colours > (1u << bitCount)) return "claims more colours than its bit depth holds";
    }
    // The stub finds the bits right after the colour table, whatever the
    // file header says, so the two must agree.
    const uint64_t bitsOffset = FILE_HEADER_SIZE + headerSize + 4ull * colours;
    // For example, a 40-byte header with 256 colours puts the bits at 14 + 40 + 1024 = 1078, and
    // offset 10 must hold exactly that.
    if (Read32(bmp, 10) != bitsOffset) return "has a gap between its colour table and its pixels";
    if (bitsOffset + ImageBitsSize(width, height, int(bitCount)) > bmp.size()) return "ends before its last row of pixels";
    // The reasons above name what to change; the stub's own check, run last,
    // makes sure that nothing it would refuse gets through.
    std::vector<uint8_t> copy = bmp;
    PreparedImage prepared;
    // PrepareImage works on the copy, so bmp stays as it was whatever is done to that buffer.
    if (!PrepareImage(copy.data(), uint32_t(copy.size()), &prepared)) return "is refused by the stub's own check";
    return "";
}

std::string TilingProblem(int index, const std::vector<uint8_t>& bmp)
{
    ImagePlacement place;
    // A start-up image with no placement, or one that is not tiled, always passes.
    if (!StartupImagePlacement(index, LARGEST_SCREEN_WIDTH, LARGEST_SCREEN_HEIGHT, &place) || place.mode == TILE_NONE)
        return "";
    const int width = int(Read32(bmp, 18)), height = int(Read32(bmp, 22));
    int x = place.x, y = place.y;
    int copies = 1;
    while (copies <= MAX_TILE_COPIES && NextTilePosition(place.mode, place.x, width, height, &x, &y)) ++copies;
    if (copies <= MAX_TILE_COPIES) return "";
    return "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels: tiled " +
           (place.mode == TILE_LEFT ? "leftwards" : "leftwards and upwards") + " over a " +
           std::to_string(LARGEST_SCREEN_WIDTH) + " x " + std::to_string(LARGEST_SCREEN_HEIGHT) +
           " screen it takes more than " + std::to_string(MAX_TILE_COPIES) +
           " copies, the most allowed; give a larger tile (for a plain colour, a tile of the area's size)";
}

BitmapColours BitmapColourTable(const std::vector<uint8_t>& bmp)
{
    BitmapColours result{int(Read16(bmp, 28)), {}};
    if (result.bitCount == 24) return result;
    const uint32_t headerSize = Read32(bmp, 14);
    uint32_t colours = Read32(bmp, 46);
    // This uses the same default as BitmapProblem, so the table taken here is the one that was
    // checked there.
    if (colours == 0) colours = 1u << result.bitCount;
    const size_t at = FILE_HEADER_SIZE + headerSize;
    result.table.assign(bmp.begin() + long(at), bmp.begin() + long(at + 4 * colours));
    // The reserved byte of each entry plays no part in painting.
    for (size_t i = 3; i < result.table.size(); i += 4) result.table[i] = 0;
    return result;
}

uint32_t BitmapBitsOffset(int colourCount)
{
    // For example, 0 colours gives 54 and 256 colours give 1078.
    return 14 + 40 + 4 * uint32_t(colourCount);
}

std::vector<uint8_t> NewBitmap(int width, int height, int bitCount, int colourCount)
{
    const uint32_t imageSize = uint32_t(ImageBitsSize(width, height, bitCount));
    const uint32_t bitsOffset = BitmapBitsOffset(colourCount);
    // The buffer starts zeroed, so every field that is not set below stays 0, including
    // compression (BI_RGB).
    std::vector<uint8_t> out(bitsOffset + imageSize, 0);
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + k] = uint8_t(v >> (8 * k));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(out.size()));
    put32(10, bitsOffset);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));  // positive: bottom-up rows
    out[26] = 1;
    out[28] = uint8_t(bitCount);
    put32(34, imageSize);
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    put32(46, uint32_t(colourCount));
    put32(50, uint32_t(colourCount));
    return out;
}

bool IsPng(const std::vector<uint8_t>& data)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.size() >= 8 && memcmp(data.data(), signature, 8) == 0;
}

std::vector<uint8_t> PngToBitmap(const std::vector<uint8_t>& png, std::string& error)
{
    int width = 0, height = 0, channels = 0;
    // stbi takes the length as an int.
    if (png.size() > 0x7FFFFFFF) {
        error = "is too large";
        return {};
    }
    // Asking for 4 channels gives RGBA pixels whatever the PNG stores, which the blend below
    // relies on.
    uint8_t* pixels = stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4);
    if (!pixels) {
        error = std::string("cannot be read as PNG (") + stbi_failure_reason() + ")";
        return {};
    }
    // The cap of 64u << 20 is 67,108,864 pixels.
    if (width > 65535 || height > 65535 || uint64_t(width) * height > (64u << 20)) {
        stbi_image_free(pixels);
        error = "is too large for a start-up image";
        return {};
    }
    const size_t stride = size_t(DibRowSize(width, 24));
    const uint32_t bitsOffset = BitmapBitsOffset(0);
    std::vector<uint8_t> out = NewBitmap(width, height, 24, 0);
    for (int y = 0; y < height; ++y) {
        // The BMP is bottom-up, so PNG row 0 goes to the last stored row.
        uint8_t* row = &out[bitsOffset + size_t(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixels + (size_t(y) * width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                // Blend onto white, the colour of the bands most images sit on.
                const uint32_t v = (uint32_t(p[c]) * p[3] + 255u * (255u - p[3]) + 127) / 255;
                // BMP stores blue, green, red, so channel c goes to byte 2 - c.
                row[3 * x + (2 - c)] = uint8_t(v);
            }
        }
    }
    stbi_image_free(pixels);
    return out;
}
