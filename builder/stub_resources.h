// Replacing the stub's dialog bitmaps (resources 103 and 107) in place: the
// resource section keeps its layout, so a replacement must fit the room of
// the bitmap it replaces (the stub's own are RLE8-compressed; so may be the
// replacements).
#ifndef PINEMARSH_BUILDER_STUB_RESOURCES_H
#define PINEMARSH_BUILDER_STUB_RESOURCES_H

#include <stdint.h>

#include <string>
#include <vector>

// Writes bmp (a whole BMP file) over bitmap resource id of the PE image.
// Refuses, with a CommandError that starts with label, a file that is not a
// bottom-up BMP of the replaced bitmap's size or that does not fit its room.
void ReplaceBitmapResource(std::vector<uint8_t>& image, int id, const std::vector<uint8_t>& bmp,
                           const std::string& label);

#endif
