/*
 * Finds resources inside a 32-bit PE stub by walking its resource directory from type to id to
 * language, and overwrites them in place. New data must fit the room of the existing data; the
 * remainder is zeroed and the data entry's size is rewritten, so no section or table moves.
 * Replacement bitmaps are checked against the old bitmap's dimensions and layout. Version
 * information is built as a tree of VS_VERSION_INFO nodes from the given strings.
 */
#include "builder/stub_resources.h"

#include <string.h>

#include "builder/commands.h"
#include "resources/resource.h"
#include "ui/image_rules.h"

namespace {

struct PeImage {
    const std::vector<uint8_t>& bytes;

    // Every read is little-endian and checked against the whole buffer; an offset past the end is
    // refused rather than read.
    uint32_t U16(size_t at) const
    {
        if (at + 2 > bytes.size()) Refuse("stub: damaged executable (offset past its end)");
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
    }

    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
};

const uint32_t RT_BITMAP_TYPE = 2;
const uint32_t RT_VERSION_TYPE = 16;
const uint32_t SUBDIRECTORY = 0x80000000u;

// The directory entry with the given id, or the first one when id is 0
// (the language level: the stub carries one language).
uint32_t FindEntry(const PeImage& pe, size_t directory, uint32_t id)
{
    // A directory has a 16-byte header whose last two 16-bit fields count named, then numbered,
    // entries; the named ones come first and are skipped, since only numeric ids are sought.
    const uint32_t named = pe.U16(directory + 12);
    const uint32_t numbered = pe.U16(directory + 14);
    for (uint32_t i = named; i < named + numbered; ++i) {
        const size_t entry = directory + 16 + 8 * size_t(i);
        if (id == 0 || pe.U32(entry) == id) return pe.U32(entry + 4);
    }
    return UINT32_MAX;
}

}  // namespace

ResourceSlot LocateResource(const std::vector<uint8_t>& image, uint32_t type, int id, const std::string& what,
                            const std::string& label)
{
    const PeImage pe{image};
    if (pe.U16(0) != 0x5A4D) Refuse("stub: not an executable");
    // Offset 0x3C holds the PE header's position; the optional header starts 24 bytes after it,
    // and the section table follows at the optional header size stored at header+20.
    const size_t header = pe.U32(0x3C);
    if (pe.U32(header) != 0x4550) Refuse("stub: not a PE executable");
    const uint32_t sections = pe.U16(header + 6);
    const size_t optional = header + 24;
    const size_t sectionTable = optional + pe.U16(header + 20);
    if (pe.U16(optional) != 0x10B) Refuse("stub: not a 32-bit executable");
    // Data directories begin 96 bytes into a 32-bit optional header, 8 bytes each; index 2 holds
    // the resource table's RVA.
    const uint32_t resourceRva = pe.U32(optional + 96 + 8 * 2);

    // File offset of an RVA, through the section that holds it.
    auto fileOffset = [&](uint32_t rva, uint32_t size) -> size_t {
        // Section headers are 40 bytes, with the RVA at +12, the raw size at +16 and the file
        // pointer at +20; a section at RVA 0x5000 stored at 0x3000 maps RVA 0x5010 to offset
        // 0x3010.
        for (uint32_t s = 0; s < sections; ++s) {
            const size_t at = sectionTable + 40 * size_t(s);
            const uint32_t start = pe.U32(at + 12), raw = pe.U32(at + 16), pointer = pe.U32(at + 20);
            if (rva >= start && uint64_t(rva) + size <= uint64_t(start) + raw) {
                if (uint64_t(pointer) + (rva - start) + size > image.size()) break;
                return pointer + (rva - start);
            }
        }
        Refuse("stub: damaged resource section");
    };
    if (resourceRva == 0) Refuse(label + ": the stub carries no resources to replace");
    const size_t root = fileOffset(resourceRva, 16);

    const std::string missing = label + ": the stub has no " + what + " " + std::to_string(id);
    uint32_t next = FindEntry(pe, root, type);
    // Below the type, level 0 picks the entry for id and level 1 the first language entry; both
    // must lead to subdirectories, and the final step must reach a data entry.
    for (uint32_t level = 0; level < 2; ++level) {
        if (next == UINT32_MAX || !(next & SUBDIRECTORY)) Refuse(missing);
        next = FindEntry(pe, fileOffset(resourceRva + (next & ~SUBDIRECTORY), 16), level == 0 ? uint32_t(id) : 0);
    }
    if (next == UINT32_MAX || (next & SUBDIRECTORY)) Refuse(missing);
    ResourceSlot slot;
    slot.dataEntry = fileOffset(resourceRva + next, 16);
    // A data entry holds the data's RVA, then its size; that current size is the room any
    // replacement must fit.
    slot.room = pe.U32(slot.dataEntry + 4);
    slot.data = fileOffset(pe.U32(slot.dataEntry), slot.room);
    return slot;
}

void ReplaceBitmapResource(std::vector<uint8_t>& image, int id, const std::vector<uint8_t>& bmp,
                           const std::string& label)
{
    const PeImage pe{image};
    const ResourceSlot slot = LocateResource(image, RT_BITMAP_TYPE, id, "bitmap", label);
    const size_t data = slot.data;
    const uint32_t room = slot.room;
    if (room < 40) Refuse("stub: damaged bitmap " + std::to_string(id));
    // Width and height come from the existing bitmap's info header, and a replacement must match
    // them exactly, including the sign of the height.
    const int32_t width = int32_t(pe.U32(data + 4)), height = int32_t(pe.U32(data + 8));

    // The replacement: a BMP file whose info header and bits become the resource.
    if (bmp.size() < 14 + 40 || bmp[0] != 'B' || bmp[1] != 'M') Refuse(label + " is not a BMP file");
    const std::vector<uint8_t> dib(bmp.begin() + 14, bmp.end());
    const PeImage replacement{dib};
    const uint32_t headerSize = replacement.U32(0);
    const uint32_t bitCount = replacement.U16(14), compression = replacement.U32(16);
    const uint32_t colours = replacement.U32(32);
    if (headerSize != 40) Refuse(label + " must have a 40-byte info header");
    if (int32_t(replacement.U32(4)) != width || int32_t(replacement.U32(8)) != height)
        Refuse(label + " must be " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels (bottom-up), like the bitmap it replaces");
    const bool rle = (compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4);
    if (compression != 0 && !rle) Refuse(label + " must be uncompressed, RLE8 at 8 or RLE4 at 4 bits per pixel");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        Refuse(label + " has " + std::to_string(bitCount) + " bits per pixel; use 1, 4, 8 or 24");
    // Colour entries take 4 bytes each: the count at offset 32, or 2^bitCount when that count is
    // 0, and none at 24 bits; an 8-bit bitmap with count 0 has a 1024-byte table.
    const uint64_t table = 4ull * (bitCount == 24 ? 0 : (colours ? colours : 1u << bitCount));
    // RLE bitmaps take their byte count from the size field at offset 20; uncompressed ones get it
    // from ImageBitsSize for their dimensions.
    const uint64_t bits = rle ? replacement.U32(20) : ImageBitsSize(width, height, int(bitCount));
    if (bmp.size() < 14 + 40 + table + bits)
        Refuse(label + " ends before its last row of pixels");
    // The file's pixel offset must equal 54 plus the table, so header, table and bits are
    // contiguous and copying them from byte 14 keeps the bits where the header places them.
    if (uint32_t(bmp[10]) + (uint32_t(bmp[11]) << 8) + (uint32_t(bmp[12]) << 16) + (uint32_t(bmp[13]) << 24) !=
        14 + 40 + table)
        Refuse(label + " has a gap between its colour table and its pixels");
    const size_t length = size_t(40 + table + bits);
    if (length > room)
        Refuse(label + " takes " + std::to_string(length) + " bytes; bitmap " + std::to_string(id) +
               " has room for " + std::to_string(room) + " in the stub (save it RLE-compressed or with fewer colours)");

    WriteResource(image, slot, dib.data(), length);
}

void WriteResource(std::vector<uint8_t>& image, const ResourceSlot& slot, const uint8_t* data, size_t length)
{
    // Callers check that length is at most room; the rest of the room is zeroed so no old bytes
    // remain, and the new size goes little-endian into the data entry.
    memcpy(&image[slot.data], data, length);
    memset(&image[slot.data + length], 0, slot.room - length);
    const uint32_t size = uint32_t(length);
    for (int k = 0; k < 4; ++k) image[slot.dataEntry + 4 + k] = uint8_t(size >> (8 * k));
}

bool NumericVersion(const std::string& text, uint16_t parts[4])
{
    // Each part is the run of digits at the scan position, anything before the next dot is
    // skipped, and missing parts become 0: "1.2beta.3" gives 1, 2, 3, 0. Parts beyond four are
    // ignored.
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t value = 0;
        for (; at < text.size() && isdigit((unsigned char)text[at]); ++at) {
            value = value * 10 + uint32_t(text[at] - '0');
            if (value > 65535) return false;
        }
        parts[i] = uint16_t(value);
        at = text.find('.', at);
        if (at == std::string::npos) {
            for (++i; i < 4; ++i) parts[i] = 0;
            break;
        }
        ++at;
    }
    return true;
}

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Align4(std::vector<uint8_t>& out)
{
    while (out.size() % 4) out.push_back(0);
}

void PutWide(std::vector<uint8_t>& out, const std::string& text)
{
    for (unsigned char c : text) Put16(out, c);
    Put16(out, 0);
}

// One node of a version block: wLength, wValueLength, wType, its key, then
// its value and its children, each aligned to 4 bytes. valueLength counts
// WORDs for text values (type 1) and bytes for binary ones (type 0).
std::vector<uint8_t> VersionNode(const std::string& key, uint32_t type, const std::vector<uint8_t>& value,
                                 uint32_t valueLength, const std::vector<std::vector<uint8_t>>& children)
{
    std::vector<uint8_t> out;
    // wLength is written as 0 and patched once the node is complete: "Translation" with a 4-byte
    // value gives 6 header bytes, 24 of key, 2 of padding and 4 of value, 36 in all.
    Put16(out, 0);
    Put16(out, valueLength);
    Put16(out, type);
    PutWide(out, key);
    Align4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const std::vector<uint8_t>& child : children) {
        Align4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    out[0] = uint8_t(out.size());
    out[1] = uint8_t(out.size() >> 8);
    return out;
}

}  // namespace

std::vector<uint8_t> VersionInfoBlock(const VersionStrings& strings)
{
    uint16_t v[4];
    // The manifest reader refuses such a version first, with its position.
    if (!NumericVersion(strings.version, v)) Refuse("version \"" + strings.version + "\" has a part above 65535");
    std::vector<uint8_t> fixed;
    Put32(fixed, 0xFEEF04BD);                 // signature
    Put32(fixed, 0x00010000);                 // structure version
    for (int twice = 0; twice < 2; ++twice) {  // file, then product version
        Put32(fixed, uint32_t(v[0]) << 16 | v[1]);
        Put32(fixed, uint32_t(v[2]) << 16 | v[3]);
    }
    for (uint32_t field : {0x3Fu, 0u, 0x40004u, 1u, 0u, 0u, 0u}) Put32(fixed, field);  // flags, VOS_NT_WINDOWS32, VFT_APP

    const std::pair<const char*, std::string> texts[] = {
        {"CompanyName", strings.company},   {"FileDescription", strings.description},
        {"FileVersion", strings.version},   {"LegalCopyright", strings.copyright},
        {"ProductName", strings.productName}, {"ProductVersion", strings.version},
    };
    std::vector<std::vector<uint8_t>> values;
    for (const auto& [key, text] : texts) {
        // Empty strings are left out of the table; a text value's length counts 16-bit units, its
        // terminator included.
        if (text.empty()) continue;
        std::vector<uint8_t> value;
        PutWide(value, text);
        values.push_back(VersionNode(key, 1, value, uint32_t(text.size() + 1), {}));
    }
    const std::vector<uint8_t> table = VersionNode("040904B0", 1, {}, 0, values);
    std::vector<uint8_t> translation;
    // The translation pairs 0x0409 with 1200, which is 0x04B0, matching the string table's key
    // "040904B0".
    Put16(translation, 0x0409);
    Put16(translation, 1200);
    const std::vector<uint8_t> var = VersionNode("Translation", 0, translation, 4, {});
    return VersionNode("VS_VERSION_INFO", 0, fixed, uint32_t(fixed.size()),
                       {VersionNode("StringFileInfo", 1, {}, 0, {table}), VersionNode("VarFileInfo", 1, {}, 0, {var})});
}

void ReplaceVersionResource(std::vector<uint8_t>& image, const VersionStrings& strings)
{
    const std::vector<uint8_t> block = VersionInfoBlock(strings);
    const ResourceSlot slot = LocateResource(image, RT_VERSION_TYPE, IDV_VERSION, "version resource", "stub");
    // The block must fit the room of the stub's existing version resource, since nothing in the
    // image is resized.
    if (block.size() > slot.room)
        Refuse("the version information takes " + std::to_string(block.size()) + " bytes; the stub has room for " +
               std::to_string(slot.room));
    WriteResource(image, slot, block.data(), block.size());
}
