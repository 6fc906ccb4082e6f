/*
 * Locates a resource in a PE image by type and id, and parses a version resource into its numbers
 * and string table. Reader does every little-endian read with a bounds check: a read past the end
 * returns 0 and clears ok, so callers keep reading and test ok once. FindPeResource maps resource
 * addresses to file offsets through the section table and walks the three directory levels.
 * ParseVersionResource walks nested version nodes with ReadNode, and each sibling starts on a
 * four-byte boundary.
 */
#include "pe_resources.h"

namespace {

struct Reader {
    const uint8_t* bytes;
    size_t size;
    bool ok = true;

    uint32_t U16(size_t at)
    {
        if (at + 2 > size) {
            ok = false;
            return 0;
        }
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
    }
    // Two bounded U16 reads; if either half is out of range, ok is cleared.
    uint32_t U32(size_t at) { return U16(at) | U16(at + 2) << 16; }
};

// A version node: its length, value length, type, key and where its value
// and children start (offsets relative to the block).
struct Node {
    // Offsets count from the start of the block; end is start plus the node's stated length.
    size_t start, end, value, valueLength, type;
    std::string key;
    size_t children;
};

// Fails when the length is below the 6-byte header, the node runs past limit, the key has no
// terminator before end, or the value runs past end. Key characters at or above 0x80 become '?'.
bool ReadNode(Reader& r, size_t at, size_t limit, Node& node)
{
    node.start = at;
    const size_t length = r.U16(at);
    if (!r.ok || length < 6 || at + length > limit) return false;
    node.end = at + length;
    node.valueLength = r.U16(at + 2);
    node.type = r.U16(at + 4);
    size_t p = at + 6;
    node.key.clear();
    for (;; p += 2) {
        if (p + 2 > node.end) return false;
        const uint32_t c = r.U16(p);
        if (!c) break;
        node.key += char(c < 0x80 ? c : '?');
    }
    // Skips the key's terminator and rounds up to four. Example: a node at 0 keyed VS_VERSION_INFO
    // (15 units) reaches the terminator at 36, so its value starts at 40.
    p = (p + 2 + 3) & ~size_t(3);
    node.value = p;
    // Text nodes (type 1) count their value in 16-bit units; other nodes count it in bytes.
    const size_t valueBytes = node.type == 1 ? 2 * node.valueLength : node.valueLength;
    node.children = (p + valueBytes + 3) & ~size_t(3);
    return p + valueBytes <= node.end;
}

}  // namespace

PeResource FindPeResource(const std::vector<uint8_t>& image, uint32_t type, uint32_t id)
{
    PeResource result;
    Reader r{image.data(), image.size()};
    const size_t header = r.U32(0x3C);
    if (r.U32(header) != 0x4550) return result;
    const size_t optional = header + 24;
    const uint32_t sections = r.U16(header + 6);
    const size_t table = optional + r.U16(header + 20);
    const uint32_t base = r.U32(optional + 96 + 16);
    // Maps an address to a file offset through the first section whose raw span covers it, and
    // gives SIZE_MAX when none does.
    auto offset = [&](uint32_t rva) -> size_t {
        for (uint32_t s = 0; s < sections; ++s) {
            const size_t at = table + 40 * s;
            const uint32_t va = r.U32(at + 12), raw = r.U32(at + 16), pointer = r.U32(at + 20);
            if (rva >= va && rva < va + raw) return pointer + (rva - va);
        }
        return SIZE_MAX;
    };
    size_t directory = offset(base);
    const uint32_t wanted[3] = {type, id, 0};
    // Levels 0 and 1 match the wanted type and id, and level 2 takes the first entry whatever its
    // id. An entry's high bit must be set on the first two levels, marking a subdirectory, and
    // clear on the last, marking data.
    for (int level = 0; level < 3; ++level) {
        if (directory == SIZE_MAX) return result;
        const uint32_t count = r.U16(directory + 12) + r.U16(directory + 14);
        uint32_t next = UINT32_MAX;
        for (uint32_t i = 0; i < count && next == UINT32_MAX; ++i) {
            const size_t entry = directory + 16 + 8 * i;
            if (level == 2 || r.U32(entry) == wanted[level]) next = r.U32(entry + 4);
        }
        if (next == UINT32_MAX || ((next & 0x80000000u) != 0) != (level < 2)) return result;
        directory = offset(base + (next & 0x7FFFFFFF));
    }
    if (directory == SIZE_MAX || !r.ok) return result;
    // Records the file offset of the size word itself, not its value.
    result.sizeField = directory + 4;
    result.size = r.U32(directory + 4);
    result.data = offset(r.U32(directory));
    // found also requires the data to lie wholly inside the image.
    result.found = r.ok && result.data != SIZE_MAX && result.data + result.size <= image.size();
    return result;
}

VersionResource ParseVersionResource(const uint8_t* data, size_t size)
{
    VersionResource result;
    Reader r{data, size};
    Node root;
    // The root must be keyed VS_VERSION_INFO, with a 52-byte value that starts with the expected
    // signature.
    if (!ReadNode(r, 0, size, root) || root.key != "VS_VERSION_INFO" || root.valueLength != 52) return result;
    if (r.U32(root.value) != 0xFEEF04BD) return result;
    for (int i = 0; i < 2; ++i) {
        uint16_t* parts = i == 0 ? result.fileVersion : result.productVersion;
        // File version words sit at value+8 and value+12, and product version words 8 bytes
        // further on, most significant first. Example: ms 0x00010002 and ls 0x00030004 give 1, 2,
        // 3, 4.
        const uint32_t ms = r.U32(root.value + 8 + 8 * i), ls = r.U32(root.value + 12 + 8 * i);
        parts[0] = uint16_t(ms >> 16);
        parts[1] = uint16_t(ms);
        parts[2] = uint16_t(ls >> 16);
        parts[3] = uint16_t(ls);
    }
    for (size_t at = root.children; at < root.end;) {
        Node child;
        if (!ReadNode(r, at, root.end, child)) return result;
        if (child.key == "StringFileInfo") {
            Node tableNode;
            if (!ReadNode(r, child.children, child.end, tableNode)) return result;
            result.table = tableNode.key;
            for (size_t s = tableNode.children; s < tableNode.end;) {
                Node text;
                if (!ReadNode(r, s, tableNode.end, text) || text.type != 1) return result;
                std::string value;
                // valueLength counts the terminator, so k stops one unit short. Each 16-bit unit
                // is cut down to a char.
                for (size_t k = 0; k + 1 < text.valueLength; ++k) value += char(r.U16(text.value + 2 * k));
                result.strings[text.key] = value;
                s = (text.end + 3) & ~size_t(3);
            }
        }
        // The next sibling starts on the first four-byte boundary after the previous node's end.
        at = (child.end + 3) & ~size_t(3);
    }
    // valid is set only if no read anywhere went out of bounds.
    result.valid = r.ok;
    return result;
}
