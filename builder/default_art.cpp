#include "builder/default_art.h"

#include "builder/bitmap_rules.h"
#include "resources/dib_layout.h"
#include "ui/image_rules.h"

#include <string.h>

namespace {

// The shared colour table. Indexes 0..11 run from white to the blue of the
// background band, so the gradient strips blend the stub's painted bands.
enum Colour : uint8_t {
    White = 0,          // 1..10: from nearly white to nearly band blue
    Band = 11,          // BAND_BLUE, the stub's blue band
    Navy = 12,
    DeepBlue = 13,
    Shadow = 14,
    Grey = 15,
    Orange = 16,
    LightOrange = 17,
    PaleOrange = 18,
    DarkOrange = 19,
    PineDark = 20,
    Pine = 21,
    Marsh = 22,
    Trunk = 23,
    Sky = 24,
    Reed = 25,
    ColourCount = 26,
};

struct Rgb {
    uint8_t r, g, b;
};

Rgb PaletteColour(int index)
{
    static const Rgb fixed[] = {
        {28, 48, 80},    {52, 84, 122},  {214, 218, 226}, {150, 156, 166}, {240, 140, 40},
        {248, 178, 90},  {252, 218, 168}, {200, 96, 20},   {30, 84, 56},    {56, 122, 82},
        {124, 172, 120}, {110, 78, 48},   {184, 210, 232}, {200, 182, 124},
    };
    if (index <= Band) {
        // Integer blend so that every machine computes the same table.
        const int t = Band - index;  // 11 = white, 0 = band blue
        auto mix = [t](int blue, int white) { return uint8_t((blue * (11 - t) + white * t + 5) / 11); };
        return {mix(BAND_BLUE & 0xFF, 255), mix(BAND_BLUE >> 8 & 0xFF, 255), mix(BAND_BLUE >> 16 & 0xFF, 255)};
    }
    return fixed[index - Navy];
}

// A 5x7 capital font, one string per glyph row, '#' for ink.
const char* Glyph(char c)
{
    static const char* const letters[26] = {
        " ### #   ##   #######   ##   ##   #",  // A
        "#### #   ##   ##### #   ##   ##### ",  // B
        " ### #   ##    #    #    #   # ### ",  // C
        "#### #   ##   ##   ##   ##   ##### ",  // D
        "######    #    #### #    #    #####",  // E
        "######    #    #### #    #    #    ",  // F
        " ### #   ##    # ####   ##   # ####",  // G
        "#   ##   ##   #######   ##   ##   #",  // H
        " ###   #    #    #    #    #   ### ",  // I
        "  ###   #    #    #    # #  #  ##  ",  // J
        "#   ##  # # #  ##   # #  #  # #   #",  // K
        "#    #    #    #    #    #    #####",  // L
        "#   ### ### # ## # ##   ##   ##   #",  // M
        "#   ##   ###  ## # ##  ###   ##   #",  // N
        " ### #   ##   ##   ##   ##   # ### ",  // O
        "#### #   ##   ##### #    #    #    ",  // P
        " ### #   ##   ##   ## # ##  #  ## #",  // Q
        "#### #   ##   ##### # #  #  # #   #",  // R
        " #####    #     ###     #    ##### ",  // S
        "#####  #    #    #    #    #    #  ",  // T
        "#   ##   ##   ##   ##   ##   # ### ",  // U
        "#   ##   ##   ##   ##   # # #   #  ",  // V
        "#   ##   ##   ## # ## # ## # # # # ",  // W
        "#   ##   # # #   #   # # #   ##   #",  // X
        "#   ##   # # #   #    #    #    #  ",  // Y
        "#####    #   #   #   #   #    #####",  // Z
    };
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    return nullptr;
}

// An 8-bit image held top-down while drawing.
struct Canvas {
    int width, height;
    std::vector<uint8_t> pixels;

    Canvas(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}

    void Put(int x, int y, uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = c;
    }

    void Rect(int x, int y, int w, int h, uint8_t c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Put(i, j, c);
    }

    // Pixels whose centre lies within radius r of (cx, cy).
    void Disc(int cx, int cy, int r, uint8_t c)
    {
        for (int j = cy - r; j <= cy + r; ++j)
            for (int i = cx - r; i <= cx + r; ++i)
                if ((i - cx) * (i - cx) + (j - cy) * (j - cy) <= r * r) Put(i, j, c);
    }

    // A tree of three stacked triangles with its trunk, tip at (x, y).
    void Pine(int x, int y, int h, uint8_t needles)
    {
        const int tier = h / 3;
        for (int t = 0; t < 3; ++t) {
            const int top = y + t * tier * 2 / 3;
            const int rows = tier + tier / 2;
            for (int j = 0; j < rows; ++j) {
                const int half = (j + 1) * (tier / 2 + t * tier / 5) / rows + 1;
                Rect(x - half, top + j, 2 * half + 1, 1, needles);
            }
        }
        const int trunkTop = y + 2 * tier * 2 / 3 + tier + tier / 2;
        Rect(x - h / 20 - 1, trunkTop, h / 10 + 3, y + h - trunkTop, Trunk);
    }

    // Capitals of the 5x7 font at scale s; returns the width drawn.
    int Text(int x, int y, const char* text, int s, uint8_t c)
    {
        int pen = x;
        for (const char* p = text; *p; ++p) {
            const char* g = Glyph(*p);
            if (g) {
                const size_t n = strlen(g);
                for (size_t k = 0; k < n; ++k)
                    if (g[k] == '#') Rect(pen + int(k % 5) * s, y + int(k / 5) * s, s, s, c);
            }
            pen += 6 * s;
        }
        return pen - x - s;
    }

    std::vector<uint8_t> Bmp() const
    {
        const size_t stride = size_t(DibRowSize(width, 8));
        const uint32_t bitsOffset = BitmapBitsOffset(ColourCount);
        std::vector<uint8_t> out = NewBitmap(width, height, 8, ColourCount);
        for (int i = 0; i < ColourCount; ++i) {
            const Rgb c = PaletteColour(i);
            out[54 + 4 * i] = c.b;
            out[54 + 4 * i + 1] = c.g;
            out[54 + 4 * i + 2] = c.r;
        }
        for (int y = 0; y < height; ++y)
            memcpy(&out[bitsOffset + size_t(height - 1 - y) * stride], &pixels[size_t(y) * width], size_t(width));
        return out;
    }
};

// Rows of the strip along the top edge of the screen: a dark edge fading
// into the white top band. ORANGE repeats them so that it joins the strip.
const uint8_t TOP_SHADOW_ROWS[11] = {Navy, DeepBlue, Band, 9, 8, 7, 6, 4, 3, 2, 1};
const int GRADIENT_ROWS = 10;

// The blue band, for palette displays (true-colour displays paint it as a brush).
Canvas Blue()
{
    return Canvas(256, 128, Band);
}

// The title in the white top band.
Canvas Dimension()
{
    Canvas c(466, 80, White);
    const int s = 6;
    c.Text(10 + 3, 8 + 3, "INSTALLATION", s, Shadow);
    const int w = c.Text(10, 8, "INSTALLATION", s, Navy);
    c.Rect(10, 8 + 7 * s + 8, w, 4, Orange);
    c.Rect(10, 8 + 7 * s + 12, w, 2, PaleOrange);
    return c;
}

// The emblem in the lower right corner, across the end of the blue band:
// 92 rows over blue, the band's fade to white, then the white bottom band.
Canvas Logo()
{
    Canvas c(175, 153, White);
    c.Rect(0, 0, 175, 82, Band);
    for (int r = 0; r < GRADIENT_ROWS; ++r) c.Rect(0, 82 + r, 175, 1, uint8_t(Band - 1 - r));
    const int cx = 92, cy = 74, r = 62;
    c.Disc(cx, cy, r + 4, Navy);
    c.Disc(cx, cy, r, Sky);
    c.Disc(cx + 22, cy - 18, 16, LightOrange);
    c.Disc(cx + 22, cy - 18, 11, Orange);
    // Marsh below the horizon, clipped to the disc.
    for (int y = cy + 8; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                c.Put(x, y, (y - cy) % 12 < 3 ? Reed : Marsh);
    c.Pine(cx - 30, cy - 40, 56, PineDark);
    c.Pine(cx - 8, cy - 24, 40, Pine);
    c.Pine(cx - 48, cy - 14, 30, Pine);
    return c;
}

// The maker's mark in the white bottom band.
Canvas Pinemarsh()
{
    Canvas c(205, 32, White);
    c.Pine(13, 2, 28, Pine);
    c.Text(33, 6, "PINEMARSH", 3, Grey);
    return c;
}

// Tiled leftwards along the top edge.
Canvas TopShadow()
{
    Canvas c(64, 11, White);
    for (int r = 0; r < 11; ++r) c.Rect(0, r, 64, 1, TOP_SHADOW_ROWS[r]);
    return c;
}

// The top right corner: a low sun rising into the top band.
Canvas OrangeCorner()
{
    Canvas c(220, 96, White);
    for (int r = 0; r < 11; ++r) c.Rect(0, r, 220, 1, TOP_SHADOW_ROWS[r]);
    c.Disc(220, 0, 92, PaleOrange);
    c.Disc(220, 0, 74, LightOrange);
    c.Disc(220, 0, 56, Orange);
    c.Disc(220, 0, 38, DarkOrange);
    return c;
}

// The end of the blue band fading into the white bottom band.
Canvas BlueWhite()
{
    Canvas c(64, GRADIENT_ROWS, White);
    for (int r = 0; r < GRADIENT_ROWS; ++r) c.Rect(0, r, 64, 1, uint8_t(Band - 1 - r));
    return c;
}

// The white top band fading into the blue band.
Canvas WhiteBlue()
{
    Canvas c(64, GRADIENT_ROWS, White);
    for (int r = 0; r < GRADIENT_ROWS; ++r) c.Rect(0, r, 64, 1, uint8_t(1 + r));
    return c;
}

}  // namespace

std::vector<uint8_t> DefaultImage(const std::string& name)
{
    if (name == "BLUE") return Blue().Bmp();
    if (name == "DIMENSION") return Dimension().Bmp();
    if (name == "LOGO") return Logo().Bmp();
    if (name == "PINEMARSH") return Pinemarsh().Bmp();
    if (name == "TOPSHADOW") return TopShadow().Bmp();
    if (name == "ORANGE") return OrangeCorner().Bmp();
    if (name == "BLUEWHITE") return BlueWhite().Bmp();
    if (name == "WHITEBLUE") return WhiteBlue().Bmp();
    return {};
}
