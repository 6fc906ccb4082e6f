// The default artwork for the eight start-up images, drawn by code so that
// every build of mksetup carries the same bytes and nothing is looked up at
// run time.
#ifndef PINEMARSH_BUILDER_DEFAULT_ART_H
#define PINEMARSH_BUILDER_DEFAULT_ART_H

#include <stdint.h>

#include <string>
#include <vector>

// The default BMP file for an image entry name (8 bits per pixel, all with
// the same colour table, because the stub paints every image with a colour
// table through the palette of the first one). Empty for an unknown name.
std::vector<uint8_t> DefaultImage(const std::string& name);

#endif
