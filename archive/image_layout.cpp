// What the PE headers at the front of an archive-bearing file say about
// signing: read by the signing-aware reader and by the integrity value.
#include "archive/archive.h"

// Reads just enough of a PE image's headers to find the two fields that signing rewrites, the end
// of the headers and of the sections' raw data, and where the certificate table lies. Every read
// is checked against the head's length, and a header that does not fit or does not check out
// leaves the layout at its no-image defaults.
static uint32_t Le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

static uint32_t Le16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

const uint32_t PE32_MAGIC = 0x10B;
const uint32_t PE32_PLUS_MAGIC = 0x20B;
const uint32_t SECURITY_DIRECTORY = 4;

void ArchiveReadImageLayout(const uint8_t* head, int32_t length, ArchiveImageLayout* layout)
{
    layout->headersEnd = 0;
    layout->imageEnd = 0;
    layout->checkSumAt = -1;
    layout->certificateEntryAt = -1;
    layout->certificateOffset = 0;
    layout->certificateSize = 0;
    uint32_t size = static_cast<uint32_t>(length);
    if (size < 0x40 || head[0] != 'M' || head[1] != 'Z') return;
    uint32_t pe = Le32(head + 0x3C);
    uint32_t optional = pe + 24;
    // Comparing pe with size - 24 keeps a huge offset from wrapping; the PE signature and 96 bytes
    // of optional header must fit.
    if (pe > size - 24 || optional + 96 > size || Le32(head + pe) != 0x4550) return;
    uint32_t optionalSize = Le16(head + pe + 20);
    uint32_t magic = Le16(head + optional);
    uint32_t directories = optional + (magic == PE32_PLUS_MAGIC ? 112 : 96);
    if ((magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC) || directories > optional + optionalSize ||
        directories > size)
        return;

    layout->checkSumAt = static_cast<int32_t>(optional + 64);
    layout->headersEnd = layout->imageEnd = Le32(head + optional + 60);
    uint32_t entry = directories + 8 * SECURITY_DIRECTORY;
    // The directory count, stored just before the directories, must reach the security entry
    // (index 4), which must also fit.
    if (Le32(head + directories - 4) > SECURITY_DIRECTORY && entry + 8 <= optional + optionalSize && entry + 8 <= size) {
        layout->certificateEntryAt = static_cast<int32_t>(entry);
        layout->certificateOffset = Le32(head + entry);
        layout->certificateSize = Le32(head + entry + 4);
    }
    uint32_t sections = optional + optionalSize;
    uint32_t count = Le16(head + pe + 6);
    // Example: a section at raw offset 0x400 with 0x1200 raw bytes ends at 0x1600; sections
    // without raw data, or whose headers lie past the head, are ignored.
    for (uint32_t i = 0; i < count && sections + 40 * (i + 1) <= size; i++) {
        const uint8_t* section = head + sections + 40 * i;
        uint32_t end = Le32(section + 20) + Le32(section + 16);
        if (Le32(section + 16) && end > layout->imageEnd) layout->imageEnd = end;
    }
}

uint32_t ArchiveEndOf(const ArchiveImageLayout* layout, uint32_t size)
{
    uint32_t table = layout->certificateOffset;
    // The table ends the file only when its offset plus its size equals size exactly.
    if (layout->certificateSize && table <= size && size - table == layout->certificateSize) return table;
    return size;
}
