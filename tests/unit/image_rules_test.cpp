/*
 * Tests the rules behind painting the startup images: the fixed order of entry names, where each
 * image sits and how it repeats for a window size, how a BMP file is checked and normalised, and a
 * strip path that paints a tiled image with fewer, larger blits. Helpers build little-endian BMP
 * bytes by hand so each header field can be set or broken on its own. PrepareImage validates a
 * file and rewrites its header, and its PreparedImage then feeds ImageFitsDepth. The strip tests
 * paint both the copy walk and the strip walk onto Canvas grids and require identical pixels and a
 * bounded blit count.
 */
#include "ui/image_rules.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <climits>

#include <utility>
#include <vector>

#include "test_support.h"

namespace {

// Stores v low byte first, as BMP fields are stored; b must hold 4 bytes from at.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

void Put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

uint32_t Get32(const Bytes& b, size_t at)
{
    // The top byte is widened to uint32_t before its shift, so a byte of 0x80 or more cannot land
    // in a signed int's sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

// A BMP file with a 40-byte header, colours table entries and exactly the
// pixel bits the header implies, plus extra bytes (negative: fewer).
Bytes MakeBmp(int width, int height, int bitCount, uint32_t colorsUsed, int tableEntries, int extra = 0)
{
    // Rows pad to whole 4-byte words: 129 pixels at 8 bits give 1063 / 32 = 33 words, 132 bytes;
    // at 24 bits, 388.
    size_t lineBytes = ((size_t)(width * bitCount + 31) / 32) * 4;
    // A 14-byte file header, a 40-byte info header, 4 bytes per table entry, then height rows; a
    // negative extra shortens the file.
    size_t size = 14 + 40 + 4 * tableEntries + lineBytes * height + extra;
    Bytes b(size, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, (uint32_t)size);
    // Fields sit at the standard BITMAPINFOHEADER offsets: size 14, width 18, height 22, planes
    // 26, depth 28, colours used 46; compression at 30 and image size at 34 stay 0.
    Put32(b, 14, 40);
    Put32(b, 18, (uint32_t)width);
    Put32(b, 22, (uint32_t)height);
    Put16(b, 26, 1);
    Put16(b, 28, (uint16_t)bitCount);
    Put32(b, 46, colorsUsed);
    return b;
}

TEST(ImageRules, EntryNamesInPaintingOrder)
{
    // Index i here is also the index StartupImagePlacement takes; index 0 is the tiled BLUE.
    const char* expected[] = {"BLUE", "DIMENSION", "LOGO", "PINEMARSH", "TOPSHADOW", "ORANGE", "BLUEWHITE", "WHITEBLUE"};
    for (int i = 0; i < IMAGE_ENTRY_COUNT; i++) EXPECT_STREQ(expected[i], ImageEntryNames[i]);
}

TEST(ImageRules, StartupPlacements)
{
    struct Case {
        int index, width, height;
        ImagePlacement expected;
    } cases[] = {
        {0, 1024, 768, {768, 579, TILE_LEFT_UP, 0, 96, 1024, 707}},
        {1, 1024, 768, {10, 12, TILE_NONE, 10, 12, 476, 92}},
        {2, 1024, 768, {849, 615, TILE_NONE, 849, 615, 1075, 768}},
        {3, 1024, 768, {10, 723, TILE_NONE, 10, 723, 215, 755}},
        {4, 640, 480, {576, 0, TILE_LEFT, 0, 0, 640, 11}},
        {4, 512, 384, {414, 0, TILE_LEFT, 0, 0, 478, 11}},
        {5, 640, 480, {478, 0, TILE_NONE, 478, 0, 698, 96}},
        {5, 1024, 768, {804, 0, TILE_NONE, 804, 0, 1024, 96}},
        {6, 1024, 768, {785, 697, TILE_LEFT, 0, 697, 849, 707}},
        {7, 1024, 768, {960, 96, TILE_LEFT, 0, 96, 1024, 106}},
    };
    for (const Case& c : cases) {
        ImagePlacement p;
        ASSERT_EQ(1, StartupImagePlacement(c.index, c.width, c.height, &p)) << c.index;
        const ImagePlacement& e = c.expected;
        EXPECT_EQ(e.x, p.x) << c.index;
        EXPECT_EQ(e.y, p.y) << c.index;
        EXPECT_EQ(e.mode, p.mode) << c.index;
        EXPECT_EQ(e.left, p.left) << c.index;
        EXPECT_EQ(e.top, p.top) << c.index;
        EXPECT_EQ(e.right, p.right) << c.index;
        EXPECT_EQ(e.bottom, p.bottom) << c.index;
    }
    ImagePlacement p;
    EXPECT_EQ(0, StartupImagePlacement(8, 640, 480, &p));
    EXPECT_EQ(0, StartupImagePlacement(-1, 640, 480, &p));
}

// Records the first copy and each position NextTilePosition yields until it returns 0; startX lets
// it restart a row at the first column, and the 1000 cap ends a walk that would never stop.
std::vector<std::pair<int, int>> TilePositions(int mode, int x, int y, int width, int height)
{
    std::vector<std::pair<int, int>> positions;
    int startX = x;
    do {
        positions.push_back({x, y});
        if (positions.size() > 1000) break;
    } while (NextTilePosition(mode, startX, width, height, &x, &y));
    return positions;
}

TEST(ImageRules, BlueTilesRowsUpwardsToRow97)
{
    // A 1024 x 768 screen: rows at 579, 451, 323, 195 and 97, each from
    // x = 768 leftwards to a copy at x <= 0.
    auto positions = TilePositions(TILE_LEFT_UP, 768, 579, 256, 128);
    // 195 - 128 would be 67, above row 97, so the walk ends with a row at 97 rather than stepping
    // a full height.
    std::vector<std::pair<int, int>> expected;
    for (int y : {579, 451, 323, 195, 97})
        for (int x : {768, 512, 256, 0}) expected.push_back({x, y});
    EXPECT_EQ(expected, positions);
}

TEST(ImageRules, TileLeftEndsAtOrLeftOfZero)
{
    // 576 / 64 = 9 steps reach exactly 0, giving 10 copies.
    auto shadow = TilePositions(TILE_LEFT, 576, 0, 64, 11);
    ASSERT_EQ(10u, shadow.size());
    EXPECT_EQ(0, shadow.back().first);
    // 785 - 12 * 64 = 17 is still right of 0, and one more step lands at -47.
    auto odd = TilePositions(TILE_LEFT, 785, 697, 64, 10);
    EXPECT_LE(odd.back().first, 0);
    EXPECT_GT(odd[odd.size() - 2].first, 0);
    EXPECT_EQ(1u, TilePositions(TILE_NONE, 10, 12, 466, 80).size());
    // A start row above 97 paints that one row only.
    auto high = TilePositions(TILE_LEFT_UP, 100, 50, 256, 128);
    EXPECT_EQ(2u, high.size());
}

TEST(ImageRules, PrepareAcceptsPlainDepthsAndNormalisesTheHeader)
{
    struct Case {
        int bitCount;
        uint32_t colorsUsed;
        int tableEntries;
        int expectedColors;
    } cases[] = {{1, 0, 2, 2}, {4, 0, 16, 16}, {8, 0, 256, 256}, {8, 204, 204, 204}, {24, 0, 0, 0}, {24, 16, 0, 0}};
    for (const Case& c : cases) {
        Bytes b = MakeBmp(129, 190, c.bitCount, c.colorsUsed, c.tableEntries);
        PreparedImage image;
        ASSERT_EQ(1, PrepareImage(b.data(), (uint32_t)b.size(), &image)) << c.bitCount << " " << c.colorsUsed;
        EXPECT_EQ(c.expectedColors, image.colorCount);
        EXPECT_EQ((uint32_t)c.expectedColors, Get32(b, 46)) << "biClrUsed normalised";
        // Bits start after the 54 header bytes and the table, e.g. 54 + 4 * 256 = 1078 at 8 bits.
        EXPECT_EQ(14u + 40 + 4 * c.expectedColors, image.bitsOffset);
        uint64_t bits = ImageBitsSize(129, 190, c.bitCount);
        EXPECT_EQ(bits, Get32(b, 34)) << "biSizeImage filled in";
        EXPECT_EQ(bits, image.bitsAvailable);
        EXPECT_EQ(129, image.width);
        EXPECT_EQ(190, image.height);
        EXPECT_EQ(c.bitCount, image.bitCount);
    }
}

TEST(ImageRules, PrepareRefusesWhatCannotBePaintedSafely)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    auto with = [](Bytes b, size_t at, uint32_t v, int width = 4) {
        if (width == 4)
            Put32(b, at, v);
        else
            Put16(b, at, (uint16_t)v);
        return b;
    };
    // Each case changes one field of a valid 10 x 10 8-bit file or builds one at a refused depth;
    // a refusal must leave every byte as it was, so header normalisation can only follow all
    // checks.
    Bytes good = MakeBmp(10, 10, 8, 0, 256);
    cases.push_back({"not BM", with(good, 0, 'X', 2)});
    cases.push_back({"core header", with(good, 14, 12)});
    cases.push_back({"header of 39", with(good, 14, 39)});
    cases.push_back({"header past the file", with(good, 14, 5000)});
    cases.push_back({"16 bits", with(MakeBmp(10, 10, 16, 0, 0, 1 << 20), 28, 16, 2)});
    cases.push_back({"32 bits", MakeBmp(10, 10, 32, 0, 0)});
    cases.push_back({"2 bits", MakeBmp(10, 10, 2, 0, 4)});
    cases.push_back({"two planes", with(good, 26, 2, 2)});
    cases.push_back({"RLE8", with(good, 30, 1)});
    cases.push_back({"top-down", with(good, 22, (uint32_t)-10)});
    cases.push_back({"negative width", with(good, 18, (uint32_t)-10)});
    cases.push_back({"zero width", with(good, 18, 0)});
    cases.push_back({"zero height", with(good, 22, 0)});
    cases.push_back({"width above 65535", with(good, 18, 65536)});
    cases.push_back({"more colours than 8 bits hold", with(MakeBmp(10, 10, 8, 0, 257), 46, 257)});
    cases.push_back({"colour count with high bits", with(good, 46, 0x10000)});
    cases.push_back({"bits one byte short", MakeBmp(10, 10, 8, 0, 256, -1)});
    // The 98 bytes hold the 4-byte row, but colorsUsed 0 at 8 bits implies a 1024-byte table.
    cases.push_back({"colour table cut", MakeBmp(1, 1, 8, 0, 0, 40)});
    // 65535 x 65535 at 8 bits claims 65536-byte rows, about 4.3 billion bytes of bits.
    cases.push_back({"huge claimed size", with(with(good, 18, 65535), 22, 65535)});
    cases.push_back({"too short for a header", Bytes(good.begin(), good.begin() + 53)});
    for (Case& c : cases) {
        Bytes before = c.file;
        PreparedImage image;
        EXPECT_EQ(0, PrepareImage(c.file.data(), (uint32_t)c.file.size(), &image)) << c.what;
        EXPECT_EQ(before, c.file) << c.what << ": a refused file stays unchanged";
    }
}

TEST(ImageRules, AcceptedImagesNeverReachPastTheirBytes)
{
    // Headers with random fields over random sizes: whatever is accepted has
    // its colour table and every scan line inside the file.
    const uint16_t depths[] = {1, 4, 8, 24, 16, 32, 0, 2};
    int accepted = 0;
    for (uint32_t seed = 1; seed <= 3000; seed++) {
        Bytes noise = RandomBytes(16, seed);
        uint32_t size = 54 + (noise[0] | (noise[1] << 8)) % 3000;
        Bytes b = RandomBytes(size, seed + 100000);
        b[0] = 'B';
        b[1] = 'M';
        // Fields are mostly in range, width below 64 and header size often 40, with occasional
        // negative heights, two planes, RLE, refused depths and high colour-count bits, so some
        // files pass and some fail; sizes run from 54 to 3053 bytes.
        Put32(b, 14, noise[2] % 4 == 0 ? 40 : 40 + noise[3] % 100);
        Put32(b, 18, noise[4] % 64);
        Put32(b, 22, (noise[5] % 8 == 0 ? (uint32_t)-(int)(noise[6] % 40) : noise[6] % 64));
        Put16(b, 26, noise[7] % 8 == 0 ? 2 : 1);
        Put16(b, 28, depths[noise[8] % 8]);
        Put32(b, 30, noise[9] % 8 == 0 ? 1 : 0);
        Put32(b, 46, noise[10] % 2 ? 0 : noise[11] | ((noise[12] % 4 == 0) << 16));
        PreparedImage image;
        if (!PrepareImage(b.data(), size, &image)) continue;
        accepted++;
        // ImageBitsSize returns 64 bits, so the sum cannot wrap; the rows the header implies must
        // end within the file for every accepted case.
        ASSERT_LE(image.bitsOffset + ImageBitsSize(image.width, image.height, image.bitCount), (uint64_t)size)
            << "seed " << seed;
        // bitsAvailable is all the bytes after the offset, not just the rows.
        ASSERT_EQ(size - image.bitsOffset, image.bitsAvailable);
    }
    // Requiring over 50 acceptances keeps the bound check from passing only because every file was
    // refused.
    EXPECT_GT(accepted, 50);
}

TEST(ImageRules, SharedHeaderOfAnotherDepthMustFitTheImage)
{
    // A 4-bit image painted through an 8-bit image's header would need twice
    // its bits.
    Bytes b = MakeBmp(64, 10, 4, 0, 16);
    PreparedImage image;
    ASSERT_EQ(1, PrepareImage(b.data(), (uint32_t)b.size(), &image));
    EXPECT_EQ(1, ImageFitsDepth(&image, 4));
    EXPECT_EQ(1, ImageFitsDepth(&image, 1));
    EXPECT_EQ(0, ImageFitsDepth(&image, 8));
    EXPECT_EQ(0, ImageFitsDepth(&image, 24));
    Bytes padded = MakeBmp(64, 10, 4, 0, 16, 320);
    ASSERT_EQ(1, PrepareImage(padded.data(), (uint32_t)padded.size(), &image));
    EXPECT_EQ(1, ImageFitsDepth(&image, 8));
}

TEST(ImageRules, BitsSizeCannotWrap)
{
    // 1 pixel at 8 bits still needs a 4-byte row; 17 one-bit pixels need 3 bytes, padded to 4, for
    // 3 rows.
    EXPECT_EQ(4u, ImageBitsSize(1, 1, 8));
    EXPECT_EQ(388u * 190, ImageBitsSize(129, 190, 24));
    EXPECT_EQ(132u * 190, ImageBitsSize(129, 190, 8));
    EXPECT_EQ(4u * 3, ImageBitsSize(17, 3, 1));
    // At 24 bits 65535 x 65535 needs 196608-byte rows, about 12.9 billion bytes, beyond 32 bits.
    EXPECT_GT(ImageBitsSize(65535, 65535, 24), 0xFFFFFFFFull);
}

}  // namespace

namespace {

// A canvas of image coordinates: what each window pixel shows, as
// column + 1000 * row of the image copy, or -1 where nothing was painted.
struct Canvas {
    int width, height;
    std::vector<int> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels((size_t)w * h, -1) {}
    // Fills the part of a w x h copy at x, y inside the canvas and between clipTop and clipBottom,
    // recording each pixel's place in a tileW x tileH tile; a strip repeats its tile, so a strip
    // and the copies it replaces record the same values.
    void Paint(int x, int y, int w, int h, int clipTop, int clipBottom, int tileW, int tileH)
    {
        for (int py = std::max(y, std::max(clipTop, 0)); py < std::min(y + h, std::min(clipBottom, height)); py++)
            for (int px = std::max(x, 0); px < std::min(x + w, width); px++)
                pixels[(size_t)py * width + px] = (px - x) % tileW + 1000 * ((py - y) % tileH);
    }
};

// Passes the strip size, which each blit paints, and the tile size, which Paint's modulo needs,
// through ForEachStripBlit's void context.
struct StripCanvas {
    Canvas* canvas;
    int stripWidth, stripHeight, tileWidth, tileHeight;
};

// A StripBlit gives only position and vertical clip; the strip's size comes from the context.
void PaintStripBlit(const StripBlit* blit, void* context)
{
    StripCanvas* c = static_cast<StripCanvas*>(context);
    c->canvas->Paint(blit->x, blit->y, c->stripWidth, c->stripHeight, blit->clipTop, blit->clipBottom, c->tileWidth,
                     c->tileHeight);
}

// The copy-by-copy walk, as the stub painted every tiled image before.
long PaintCopies(Canvas* canvas, int mode, int x, int y, int w, int h)
{
    // With a null canvas the walk only counts copies, as the bound test uses it.
    long blits = 0;
    int startX = x;
    do {
        if (canvas) canvas->Paint(x, y, w, h, INT_MIN, INT_MAX, w, h);
        blits++;
    } while (NextTilePosition(mode, startX, w, h, &x, &y));
    return blits;
}

}  // namespace

// A strip paints exactly what the copies painted, on every window pixel.
TEST(ImageRules, StripsPaintWhatTheCopiesPainted)
{
    struct Case {
        int mode, width, height, windowWidth, windowHeight, x, y;
    } cases[] = {
        {TILE_LEFT_UP, 1, 1, 320, 240, 64, 51},    {TILE_LEFT_UP, 3, 7, 320, 240, 64, 51},
        {TILE_LEFT_UP, 5, 2, 300, 200, 290, 150},  {TILE_LEFT_UP, 63, 10, 500, 400, 244, 211},
        {TILE_LEFT_UP, 17, 9, 400, 300, 100, 100}, {TILE_LEFT_UP, 9, 13, 400, 300, 30, 90},
        {TILE_LEFT_UP, 7, 40, 400, 300, 30, 60},   {TILE_LEFT_UP, 100, 3, 400, 300, 300, 150},
        {TILE_LEFT, 1, 11, 640, 100, 576, 0},      {TILE_LEFT, 13, 10, 640, 200, 401, 96},
    };
    for (const Case& c : cases) {
        int kx, ky;
        // StripFactors gives how many copies wide and tall each strip is; a return of 1 means
        // strips apply to this size.
        ASSERT_EQ(StripFactors(c.mode, c.width, c.height, &kx, &ky), 1) << c.width << "x" << c.height;
        Canvas copies(c.windowWidth, c.windowHeight), strips(c.windowWidth, c.windowHeight);
        PaintCopies(&copies, c.mode, c.x, c.y, c.width, c.height);
        StripCanvas context = {&strips, c.width * kx, c.height * ky, c.width, c.height};
        ForEachStripBlit(c.mode, c.x, c.y, c.width, c.height, c.width * kx, c.height * ky, PaintStripBlit, &context);
        int differing = 0;
        // Every window pixel is compared, unpainted ones included, so strips may neither miss nor
        // add a pixel.
        for (size_t i = 0; i < copies.pixels.size(); i++) differing += copies.pixels[i] != strips.pixels[i];
        EXPECT_EQ(differing, 0) << c.mode << " " << c.width << "x" << c.height << " at " << c.x << "," << c.y;
    }
}

// Whatever the image, a paint costs a bounded number of blits: a 1 x 1
// BLUE on a 1920 x 1080 display took about 1.7 million copies.
TEST(ImageRules, BlitsPerPaintAreBounded)
{
    struct Case {
        int width, height, windowWidth, windowHeight;
        long most;
    } cases[] = {
        {1, 1, 1920, 1080, 200}, {1, 1, 3840, 2160, 600}, {2, 1, 3840, 2160, 600}, {1, 63, 3840, 2160, 600},
        {63, 63, 3840, 2160, 600},
    };
    for (const Case& c : cases) {
        ImagePlacement place;
        ASSERT_EQ(StartupImagePlacement(0, c.windowWidth, c.windowHeight, &place), 1);
        int kx, ky;
        ASSERT_EQ(StripFactors(place.mode, c.width, c.height, &kx, &ky), 1);
        long blits = ForEachStripBlit(place.mode, place.x, place.y, c.width, c.height, c.width * kx, c.height * ky,
                                      nullptr, nullptr);
        EXPECT_LE(blits, c.most) << c.width << "x" << c.height << " on " << c.windowWidth << "x" << c.windowHeight;
        // Strips must also take under a fifth of the blits the copy walk needs for the same
        // placement.
        EXPECT_LT(blits * 5, PaintCopies(nullptr, place.mode, place.x, place.y, c.width, c.height));
    }
    // The product's own artwork keeps painting copy by copy.
    int kx, ky;
    // These sizes and a TILE_NONE image return 0, so kx and ky are not read here.
    EXPECT_EQ(StripFactors(TILE_LEFT_UP, 256, 128, &kx, &ky), 0);
    EXPECT_EQ(StripFactors(TILE_LEFT, 64, 10, &kx, &ky), 0);
    EXPECT_EQ(StripFactors(TILE_NONE, 1, 1, &kx, &ky), 0);
}

// A strip repeats the image's pixels at every depth, padding each row.
TEST(ImageRules, StripBitsRepeatThePixels)
{
    // For each depth a 3 x 2 image from values is tiled 3 x 2 times, and every output pixel must
    // equal values[y % h][x % w]; set 24-bit pixels are one fixed colour, set packed pixels have
    // every bit on.
    for (int bitCount : {1, 4, 8, 24}) {
        const int w = 3, h = 2, kx = 3, ky = 2;
        // Input rows pad to 4 bytes: 3 pixels at 24 bits are 9 bytes, padded to 12.
        int rowSize = (int)((w * bitCount + 31) / 32 * 4);
        std::vector<uint8_t> bits((size_t)rowSize * h, 0);
        int values[h][w] = {{1, 0, 1}, {0, 1, 1}};
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (!values[y][x]) continue;
                uint8_t* row = &bits[(size_t)y * rowSize];
                if (bitCount == 24) {
                    row[3 * x] = 0xEF, row[3 * x + 1] = 0xCD, row[3 * x + 2] = 0xAB;
                } else {
                    // Packed pixels fill each byte from its top bit, so pixel x spans bits x *
                    // bitCount onwards counted from bit 7.
                    for (int bit = x * bitCount; bit < (x + 1) * bitCount; bit++) row[bit / 8] |= (uint8_t)(0x80 >> (bit % 8));
                }
            }
        int outRowSize = (int)((w * kx * bitCount + 31) / 32 * 4);
        // The 0xEE fill makes pixel bytes that TileImageBits leaves unwritten fail the checks
        // below.
        std::vector<uint8_t> out((size_t)outRowSize * h * ky, 0xEE);
        TileImageBits(bits.data(), w, h, bitCount, kx, ky, out.data());
        for (int y = 0; y < h * ky; y++)
            for (int x = 0; x < w * kx; x++) {
                int bit = x * bitCount;
                // Only the pixel's first bit is read; set packed pixels have all bits on, so it
                // tells set from unset.
                int set = (out[(size_t)y * outRowSize + bit / 8] >> (7 - bit % 8)) & 1;
                if (bitCount == 24) {
                    const uint8_t* p = &out[(size_t)y * outRowSize + x * 3];
                    set = p[0] == 0xEF && p[1] == 0xCD && p[2] == 0xAB;
                    // An unset 24-bit pixel must be all zero, not the filler.
                    EXPECT_TRUE(set || (p[0] == 0 && p[1] == 0 && p[2] == 0));
                }
                EXPECT_EQ(set, values[y % h][x % w]) << bitCount << " bits at " << x << "," << y;
            }
    }
}
