// The layout of the device-independent bitmaps that the stub's artwork, its
// start-up images and mksetup's images all follow.
#ifndef PINEMARSH_RESOURCES_DIB_LAYOUT_H
#define PINEMARSH_RESOURCES_DIB_LAYOUT_H

#include <stdint.h>

// Bytes of one scan line of width pixels at bitCount bits, padded to 4
// bytes. 64-bit so that no header can make it wrap.
inline uint64_t DibRowSize(int width, int bitCount)
{
    return (((uint64_t)width * (uint64_t)bitCount + 31) & ~(uint64_t)31) / 8;
}

#endif
