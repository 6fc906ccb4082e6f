// A start-up image as the archive could hold it: the checks that make a BMP
// safe to paint, and the tiling walk over any window size.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "ui/image_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    PreparedImage image;
    if (PrepareImage(file.data(), static_cast<uint32_t>(file.size()), &image)) {
        uint64_t bits = ImageBitsSize(image.width, image.height, image.bitCount);
        if (image.bitsOffset > file.size() || bits > image.bitsAvailable ||
            image.bitsOffset + image.bitsAvailable > file.size())
            abort();
        // Read every byte painting would read, so an overrun is caught.
        volatile uint8_t sum = 0;
        for (uint64_t i = 0; i < bits; i++) sum = static_cast<uint8_t>(sum + file[image.bitsOffset + i]);
    }

    if (size < 5) return 0;
    int width = (data[0] << 8 | data[1]) % 4096;
    int height = (data[2] << 8 | data[3]) % 4096;
    int index = data[4] % 8;
    ImagePlacement place;
    if (!StartupImagePlacement(index, width, height, &place)) abort();
    int imageWidth = size > 6 ? 1 + data[5] % 300 : 64;
    int imageHeight = size > 6 ? 1 + data[6] % 300 : 10;
    int x = place.x, y = place.y;
    // Every copy moves left by the image's width, every row up by its height:
    // the walk must end within that many steps.
    long across = (place.x > 0 ? place.x : 0) / imageWidth + 2;
    long down = (place.y > 0 ? place.y : 0) / imageHeight + 2;
    long bound = across * down;
    long steps = 0;
    while (NextTilePosition(place.mode, place.x, imageWidth, imageHeight, &x, &y)) {
        if (++steps > bound) abort();
        // A leftward copy always starts right of -width; only a row start may not.
        if (x <= -imageWidth && x != place.x) abort();
    }
    return 0;
}
