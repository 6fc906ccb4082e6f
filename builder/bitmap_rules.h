// What the stub can paint: the checks mksetup applies to a manifest's
// images, and the conversion of PNG artwork into a BMP it can paint.
#ifndef PINEMARSH_BUILDER_BITMAP_RULES_H
#define PINEMARSH_BUILDER_BITMAP_RULES_H

#include <stdint.h>

#include <string>
#include <vector>

// Why the stub could not paint this BMP file, or "" when it can: an
// uncompressed bottom-up DIB of 1, 4, 8 or 24 bits per pixel with an info
// header (not the old core header), whose pixel bits follow its colour
// table directly and lie wholly within the file.
std::string BitmapProblem(const std::vector<uint8_t>& bmp);

// A tiled start-up image that would take more copies than this to fill its
// area on the largest screen is refused: the stub bounds the blits of a paint
// by tiling a strip of copies, but an image that small (a single pixel meant
// as a colour) is a mistake, and a stub that cannot make the strip paints it
// copy by copy.
const int MAX_TILE_COPIES = 4096;
const int LARGEST_SCREEN_WIDTH = 3840;
const int LARGEST_SCREEN_HEIGHT = 2160;

// Why the stub should not tile this BMP (one that passed BitmapProblem) as
// start-up image index (0..7), or "" when it may: the copies are counted by
// the stub's own placement and tiling walk on the largest screen.
std::string TilingProblem(int index, const std::vector<uint8_t>& bmp);

// The bit depth and colour table of a BMP that passed BitmapProblem; the
// table is empty for 24 bits per pixel.
struct BitmapColours {
    int bitCount;
    std::vector<uint8_t> table;
};
BitmapColours BitmapColourTable(const std::vector<uint8_t>& bmp);

// A bottom-up BMP file of width x height pixels at bitCount bits with a
// table of colourCount entries: its headers filled in, table and pixels
// zero. The table starts at byte 54, the rows directly after it, each
// padded to a multiple of 4 bytes.
std::vector<uint8_t> NewBitmap(int width, int height, int bitCount, int colourCount);

// Where the rows of a NewBitmap start.
uint32_t BitmapBitsOffset(int colourCount);

// Whether the data starts with the PNG signature.
bool IsPng(const std::vector<uint8_t>& data);

// A 24-bit BMP of the PNG's pixels (transparency blended onto white), or
// empty with error set when the PNG cannot be read or is too large.
std::vector<uint8_t> PngToBitmap(const std::vector<uint8_t>& png, std::string& error);

#endif
