// Draws the setup stub's artwork: the wizard's side panel (a pine-and-marsh
// dusk under the product name) as an 8-bit RLE bitmap in full colour and in
// eight colours for palette displays, and the setup and uninstall icons (32 x 32, 16 colours).
// Everything is computed, so the build is reproducible and the files small.
//
//   make_resource_art <output directory>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/dib_layout.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
    // Packs the three channels into one 24-bit key, giving std::map a strict order for building
    // the palette.
    bool operator<(const Rgb& o) const { return (r << 16 | g << 8 | b) < (o.r << 16 | o.g << 8 | o.b); }
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb Mix(Rgb a, Rgb b, double t)
{
    // Clamping lets callers pass ratios slightly outside 0..1 without the channel values
    // overflowing a byte.
    t = std::clamp(t, 0.0, 1.0);
    return {(uint8_t)std::lround(a.r + (b.r - a.r) * t), (uint8_t)std::lround(a.g + (b.g - a.g) * t),
            (uint8_t)std::lround(a.b + (b.b - a.b) * t)};
}

struct Image {
    int width, height;
    std::vector<Rgb> pixels;   // top-down
    Image(int w, int h) : width(w), height(h), pixels(w * h, Rgb{0, 0, 0}) {}
    void Set(int x, int y, Rgb c)
    {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * width + x] = c;
    }
    Rgb Get(int x, int y) const { return pixels[y * width + x]; }
};

// 5 x 7 capitals for the few words the panel shows.
const std::map<char, std::vector<const char*>> Glyphs = {
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {' ', {"..", "..", "..", "..", "..", "..", ".."}},
};

int TextWidth(const std::string& text, int scale)
{
    int width = 0;
    // Each glyph takes its own width plus one column of gap. The trailing gap is then removed:
    // "SETUP" at scale 1 has five glyphs of five columns, 5 × 6 − 1 = 29, and it is centred at
    // (129 − 29) / 2 = 50.
    for (char c : text) width += ((int)strlen(Glyphs.at(c)[0]) + 1) * scale;
    return width - scale;
}

void DrawText(Image& image, const std::string& text, int x, int y, int scale, Rgb colour)
{
    int cx = x;
    for (char c : text) {
        // Glyphs.at throws std::out_of_range for a character with no glyph, and main reports it
        // through its std::exception handler.
        const auto& rows = Glyphs.at(c);
        int w = (int)strlen(rows[0]);
        for (int r = 0; r < 7; r++)
            for (int k = 0; k < w; k++)
                if (rows[r][k] == '#')
                    for (int dy = 0; dy < scale; dy++)
                        for (int dx = 0; dx < scale; dx++) image.Set(cx + k * scale + dx, y + r * scale + dy, colour);
        cx += (w + 1) * scale;
    }
}

// A pine: tiers of triangles narrowing upwards, lit from the left.
void DrawPine(Image& image, int baseX, int baseY, int height, Rgb dark, Rgb light)
{
    int tiers = 4;
    int tierHeight = height / tiers;
    for (int t = 0; t < tiers; t++) {
        // Each tier starts three quarters of a tier higher than the one below, so the tiers
        // overlap. For height 70, tierHeight is 17, tier 0 ends 5 rows above baseY and tier 1 ends
        // 17 rows above it.
        int bottom = baseY - t * tierHeight * 3 / 4 - tierHeight / 3;
        // The width shrinks with each tier: for height 70 the half widths are 17·4/4 + 2 = 19,
        // then 17·3/4 + 2 = 14.
        int halfWidth = (height / 4) * (tiers - t) / tiers + 2;
        for (int row = 0; row < tierHeight; row++) {
            int y = bottom - row;
            int w = halfWidth * (tierHeight - row) / tierHeight;
            for (int dx = -w; dx <= w; dx++) image.Set(baseX + dx, y, dx < -w / 3 ? light : dark);
        }
    }
    for (int y = baseY - tierHeight / 3; y <= baseY; y++) image.Set(baseX, y, Rgb{50, 34, 20});
}

Image DrawPanel(bool eightColours)
{
    const int W = 129, H = 190;
    const int horizon = 128;
    Image image(W, H);
    const Rgb night{18, 30, 84}, dusk{92, 86, 150}, glow{238, 168, 96}, haze{250, 214, 150};
    // Two rows per shade keeps the colour table short.
    for (int y = 0; y < horizon; y++) {
        // Clearing the low bit gives rows 2k and 2k + 1 the same t, so the 128 sky rows use only
        // 64 shades.
        double t = (double)(y & ~1) / (horizon - 1);
        // The gradient has three linear stretches, night to dusk over the top 55%, dusk to glow up
        // to 85%, and glow to haze below that.
        Rgb c = t < 0.55 ? Mix(night, dusk, t / 0.55) : t < 0.85 ? Mix(dusk, glow, (t - 0.55) / 0.3)
                                                              : Mix(glow, haze, (t - 0.85) / 0.15);
        // Nearest colours would turn the dusk grey: bands of the sky's own.
        if (eightColours) c = t < 0.45 ? Rgb{0, 0, 128} : t < 0.8 ? Rgb{128, 0, 128} : t < 0.92 ? Rgb{128, 128, 0}
                                                                                              : Rgb{255, 251, 240};
        for (int x = 0; x < W; x++) image.Set(x, y, c);
    }
    // The low sun behind the hills.
    for (int y = horizon - 22; y < horizon; y++)
        for (int x = 0; x < W; x++) {
            // The sun is a disc of radius 15 centred 4 rows above the horizon, but only the 22
            // rows above the horizon are painted, and the hills drawn next cover its lower part.
            double d = std::hypot(x - 88.0, y - (horizon - 4.0));
            if (d < 15) image.Set(x, y, Mix(Rgb{255, 244, 210}, Rgb{255, 226, 160}, d / 15));
        }
    // Two ranges of hills.
    for (int x = 0; x < W; x++) {
        // The far ridge sits 10 rows above the horizon and two sines move it by up to 9 rows. The
        // near ridge is drawn after it, so it overlaps the far one.
        int far = horizon - 10 - (int)std::lround(6 * std::sin(x / 17.0) + 3 * std::sin(x / 7.0 + 1));
        int nearTop = horizon - 4 - (int)std::lround(4 * std::sin(x / 23.0 + 2));
        for (int y = far; y < horizon; y++) image.Set(x, y, Rgb{96, 84, 132});
        for (int y = nearTop; y < horizon; y++) image.Set(x, y, Rgb{52, 62, 92});
    }
    // Marsh water: the sky mirrored, darker, with lighter ripple lines.
    for (int y = horizon; y < H; y++) {
        double t = (double)(y - horizon) / (H - horizon - 1);
        // Water k rows below the horizon takes the colour 2k rows above it, clamped at row 0.
        // Column 0 is read after the hills were drawn, so the rows nearest the horizon mirror hill
        // colours.
        Rgb sky = image.Get(0, std::max(0, horizon - 1 - (y - horizon) * 2));
        // The reflection is first pulled 45% toward dark blue-green, then darkened further toward
        // the bottom row as t goes from 0 to 1.
        Rgb c = Mix(Mix(sky, Rgb{20, 40, 60}, 0.45), Rgb{14, 28, 44}, t);
        for (int x = 0; x < W; x++) image.Set(x, y, c);
        // A ripple row comes every seventh row, starting 3 below the horizon. Its dashes are 9 to
        // 14 pixels long and 37 apart, and their start shifts with y so the rows do not line up.
        if ((y - horizon) % 7 == 3)
            for (int x = (y * 13) % 29; x < W; x += 37)
                for (int k = 0; k < 9 + (x % 6); k++) image.Set(x + k, y, Mix(c, glow, 0.35));
    }
    // Grassy bank on the left with the pines.
    for (int x = 0; x < 70; x++) {
        // The bank's top drops by one row per two columns after x = 50, and its bottom rises one
        // row per five columns.
        int top = horizon - 2 + (x > 50 ? (x - 50) / 2 : 0);
        for (int y = top; y < horizon + 16 - x / 5; y++) image.Set(x, y, Rgb{22, 44, 30});
    }
    const Rgb pineDark{16, 50, 34}, pineLight{34, 84, 52};
    DrawPine(image, 14, horizon + 6, 70, pineDark, pineLight);
    DrawPine(image, 34, horizon + 4, 52, pineDark, pineLight);
    DrawPine(image, 50, horizon + 3, 36, pineDark, pineLight);
    // The two distant pines use one colour for both sides, so they show as unlit silhouettes on
    // the hills.
    DrawPine(image, 106, horizon - 2, 24, Rgb{38, 46, 70}, Rgb{38, 46, 70});
    DrawPine(image, 118, horizon - 1, 18, Rgb{38, 46, 70}, Rgb{38, 46, 70});
    // Reeds at the water's edge.
    for (int i = 0; i < 6; i++) {
        int x = 68 + i * 10 + (i * 5) % 3;
        int height = 10 + (i * 11) % 13;
        int base = H - 8 - (i * 5) % 12;
        // The top three pixels of each reed step one column right, and the two brown pixels set
        // below form its head.
        for (int k = 0; k < height; k++) image.Set(x + (k > height - 4 ? 1 : 0), base - k, Rgb{30, 36, 26});
        image.Set(x, base - height, Rgb{84, 60, 36});
        image.Set(x, base - height + 1, Rgb{84, 60, 36});
    }
    // Plain letters without a shadow: every extra run costs bytes in the stub.
    DrawText(image, "PINEMARSH", (W - TextWidth("PINEMARSH", 2)) / 2, 14, 2, Rgb{255, 255, 255});
    DrawText(image, "SETUP", (W - TextWidth("SETUP", 1)) / 2, 34, 1, Rgb{250, 214, 150});
    return image;
}

// The eight colours of the palette-display panel, all of them among the 20
// static colours of a 256-colour display so that they show exactly.
const Rgb EightColours[8] = {{0, 0, 128}, {128, 0, 128}, {128, 128, 0}, {255, 251, 240},
                             {128, 128, 128}, {0, 128, 0}, {0, 128, 128}, {255, 255, 255}};

Rgb Nearest(Rgb c, const Rgb* table, int n)
{
    int best = 0;
    long bestDistance = 1L << 40;
    for (int i = 0; i < n; i++) {
        long dr = c.r - table[i].r, dg = c.g - table[i].g, db = c.b - table[i].b;
        // A weighted squared distance: green counts most and blue least.
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return table[best];
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Writes a 40-byte BITMAPINFOHEADER. 2835 pixels per metre is about 72 dots per inch, and the same
// count goes into both the used and important colour fields.
void PutInfoHeader(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t compression,
                   uint32_t imageSize, uint32_t colours)
{
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, compression);
    Put32(out, imageSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colours);
    Put32(out, colours);
}

// An 8-bit BI_RLE8 BMP file: encoded runs only, which suits flat artwork.
std::vector<uint8_t> EncodeRle8(const Image& image)
{
    std::vector<Rgb> palette;
    std::map<Rgb, int> index;
    for (const Rgb& c : image.pixels)
        if (!index.count(c)) index[c] = 0;
    // std::map iterates in key order, so palette indices follow the Rgb ordering and the same
    // image always gives the same file.
    for (auto& [colour, i] : index) {
        i = (int)palette.size();
        palette.push_back(colour);
    }
    if (palette.size() > 256) throw std::runtime_error("more than 256 colours");

    std::vector<uint8_t> bits;
    // BMP rows are stored bottom-up, so encoding starts at the last image row.
    for (int y = image.height - 1; y >= 0; y--) {
        int x = 0;
        while (x < image.width) {
            int value = index[image.Get(x, y)];
            int run = 1;
            while (x + run < image.width && run < 255 && index[image.Get(x + run, y)] == value) run++;
            bits.push_back((uint8_t)run);
            bits.push_back((uint8_t)value);
            x += run;
        }
        // The escape pair 0,0 ends a line. The bottom-up row 0 is encoded last and gets 0,1
        // instead, which ends the bitmap.
        bits.push_back(0);
        bits.push_back(y == 0 ? 1 : 0);
    }

    std::vector<uint8_t> out;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and a 4-byte entry
    // per palette colour.
    uint32_t offset = 14 + 40 + 4 * (uint32_t)palette.size();
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + (uint32_t)bits.size());
    Put32(out, 0);
    Put32(out, offset);
    PutInfoHeader(out, image.width, image.height, 8, 1 /* BI_RLE8 */, (uint32_t)bits.size(),
                  (uint32_t)palette.size());
    for (const Rgb& c : palette) {
        // Palette entries are RGBQUADs: blue, green, red, then a zero byte.
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

// The 16 colours of the classic VGA palette, which icons of this size use.
const Rgb Vga[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
                     {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                     {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
const int VGA_BLACK = 0, VGA_DARK_GREEN = 2, VGA_OLIVE = 3, VGA_NAVY = 4, VGA_TEAL = 6, VGA_GREEN = 10,
          VGA_RED = 9, VGA_DARK_RED = 1, VGA_WHITE = 15, VGA_YELLOW = 11;

// Icon pixels as VGA indices, -1 transparent.
struct IconImage {
    int size;
    std::vector<int> pixels;
};

IconImage DrawIcon(int size, bool uninstall)
{
    IconImage icon{size, std::vector<int>(size * size, -1)};
    auto set = [&](int x, int y, int c) {
        if (x >= 0 && x < size && y >= 0 && y < size) icon.pixels[y * size + x] = c;
    };
    // The drawing is designed on a 32-pixel grid, and s scales every coordinate to the requested
    // size.
    double s = size / 32.0;
    // A dusk disc with water at the bottom.
    double r = 15.5 * s, cx = size / 2.0 - 0.5, cy = size / 2.0 - 0.5;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double d = std::hypot(x - cx, y - cy);
            if (d > r) continue;
            // Below row 22·s the disc is teal water, and a rim about 1.2 pixels thick is black.
            int c = y > 22 * s ? VGA_TEAL : VGA_NAVY;
            if (d > r - 1.2) c = VGA_BLACK;
            set(x, y, c);
        }
    // The pine.
    int trunkX = (int)std::lround(15.5 * s);
    for (int t = 0; t < 3; t++) {
        // At size 32 the tiers end at rows 22, 17 and 12, each 8 rows tall, with half widths 9, 7
        // and 4, the middle one being 6.5 rounded away from zero.
        int bottom = (int)std::lround((22 - t * 5) * s);
        int tierHeight = (int)std::lround(8 * s);
        int halfWidth = (int)std::lround((9 - t * 2.5) * s);
        for (int row = 0; row < tierHeight; row++) {
            int w = halfWidth * (tierHeight - row) / tierHeight;
            for (int dx = -w; dx <= w; dx++)
                set(trunkX + dx, bottom - row, dx < -w / 3 ? VGA_GREEN : VGA_DARK_GREEN);
        }
    }
    for (int y = (int)std::lround(22 * s); y <= (int)std::lround(25 * s); y++) set(trunkX, y, VGA_OLIVE);
    if (!uninstall) {
        set((int)std::lround(24 * s), (int)std::lround(8 * s), VGA_YELLOW);
        set((int)std::lround(25 * s), (int)std::lround(8 * s), VGA_YELLOW);
    } else {
        // A red cross over the lower right.
        int x0 = (int)std::lround(17 * s), y0 = (int)std::lround(17 * s), n = (int)std::lround(13 * s);
        // The cross is two diagonals of n pixels, 13 at size 32, starting at (17, 17) and widened
        // to three columns when the icon is larger than 16. The loop below adds a darker line two
        // columns right of the first diagonal.
        for (int k = 0; k < n; k++)
            for (int w = -1; w <= (size > 16 ? 1 : 0); w++) {
                set(x0 + k + w, y0 + k, VGA_RED);
                set(x0 + n - 1 - k + w, y0 + k, VGA_RED);
            }
        for (int k = 0; k < n; k++) {
            set(x0 + k + 2, y0 + k, size > 16 ? VGA_DARK_RED : VGA_RED);
        }
    }
    (void)VGA_WHITE;
    return icon;
}

std::vector<uint8_t> IconImageBytes(const IconImage& icon)
{
    int size = icon.size;
    // At 32 pixels a 4-bit colour row is 16 bytes and a 1-bit mask row 4 bytes.
    int xorStride = (int)DibRowSize(size, 4);
    int andStride = (int)DibRowSize(size, 1);
    std::vector<uint8_t> out;
    // An icon DIB gives twice the height because the colour rows are followed by the same number
    // of AND-mask rows, here (16 + 4) × 32 = 640 bytes.
    PutInfoHeader(out, size, size * 2, 4, 0, (xorStride + andStride) * size, 0);
    out[32] = out[33] = out[34] = out[35] = 0;   // biClrUsed 0: a full 16-entry table
    out[36] = out[37] = out[38] = out[39] = 0;
    for (const Rgb& c : Vga) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = size - 1; y >= 0; y--) {
        std::vector<uint8_t> row(xorStride, 0);
        for (int x = 0; x < size; x++) {
            // Transparent pixels are written as colour index 0. Their set AND-mask bit is what
            // hides them.
            int c = std::max(0, icon.pixels[y * size + x]);
            // The left pixel of each pair goes into the high nibble.
            row[x / 2] |= (uint8_t)(x % 2 ? c : c << 4);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; y--) {
        std::vector<uint8_t> row(andStride, 0);
        for (int x = 0; x < size; x++)
            if (icon.pixels[y * size + x] < 0) row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> EncodeIcon(bool uninstall)
{
    // One 32 x 32 image: Windows scales it for the small views, and every
    // byte here is a byte of the stub.
    std::vector<std::vector<uint8_t>> images = {IconImageBytes(DrawIcon(32, uninstall))};
    const int sizes[] = {32};
    std::vector<uint8_t> out;
    // The icon file header is a reserved zero, type 1 for an icon, and the number of images.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, (uint32_t)images.size());
    // The image data follows the 6-byte header and one 16-byte directory entry per image, so the
    // single image starts at offset 22.
    uint32_t offset = 6 + 16 * (uint32_t)images.size();
    for (size_t i = 0; i < images.size(); i++) {
        // Each entry gives width, height, 16 palette colours, a reserved byte, one plane, 4 bits
        // per pixel, the image's byte count and its offset.
        out.push_back((uint8_t)sizes[i]);
        out.push_back((uint8_t)sizes[i]);
        out.push_back(16);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 4);
        Put32(out, (uint32_t)images[i].size());
        Put32(out, offset);
        offset += (uint32_t)images[i].size();
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* file = fopen(path.c_str(), "wb");
    // Checking fclose as well catches write errors that only surface when buffered data is
    // flushed.
    if (!file || fwrite(data.data(), 1, data.size(), file) != data.size() || fclose(file) != 0)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 marks wrong usage, and 1 marks a failure while drawing or writing.
    if (argc != 2) {
        fprintf(stderr, "usage: make_resource_art <output directory>\n");
        return 2;
    }
    try {
        std::string dir = argv[1];
        WriteFile(dir + "/pinemarsh_panel.bmp", EncodeRle8(DrawPanel(false)));
        Image eight = DrawPanel(true);
        // The eight-colour panel is drawn with exact sky bands, then every pixel, hills, pines and
        // water included, is replaced by its nearest of the eight colours.
        for (Rgb& c : eight.pixels) c = Nearest(c, EightColours, 8);
        WriteFile(dir + "/pinemarsh_panel_palette.bmp", EncodeRle8(eight));
        WriteFile(dir + "/pinemarsh_setup.ico", EncodeIcon(false));
        WriteFile(dir + "/pinemarsh_uninstall.ico", EncodeIcon(true));
    } catch (const std::exception& e) {
        fprintf(stderr, "make_resource_art: %s\n", e.what());
        return 1;
    }
    return 0;
}
