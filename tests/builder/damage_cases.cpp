/*
 * Builds damaged copies of an intact setup file for tests, and lists each damage case with the
 * archive status and entry name it pairs with. The archive library is used through a scratch file.
 * Read writes the setup there, opens it and copies its directory records into a Layout. Rewrite
 * sends the old data, any extra bytes and the edited records back through the archive writer. Each
 * case in MakeDamaged either truncates the file, XORs one byte, rewrites the trailer or swaps an
 * image entry for a stored BMP. WithOnePixelImage uses the same path to shrink an image to a
 * single white pixel.
 */
#include "damage_cases.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>

#include "archive/archive.h"
#include "crypt/pc1.h"

// Each name here must be a key of the makers map in MakeDamaged, which throws on a name it lacks.
// Every cut case and every trailer-byte flip pairs with ARCHIVE_NO_TRAILER and no entry name.
const std::vector<DamageCase> DamageCases = {
    {"cut-front", "cut inside the stub's code", "not an archive-bearing file", ARCHIVE_NO_TRAILER, nullptr, 1},
    {"cut-front-config", "cut inside the configuration block", "not an archive-bearing file",
     ARCHIVE_NO_TRAILER, nullptr, 1},
    {"cut-main", "cut inside MAIN's data", "not an archive-bearing file", ARCHIVE_NO_TRAILER, nullptr, 1},
    {"cut-chunk-header", "cut inside File1's second chunk header", "not an archive-bearing file",
     ARCHIVE_NO_TRAILER, nullptr, 1},
    {"cut-entry", "cut inside File1's chunk body", "not an archive-bearing file", ARCHIVE_NO_TRAILER, nullptr, 1},
    {"cut-before-trailer", "all data, no trailer", "not an archive-bearing file", ARCHIVE_NO_TRAILER, nullptr, 1},
    {"cut-trailer", "cut in the middle of the trailer", "not an archive-bearing file", ARCHIVE_NO_TRAILER, nullptr, 1},
    {"cut-one-byte", "the last byte missing", "not an archive-bearing file", ARCHIVE_NO_TRAILER, nullptr, 1},
    {"flip-trailer-first", "first trailer byte flipped", "not an archive-bearing file", ARCHIVE_NO_TRAILER, nullptr, 1},
    {"flip-trailer-count", "the Count of the trailer's last record flipped", "not an archive-bearing file",
     ARCHIVE_NO_TRAILER, nullptr, 1},
    {"flip-trailer-last", "last byte of the file flipped", "not an archive-bearing file", ARCHIVE_NO_TRAILER, nullptr, 1},
    {"flip-chunk-magic", "\"RC\" of File1's first chunk header", "File1           compressed compressed stream is damaged: a chunk",
     ARCHIVE_BAD_CHUNK, "File1", 0},
    {"flip-chunk-size", "expected size in File1's first chunk", "File1           compressed compressed stream is damaged: a chunk",
     ARCHIVE_BAD_CHUNK, "File1", 0},
    {"flip-chunk-checksum", "checksum of File1's second chunk header", "File1           compressed compressed stream is damaged: a chunk",
     ARCHIVE_BAD_CHUNK, "File1", 0},
    {"flip-chunk-length", "length of File1's second chunk header", "File1           compressed compressed stream is damaged: a chunk",
     ARCHIVE_BAD_CHUNK, "File1", 0},
    {"flip-chunk-body", "a byte of File1's bit stream", "File1           compressed compressed stream is damaged: a chunk",
     ARCHIVE_BAD_CHUNK, "File1", 0},
    {"flip-chunk-body-end", "a byte near the end of File1's bit stream", "File1           compressed compressed stream is damaged: a chunk",
     ARCHIVE_BAD_CHUNK, "File1", 0},
    {"flip-config", "a byte of the front's configuration body", "(front)         config     configuration block at",
     ARCHIVE_OK, nullptr, 0},
    {"flip-config-marker", "the marker of the front's configuration block", "is damaged: no valid head",
     ARCHIVE_OK, nullptr, 0},
    {"flip-config-main", "a byte of MAIN's configuration body", "MAIN            stored     configuration block at",
     ARCHIVE_OK, nullptr, 0},
    {"offset-past-end", "trailer: File3's data offset past the end", "File3           compressed data runs past the end",
     ARCHIVE_READ_ERROR, "File3", 1},
    {"size-past-end", "trailer: File1's stored size past the end", "File1           compressed data runs past the end",
     ARCHIVE_READ_ERROR, "File1", 1},
    {"negative-offset", "trailer: File2's data offset negative", "File2           compressed negative offset",
     ARCHIVE_BAD_RECORD, "File2", 1},
    {"unpacked-larger", "trailer: File4 claims one byte more unpacked", "File4           compressed data is not as long as its record says",
     ARCHIVE_SIZE_MISMATCH, "File4", 1},
    {"image-more-pixels", "LOGO's BMP header claims twice its rows", "LOGO            stored     not a BMP the setup can paint",
     ARCHIVE_OK, nullptr, 1},
    {"flip-stored-entry", "a byte of the stored File6", "(integrity)     crc32      damaged: the archive's entry data",
     ARCHIVE_OK, nullptr, 0},
    {"flip-front-code", "a byte of the stub's image that start-up never runs (a dialog's text)",
     "(integrity)     crc32      damaged: the program image",
     ARCHIVE_OK, nullptr, 0},
    // Not damaged: what an earlier mksetup wrote, which is accepted as before.
    {"older-builder", "the archive as an earlier mksetup wrote it: no integrity value, no padding", nullptr,
     ARCHIVE_OK, nullptr, 1},
};

namespace {

// Directory records of a readable setup, with the offset where its trailer begins; built by Read
// and shared read-only by every case.
struct Layout {
    std::vector<DirRecord> records;  // in order of addition
    // Computed by Read as the file size minus one DIR_RECORD_SIZE record per entry, so it assumes
    // the trailer is nothing but records at the very end.
    int64_t trailer = 0;             // where the trailer starts

    // Compares at most ENTRY_NAME_SIZE bytes, so a record name filling the whole field still
    // matches without a terminator. The returned reference lives only as long as this Layout.
    const DirRecord& Find(const char* name) const
    {
        for (const DirRecord& r : records)
            if (std::strncmp(r.Name, name, ENTRY_NAME_SIZE) == 0) return r;
        throw std::runtime_error(std::string("the setup has no entry ") + name);
    }
};

// Overwrites path in binary mode with exactly data.size() bytes.
void WriteAll(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The extra parentheses around the first iterator keep this from parsing as a function
// declaration.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The archive API opens by path, so the bytes are first written to scratch. An unreadable trailer
// throws rather than returning an empty layout.
Layout Read(const Bytes& setup, const std::string& scratch)
{
    WriteAll(scratch, setup);
    if (ArchiveOpen(scratch.c_str()) == INVALID_FILE_HANDLE) throw std::runtime_error("the setup has no trailer");
    Layout layout;
    // Each record is copied by value, so the layout stays usable after the read handle is closed
    // below.
    for (int32_t i = 0; i < ArchiveEntryCount; i++) layout.records.push_back(*ArchiveRecordAt(i));
    // With 7 entries, the trailer starts 7 × DIR_RECORD_SIZE bytes before the end of the file.
    layout.trailer = static_cast<int64_t>(setup.size()) - DIR_RECORD_SIZE * ArchiveEntryCount;
    ArchiveClose(ArchiveReadHandle);
    return layout;
}

// The setup's data (front and entries) with extra bytes appended and a new
// trailer made of the records after change.
Bytes Rewrite(const Bytes& setup, const Layout& layout, const Bytes& extra,
              const std::function<void(std::vector<DirRecord>&)>& change, const std::string& scratch)
{
    // The change works on a copy, so the shared layout stays intact for later cases.
    std::vector<DirRecord> records = layout.records;
    change(records);
    const std::string path = scratch + ".rewritten";
    ArchiveCreate(path.c_str());
    // Everything before the old trailer is copied and the old trailer is dropped. The extra bytes
    // then begin exactly at layout.trailer, which WithStoredImage relies on for its data offset.
    ArchiveAppendData(setup.data(), static_cast<int32_t>(layout.trailer));
    ArchiveAppendData(extra.data(), static_cast<int32_t>(extra.size()));
    // Records are re-added in their original order, with whatever fields the change edited.
    for (const DirRecord& r : records) {
        // The writer adds a fresh integrity value of its own.
        if (std::strncmp(r.Name, ARCHIVE_INTEGRITY_NAME, ENTRY_NAME_SIZE) == 0) continue;
        // One byte larger and zeroed, so a name that fills ENTRY_NAME_SIZE still reaches
        // ArchiveAddRecord terminated.
        char name[ENTRY_NAME_SIZE + 1] = {0};
        std::memcpy(name, r.Name, ENTRY_NAME_SIZE);
        ArchiveAddRecord(name, r.Kind, r.XorKey, r.StoredSize, r.UnpackedSize, r.DataOffset, r.PlaceholderOffset);
    }
    ArchiveClose(ArchiveWriteHandle);
    // The rewritten file is read back only after the writer is closed, and the temporary
    // ".rewritten" path is then deleted.
    Bytes out = ReadAll(path);
    std::remove(path.c_str());
    return out;
}

// The setup as the builder wrote it before files carried an integrity
// value: the entries' data unpadded and a trailer of the other records,
// enciphered as the writer enciphers it.
Bytes WithoutIntegrity(const Bytes& setup, const Layout& layout)
{
    // Keeps every record except the integrity one. end is the furthest byte any data-bearing
    // record reaches, so padding and integrity data beyond it are cut off.
    std::vector<DirRecord> records;
    int64_t end = 0;
    for (const DirRecord& r : layout.records) {
        if (std::strncmp(r.Name, ARCHIVE_INTEGRITY_NAME, ENTRY_NAME_SIZE) == 0) continue;
        records.push_back(r);
        // ENTRY_VALUE records are left out of end, since their offset and size are not used as a
        // data range here.
        if (r.Kind != ENTRY_VALUE) end = std::max<int64_t>(end, int64_t(r.DataOffset) + r.StoredSize);
    }
    if (records.empty()) throw std::runtime_error("the setup has no entries");
    // The record added first ends the trailer and carries the count.
    std::reverse(records.begin(), records.end());
    // The count is stored in one byte, so more than 255 records would wrap.
    records.back().Count = static_cast<uint8_t>(records.size());
    Bytes out(setup.begin(), setup.begin() + end);
    const size_t at = out.size();
    out.resize(at + records.size() * DIR_RECORD_SIZE);
    // Records are copied as raw DIR_RECORD_SIZE-byte blocks straight after the data, then
    // enciphered in place with the archive key.
    std::memcpy(&out[at], records.data(), records.size() * DIR_RECORD_SIZE);
    Pc1SetKey(ARCHIVE_KEY);
    Pc1Crypt(&out[at], static_cast<int32_t>(records.size() * DIR_RECORD_SIZE), 1);
    return out;
}

// Mutable twin of Layout::Find, used inside change callbacks to edit one record by name.
DirRecord& Named(std::vector<DirRecord>& records, const char* name)
{
    for (DirRecord& r : records)
        if (std::strncmp(r.Name, name, ENTRY_NAME_SIZE) == 0) return r;
    throw std::runtime_error(std::string("the setup has no entry ") + name);
}

// The BMP an image entry holds.
Bytes ImageEntry(const Bytes& setup, const char* name, const std::string& scratch)
{
    // 54 bytes is a BMP's 14-byte file header plus its 40-byte info header, so anything smaller
    // cannot be an image.
    WriteAll(scratch, setup);
    if (ArchiveOpen(scratch.c_str()) == INVALID_FILE_HANDLE) throw std::runtime_error("the setup has no trailer");
    const int32_t size = ArchiveEntryUnpackedSize(name);
    if (size < 54) throw std::runtime_error(std::string("the setup has no ") + name + " image");
    Bytes bmp(static_cast<size_t>(size));
    // The handle is closed before the result is checked, so a failed extraction still releases it.
    const int extracted = ArchiveExtractToMemory(name, bmp.data(), size);
    ArchiveClose(ArchiveReadHandle);
    if (!extracted) throw std::runtime_error(std::string(name) + " cannot be read");
    return bmp;
}

// The setup with entry name replaced by bmp, stored.
Bytes WithStoredImage(const Bytes& setup, const Layout& layout, const char* name, const Bytes& bmp,
                      const std::string& scratch)
{
    // The BMP is appended as Rewrite's extra bytes, so its data starts at the old trailer offset.
    // The image's earlier data stays in the file, unreferenced.
    return Rewrite(setup, layout, bmp, [&](std::vector<DirRecord>& records) {
        DirRecord& image = Named(records, name);
        // Stored means unpacked, so the stored and unpacked sizes are both the BMP's length.
        image.Kind = ENTRY_STORED;
        image.DataOffset = static_cast<int32_t>(layout.trailer);
        image.StoredSize = image.UnpackedSize = static_cast<int32_t>(bmp.size());
    }, scratch);
}

// LOGO as a stored entry whose header claims twice the rows its bits hold.
Bytes ImageWithMorePixels(const Bytes& setup, const Layout& layout, const std::string& scratch)
{
    // Offset 22 is biHeight. Doubling keeps its sign, so the row order is unchanged: a 60-row logo
    // claims 120 rows while its bits still hold 60.
    Bytes bmp = ImageEntry(setup, "LOGO", scratch);
    int32_t height;
    std::memcpy(&height, &bmp[22], 4);
    height *= 2;
    std::memcpy(&bmp[22], &height, 4);
    std::memset(&bmp[34], 0, 4);  // biSizeImage: let the reader compute it
    return WithStoredImage(setup, layout, "LOGO", bmp, scratch);
}

// A byte of the front image that nothing before the integrity check runs or
// reads: the install wizard's Browse caption. A fixed offset would land in
// start-up code whenever the code's layout changes, and the program would
// crash before it could report the damage.
int64_t NeverRunAtStart(const Bytes& setup)
{
    // "Browse" as UTF-16LE, the form a resource string takes. The first match in the file is used.
    const uint8_t caption[] = {'B', 0, 'r', 0, 'o', 0, 'w', 0, 's', 0, 'e', 0};
    const auto at = std::search(setup.begin(), setup.end(), std::begin(caption), std::end(caption));
    if (at == setup.end()) throw std::runtime_error("the stub has no Browse caption");
    return at - setup.begin();
}

}  // namespace

// Reads the layout once, then builds only the case that was named. Offsets are taken from MAIN's
// and File1's records so they follow the actual build.
Bytes MakeDamaged(const std::string& name, const Bytes& setup, const std::string& scratch)
{
    const Layout layout = Read(setup, scratch);
    const DirRecord& main = layout.Find("MAIN");
    const DirRecord& file1 = layout.Find("File1");
    const int64_t front = main.DataOffset;
    // Used both as an absolute offset into the stub and, added to front, as the same offset inside
    // MAIN's data.
    const int64_t block = main.PlaceholderOffset;
    const int64_t stream = file1.DataOffset;
    const int64_t size = static_cast<int64_t>(setup.size());
    // Guards the fixed offsets below. File1 must be compressed and at least 1000 bytes long so
    // that stream + 16 + 200 and similar offsets fall inside its data.
    if (block < 0 || file1.Kind == ENTRY_STORED || file1.StoredSize < 1000)
        throw std::runtime_error("the setup is not laid out as the demo");

    auto cut = [&](int64_t at) { return Bytes(setup.begin(), setup.begin() + at); };
    // XOR with 0x10 changes exactly one bit, so the byte always differs from the original.
    auto flip = [&](int64_t at) {
        Bytes out = setup;
        out[static_cast<size_t>(at)] ^= 0x10;
        return out;
    };
    // A trailer-only rewrite that appends no extra data.
    auto trailer = [&](const std::function<void(std::vector<DirRecord>&)>& change) {
        return Rewrite(setup, layout, Bytes(), change, scratch);
    };

    // Offsets into File1 are counted from its data start and match the descriptions in
    // DamageCases. For example, flip-trailer-count hits the first byte of the last record at size
    // − DIR_RECORD_SIZE, and offset-past-end points File3 100 bytes past the end.
    const std::map<std::string, std::function<Bytes()>> makers = {
        {"cut-front", [&] { return cut(1000); }},
        {"cut-front-config", [&] { return cut(block + 500); }},
        {"cut-main", [&] { return cut(front + main.StoredSize / 2); }},
        {"cut-chunk-header", [&] { return cut(stream + 13); }},
        {"cut-entry", [&] { return cut(stream + file1.StoredSize / 2); }},
        {"cut-before-trailer", [&] { return cut(layout.trailer); }},
        {"cut-trailer", [&] { return cut(layout.trailer + (size - layout.trailer) / 2); }},
        {"cut-one-byte", [&] { return cut(size - 1); }},
        {"flip-trailer-first", [&] { return flip(layout.trailer); }},
        {"flip-trailer-count", [&] { return flip(size - DIR_RECORD_SIZE); }},
        {"flip-trailer-last", [&] { return flip(size - 1); }},
        {"flip-chunk-magic", [&] { return flip(stream); }},
        {"flip-chunk-size", [&] { return flip(stream + 7); }},
        {"flip-chunk-checksum", [&] { return flip(stream + 10 + 2); }},
        {"flip-chunk-length", [&] { return flip(stream + 10 + 4); }},
        {"flip-chunk-body", [&] { return flip(stream + 16 + 200); }},
        {"flip-chunk-body-end", [&] { return flip(stream + file1.StoredSize - 3); }},
        {"flip-config", [&] { return flip(block + 8 + 300); }},
        {"flip-config-marker", [&] { return flip(block); }},
        {"flip-config-main", [&] { return flip(front + block + 8 + 300); }},
        {"offset-past-end", [&] { return trailer([&](std::vector<DirRecord>& r) { Named(r, "File3").DataOffset = int32_t(size + 100); }); }},
        {"size-past-end", [&] { return trailer([&](std::vector<DirRecord>& r) { Named(r, "File1").StoredSize = int32_t(size); }); }},
        {"negative-offset", [&] { return trailer([](std::vector<DirRecord>& r) { Named(r, "File2").DataOffset = -40; }); }},
        {"unpacked-larger", [&] { return trailer([](std::vector<DirRecord>& r) { Named(r, "File4").UnpackedSize += 1; }); }},
        {"image-more-pixels", [&] { return ImageWithMorePixels(setup, layout, scratch); }},
        {"flip-stored-entry", [&] { return flip(layout.Find("File6").DataOffset + 10); }},
        {"flip-front-code", [&] { return flip(NeverRunAtStart(setup)); }},
        {"older-builder", [&] { return WithoutIntegrity(setup, layout); }},
    };
    auto maker = makers.find(name);
    if (maker == makers.end()) throw std::runtime_error("no damage case " + name);
    Bytes out = maker->second();
    // Removes the scratch copy written by Read and by any case that reread the setup.
    std::remove(scratch.c_str());
    return out;
}

// Replaces image entry name with a stored 1×1 white BMP that keeps the original header's format.
// Only 8-bit and 24-bit images are handled.
Bytes WithOnePixelImage(const std::string& name, const Bytes& setup, const std::string& scratch)
{
    const Layout layout = Read(setup, scratch);
    Bytes bmp = ImageEntry(setup, name.c_str(), scratch);
    uint32_t bitsAt;
    uint16_t bitCount;
    // Offset 10 is bfOffBits, where the pixel bits start; offset 28 is biBitCount.
    std::memcpy(&bitsAt, &bmp[10], 4);
    std::memcpy(&bitCount, &bmp[28], 2);
    if (bitsAt + 4 > bmp.size()) throw std::runtime_error(name + " has no pixels");
    // A 24-bit pixel uses 3 of the 4 bytes, and an 8-bit palette index uses 1.
    bmp.resize(bitsAt + 4);  // one row of one pixel, padded to 4 bytes
    if (bitCount == 24) {
        std::memset(&bmp[bitsAt], 0xFF, 3);
    } else if (bitCount == 8) {
        const uint8_t white[3] = {0xFF, 0xFF, 0xFF};
        uint32_t table, index = 0;
        // Offset 14 holds biSize, so the colour table starts at 14 + biSize. With a 40-byte header
        // that is offset 54, and entry 3 then occupies bytes 66 to 68, which must end by bitsAt.
        std::memcpy(&table, &bmp[14], 4);
        table += 14;
        // Palette entries are 4 bytes each. White means the first three bytes are all 0xFF. The
        // search stops at 256 entries or at the pixel bits, whichever comes first.
        while (index < 256 && table + 4 * index + 3 <= bitsAt && std::memcmp(&bmp[table + 4 * index], white, 3) != 0)
            ++index;
        if (index == 256 || table + 4 * index + 3 > bitsAt) throw std::runtime_error(name + "'s colours hold no white");
        bmp[bitsAt] = static_cast<uint8_t>(index);
    } else {
        throw std::runtime_error(name + " is neither an 8-bit nor a 24-bit image");
    }
    // Rewrites bfSize, width, height and biSizeImage so that every size field agrees with the
    // 4-byte single row.
    const uint32_t fileSize = static_cast<uint32_t>(bmp.size()), bitsSize = 4;
    const int32_t one = 1;
    std::memcpy(&bmp[2], &fileSize, 4);
    std::memcpy(&bmp[18], &one, 4);
    std::memcpy(&bmp[22], &one, 4);
    std::memcpy(&bmp[34], &bitsSize, 4);
    Bytes out = WithStoredImage(setup, layout, name.c_str(), bmp, scratch);
    std::remove(scratch.c_str());
    return out;
}
