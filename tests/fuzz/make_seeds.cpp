// Makes the seed corpora of the fuzz targets from valid inputs built by our
// own code: archives from the writer, streams from the encoder, BMPs, and
// the known-answer vectors. Usage: make_fuzz_seeds OUTDIR VECTORDIR
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "crypt/pc1.h"
#include "lzhuf/encode.h"
#include "setup/config_block.h"
#include "setup/entry_names.h"
#include "setup/settings_entry.h"

namespace fs = std::filesystem;
typedef std::vector<uint8_t> Bytes;

// Set from argv[1] at the start of main. Seed and Archive both build their paths under it, so
// neither may run before main assigns it.
static fs::path OutDir;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, not an error,
// so a missing vector file becomes an empty seed.
static Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each fuzz target gets its own subdirectory of OutDir, created on demand. A second seed with the
// same target and name overwrites the first.
static void Seed(const std::string& target, const std::string& name, const Bytes& data)
{
    fs::create_directories(OutDir / target);
    std::ofstream out(OutDir / target / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The generator is reseeded with 7 on every call, so equal sizes give equal bytes and the corpus
// is the same on every run. Words are appended whole, and the last one is cut to fit size.
static Bytes Text(size_t size)
{
    static const char* words[] = {"tide ", "marsh ", "pine ", "setup ", "the ", "install ", "wright ", "\r\n"};
    std::mt19937 rng(7);
    Bytes out;
    while (out.size() < size) {
        const char* w = words[rng() % 8];
        out.insert(out.end(), w, w + strlen(w));
    }
    out.resize(size);
    return out;
}

static Bytes Random(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes out(size);
    // Each byte is the low 8 bits of one generator output.
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

static Bytes Compress(const Bytes& data)
{
    Bytes out;
    LzhufEncode(data.data(), data.size(), out);
    return out;
}

struct Entry {
    std::string name;
    Bytes data;
};

// Builds a real archive through the global writer in a scratch file, then reads the file back and
// deletes it. The index decides each entry: odd i is compressed, even i is stored, and a stored
// entry with i % 3 == 2 is XORed with 0x5A. So i = 2 and i = 8 are stored and XORed, while i = 5
// is compressed with no XOR. Only entry 0 gets placeholder offset 12; the others get -1.
static Bytes Archive(const Bytes& front, const std::vector<Entry>& entries)
{
    fs::path scratch = OutDir / "scratch.bin";
    ArchiveCreate(scratch.c_str());
    ArchiveAppendData(front.data(), static_cast<int32_t>(front.size()));
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        Bytes stream = i % 2 ? Compress(e.data) : Bytes();
        // An odd entry whose compressed stream comes out empty is written as stored instead.
        bool compressed = !stream.empty();
        const Bytes& stored = compressed ? stream : e.data;
        int xorKey = !compressed && i % 3 == 2 ? 0x5A : 0;
        Bytes bytes = stored;
        for (auto& b : bytes) b ^= xorKey;
        // Taken before the append, so the record points at the first byte of this entry.
        int32_t offset = ArchiveWriteOffset;
        ArchiveAppendData(bytes.data(), static_cast<int32_t>(bytes.size()));
        ArchiveAddRecord(e.name.c_str(), compressed ? ENTRY_COMPRESSED : ENTRY_STORED, xorKey,
                         static_cast<int32_t>(bytes.size()), static_cast<int32_t>(e.data.size()), offset,
                         i == 0 ? 12 : -1);
    }
    // Closing writes the trailer. The file is complete only after this, so it is read back
    // afterwards.
    ArchiveClose(ArchiveWriteHandle);
    Bytes out = ReadAll(scratch);
    fs::remove(scratch);
    return out;
}

// The form fuzz_archive enciphers itself: a tag, then the archive with its
// trailer of n records deciphered.
static Bytes PlainArchive(Bytes archive, size_t n)
{
    Pc1SetKey(ARCHIVE_KEY);
    // Deciphers, in place, the n records at the very end of the file, using the archive key and
    // mode 0. The "PLAIN" tag then goes in front.
    Pc1Crypt(archive.data() + archive.size() - n * DIR_RECORD_SIZE, static_cast<int32_t>(n * DIR_RECORD_SIZE), 0);
    Bytes out = {'P', 'L', 'A', 'I', 'N'};
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

static Bytes Bmp(int width, int height, int bits)
{
    int colors = bits == 24 ? 0 : 1 << bits;
    // Rows are padded to a multiple of 32 bits. A width of 33 at 4 bits is 132 bits, rounded up to
    // 160 bits, which is 20 bytes per row.
    int stride = ((width * bits + 31) & ~31) / 8;
    // A 14-byte file header and a 40-byte info header come first, then 4 bytes per palette colour.
    // A 24-bit image has no palette.
    uint32_t offset = 14 + 40 + 4 * colors;
    Bytes b(offset + static_cast<size_t>(stride) * height);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&b[at], &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bits);
    // Fields that are not written, compression among them, stay zero.
    put32(46, static_cast<uint32_t>(colors));
    for (int i = 0; i < colors; i++) put32(54 + 4 * i, 0x010203u * static_cast<uint32_t>(i));
    // Pixel bytes follow a fixed pattern: the file position times 7.
    for (size_t i = offset; i < b.size(); i++) b[i] = static_cast<uint8_t>(i * 7);
    return b;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_fuzz_seeds OUTDIR VECTORDIR\n");
        return 2;
    }
    OutDir = argv[1];
    fs::path vectors = argv[2];
    fs::create_directories(OutDir);

    Seed("archive", "vector-small", ReadAll(vectors / "archive-small.bin"));
    Seed("archive", "one-entry", Archive(Bytes(64, 'M'), {{"MAIN", Text(300)}}));
    std::vector<Entry> uninstaller = {{"MAIN", Text(2000)}};
    for (const char* image : ImageEntryNames)
        uninstaller.push_back({image, Bmp(16, 8, 8)});
    Seed("archive", "uninstaller", Archive(Bytes(100, 'x'), uninstaller));
    std::vector<Entry> full;
    // The writer also needs a record for its integrity value, so it refuses the last of these
    // ARCHIVE_MAX_RECORDS entries. The trailer then holds exactly ARCHIVE_MAX_RECORDS records, and
    // PlainArchive deciphers all of them.
    for (int i = 0; i < ARCHIVE_MAX_RECORDS; i++) full.push_back({"File" + std::to_string(i), Text(40 + 13 * i)});
    Bytes thirtyTwo = Archive({}, full);
    Seed("archive", "thirty-two", thirtyTwo);
    Seed("archive", "plain-thirty-two", PlainArchive(thirtyTwo, ARCHIVE_MAX_RECORDS));
    Seed("archive", "plain-uninstaller", PlainArchive(Archive(Bytes(100, 'x'), uninstaller), uninstaller.size()));
    // Compressed entries (every second one) around the chunk size and odd.
    std::vector<Entry> odd;
    // Odd indices are compressed, so the compressed entries here have sizes 0, 10239, 10241 and 7.
    for (size_t size : {1, 0, 10239, 10239, 10240, 10241, 20481, 7})
        odd.push_back({"Odd" + std::to_string(odd.size()), Text(size)});
    Seed("archive", "plain-odd-sizes", PlainArchive(Archive(Bytes(9, 'f'), odd), odd.size()));

    // A stream seed is a 16-bit little-endian room followed by the stream. A room above 65535
    // would lose its high bits; the largest used here is 60000.
    auto stream = [](const Bytes& data, int32_t room) {
        Bytes seed = {static_cast<uint8_t>(room), static_cast<uint8_t>(room >> 8)};
        Bytes s = Compress(data);
        seed.insert(seed.end(), s.begin(), s.end());
        return seed;
    };
    for (const char* name : {"empty", "random-5k", "text-10240", "text-50k"}) {
        Bytes out = ReadAll(vectors / "lzhuf" / (std::string(name) + ".out"));
        // The room of a vector seed is the size of its expected output, so the vector decodes with
        // exactly enough room.
        Bytes seed = {static_cast<uint8_t>(out.size()), static_cast<uint8_t>(out.size() >> 8)};
        Bytes lzh = ReadAll(vectors / "lzhuf" / (std::string(name) + ".lzh"));
        seed.insert(seed.end(), lzh.begin(), lzh.end());
        Seed("lzhuf", std::string("vector-") + name, seed);
    }
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {{"nine", Text(9)},          {"chunk", Text(10240)},        {"chunk-plus-4", Text(10244)},
                 {"two-chunks", Text(20480)}, {"runs", Bytes(60000, 'a')},    {"random", Random(3000, 3)},
                 {"mixed", Text(30000)}};
    for (const Case& c : cases) {
        Seed("lzhuf", c.name, stream(c.data, static_cast<int32_t>(c.data.size())));
        // Half the room makes the decoder run out of room on the same stream.
        Seed("lzhuf", std::string(c.name) + "-small-room", stream(c.data, static_cast<int32_t>(c.data.size() / 2)));
    }

    Bytes block = ReadAll(vectors / "config-block.bin");
    Seed("config", "vector", block);
    ConfigRecord plain;
    memcpy(&plain, block.data(), sizeof(plain));
    // The copy is decoded in place, and its plain form becomes the body of the second seed.
    DecodeConfigBlock(&plain);
    Bytes body(reinterpret_cast<uint8_t*>(&plain), reinterpret_cast<uint8_t*>(&plain) + sizeof(plain));
    body.push_back(1);  // the target takes this input as a plain body
    Seed("config", "vector-plain", body);

    // Settings entries, which the config target reads as well.
    SettingsRecord settings;
    ClearSettings(&settings);
    uint8_t record[SETTINGS_MAX_SIZE];
    // WriteSettingsRecord returns the number of bytes it wrote, and that length bounds the seed.
    Seed("config", "settings-empty", Bytes(record, record + WriteSettingsRecord(&settings, record, sizeof(record))));
    strcpy(settings.Publisher, "Quillmark Software");
    strcpy(settings.Url, "https://quillmark.example/");
    strcpy(settings.DisplayIcon, "Quill.exe");
    strcpy(settings.Copyright, "(c) Quillmark");
    settings.AllUsersShortcuts = 1;
    // Sets bits 2 and 11 of KeepExisting.
    settings.KeepExisting = 1u << 2 | 1u << 11;
    Seed("config", "settings-full", Bytes(record, record + WriteSettingsRecord(&settings, record, sizeof(record))));

    // At 8 bits, a width of 64 fills 64-byte rows with no padding. At 4 and 1 bits, widths of 33
    // and 17 need padded rows of 20 and 4 bytes. At 24 bits, 20 pixels make 60 bytes, again
    // unpadded.
    Seed("image", "bits8", Bmp(64, 10, 8));
    Seed("image", "bits4", Bmp(33, 7, 4));
    Seed("image", "bits1", Bmp(17, 5, 1));
    Seed("image", "bits24", Bmp(20, 20, 24));
    return 0;
}
