// Replacing the stub's dialog bitmaps (IDB_PANEL, IDB_PANEL_PALETTE) in place: the
// resource section keeps its layout, so a replacement must fit the room of
// the bitmap it replaces (the stub's own are RLE8-compressed; so may be the
// replacements).
#ifndef PINEMARSH_BUILDER_STUB_RESOURCES_H
#define PINEMARSH_BUILDER_STUB_RESOURCES_H

#include <stdint.h>

#include <string>
#include <vector>

// Where one resource of the PE image lies: its data entry (whose size a
// replacement rewrites), its data, and the room the data has.
struct ResourceSlot {
    size_t dataEntry;
    size_t data;
    uint32_t room;
};

// The first language of resource id of type (RT_BITMAP 2, RT_VERSION 16, ...).
// Refuses, with a CommandError starting with label, an image without it.
ResourceSlot LocateResource(const std::vector<uint8_t>& image, uint32_t type, int id, const std::string& what,
                            const std::string& label);

// Writes length bytes (at most slot.room) as the resource's data, zeroes the
// rest of its room and records the new size.
void WriteResource(std::vector<uint8_t>& image, const ResourceSlot& slot, const uint8_t* data, size_t length);

// Writes bmp (a whole BMP file) over bitmap resource id of the PE image.
// Refuses, with a CommandError that starts with label, a file that is not a
// bottom-up BMP of the replaced bitmap's size or that does not fit its room.
void ReplaceBitmapResource(std::vector<uint8_t>& image, int id, const std::vector<uint8_t>& bmp,
                           const std::string& label);

// What Explorer's Details page and the elevation prompt show of a setup or
// uninstaller. Empty strings are left out.
struct VersionStrings {
    std::string productName;
    std::string version;       // shown as given
    std::string company;
    std::string description;
    std::string copyright;
};

// The numeric form of a version text: up to four leading numbers separated
// by dots, each the digits a part starts with ("2b" is 2); missing parts
// and parts that start with no digit are 0. False when a number is above
// 65535, which no Windows version holds.
bool NumericVersion(const std::string& text, uint16_t parts[4]);

// The VS_VERSIONINFO block of strings (US English, Unicode).
std::vector<uint8_t> VersionInfoBlock(const VersionStrings& strings);

// Writes the block over the stub's version resource, whose room the stub
// reserves for it.
void ReplaceVersionResource(std::vector<uint8_t>& image, const VersionStrings& strings);

#endif
