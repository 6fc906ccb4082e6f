// Pure decisions of the start-up images: where each image goes, how tiled
// copies step across the window, and the check that makes a BMP read from
// the archive safe to hand to SetDIBitsToDevice.
#ifndef PINEMARSH_UI_IMAGE_RULES_H
#define PINEMARSH_UI_IMAGE_RULES_H

#include <stdint.h>

#include "setup/entry_names.h"

// The blue band behind the start-up images, a COLORREF (0x00BBGGRR). The
// default artwork blends into it and mksetup's default background colour
// is the same, so that the background never shows beside the band.
const uint32_t BAND_BLUE = 0x00AA8056;

const int IMAGE_SLOT_COUNT = 16;

// Tiling modes of an image slot.
const int TILE_NONE = 0;        // paint once
const int TILE_LEFT = 1;        // copies leftwards until one reaches x <= 0
const int TILE_LEFT_UP = 2;     // rows of leftward copies, upwards to y = 97

// Where start-up image index goes in a client area of width x height, and
// which rectangle to invalidate once it is loaded (right/bottom exclusive).
struct ImagePlacement {
    int x, y, mode;
    int left, top, right, bottom;
};
// Returns 0 for an index outside 0..7.
int StartupImagePlacement(int index, int width, int height, ImagePlacement* out);

// Moves (x, y) to the next copy of a tiled image whose first copy was at
// startX. Returns 0 when the copy just painted was the last.
int NextTilePosition(int mode, int startX, int width, int height, int* x, int* y);

// A tiled image narrower (or, tiled upwards, lower) than STRIP_MIN_TILE is
// painted as a strip of copies at least STRIP_SIDE wide (and high), built
// once, so that a tiny image costs a bounded number of blits per paint.
const int STRIP_MIN_TILE = 64;
const int STRIP_SIDE = 128;

// Copies per strip across (kx) and up (ky) for an image tiled by mode.
// Returns 0 (both 1) when the image is painted copy by copy.
int StripFactors(int mode, int width, int height, int* kx, int* ky);

// Fills out (bottom-up rows of width * kx pixels, height * ky rows, each
// padded to 4 bytes) with kx by ky copies of the bottom-up bits of an image
// of width x height at bitCount (1, 4, 8 or 24).
void TileImageBits(const uint8_t* bits, int width, int height, int bitCount, int kx, int ky, uint8_t* out);

// One blit of a strip: its top-left corner, and the rows it may paint
// (clipTop inclusive, clipBottom exclusive).
struct StripBlit {
    int x, y, clipTop, clipBottom;
};

// Calls blit for each blit of a strip of stripWidth x stripHeight that
// paints what the copy-by-copy walk (NextTilePosition) paints for an image
// of width x height first placed at (startX, startY), pixel for pixel on
// the window (x >= 0). Returns the number of blits.
int ForEachStripBlit(int mode, int startX, int startY, int width, int height, int stripWidth, int stripHeight,
                     void (*blit)(const StripBlit* strip, void* context), void* context);

// What painting needs to know about a prepared BMP file.
struct PreparedImage {
    uint32_t bitsOffset;    // from the start of the file
    uint32_t bitsAvailable; // bytes of the file from bitsOffset on
    int width;
    int height;
    int bitCount;
    int colorCount;         // entries of the colour table, 0 for 24 bits
};

// Checks a BMP file of size bytes and prepares its info header in place:
// biClrUsed is set to the colour count and a zero biSizeImage is filled in.
// Refused (0, nothing changed): no "BM", a core (12-byte) or unknown header,
// planes other than 1, a bit depth other than 1, 4, 8 or 24, compressed or
// top-down bits, a zero or above-65535 size, more colours than the depth
// allows, or a colour table or pixel bits that run past size.
int PrepareImage(uint8_t* file, uint32_t size, PreparedImage* out);

// Whether image can be painted through a header of bitCount bits per pixel:
// images with a colour table are all drawn through the first one's header,
// whose depth may differ from their own.
int ImageFitsDepth(const PreparedImage* image, int bitCount);

// Bytes of bottom-up scan lines for width x height at bitCount, each line
// padded to 4 bytes. 64-bit so that no header can make it wrap.
uint64_t ImageBitsSize(int width, int height, int bitCount);

#endif
