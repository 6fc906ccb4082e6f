/*
 * Tests the archive layer through two interfaces: the global single-archive calls (ArchiveCreate,
 * ArchiveOpen and the shared read and write handles) and the per-instance ArchiveReader and
 * ArchiveWriter. Archives are built in one of two ways. WriteArchive and WriteCompressedArchive go
 * through the writer under test; WriteRawTrailer builds a trailer byte by byte when a test needs
 * records the writer never makes. The tests read each archive back and check it against known
 * vectors, exact sizes and offsets, or a named failure cause. Each test gets a fresh ScratchDir,
 * and TearDown closes both global handles so no test inherits an open archive.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "crypt/pc1.h"
#include "lzhuf/encode.h"
#include "test_support.h"

namespace {

// The kind, XOR key and sizes go straight into the record. The unpacked size is what the record
// claims, and the placeholder is the offset handed to the writer.
struct EntrySpec {
    std::string name;
    int kind;
    int xorKey;
    Bytes data;             // stored bytes (already XORed/compressed)
    int32_t unpacked;
    int32_t placeholder;
};

// Writes front bytes, then each entry's data, then the trailer, through the
// writer under test.
void WriteArchive(const std::string& path, const Bytes& front, const std::vector<EntrySpec>& entries)
{
    // These ASSERTs sit in a void helper, so a failure ends only this helper. The calling test
    // goes on and then fails at ArchiveOpen.
    ASSERT_NE(ArchiveCreate(path.c_str()), INVALID_FILE_HANDLE);
    ASSERT_EQ(ArchiveAppendData(front.data(), static_cast<int32_t>(front.size())), 1);
    for (const EntrySpec& e : entries) {
        // Read before the append, so the record points at the first byte of this entry's data.
        int32_t offset = ArchiveWriteOffset;
        ASSERT_EQ(ArchiveAppendData(e.data.data(), static_cast<int32_t>(e.data.size())), 1);
        ASSERT_EQ(ArchiveAddRecord(e.name.c_str(), e.kind, e.xorKey, static_cast<int32_t>(e.data.size()), e.unpacked,
                                   offset, e.placeholder),
                  1);
    }
    ASSERT_EQ(ArchiveClose(ArchiveWriteHandle), 1);
}

// A plain stored entry: no XOR key, no placeholder, and stored size equal to unpacked size.
EntrySpec Stored(const std::string& name, const Bytes& data)
{
    return {name, ENTRY_STORED, 0, data, static_cast<int32_t>(data.size()), -1};
}

// Runs sha256sum on the single-quoted path and keeps the first 64 characters it prints. If the
// command cannot run or prints nothing, the result is empty and matches no expected hash.
std::string Sha256(const std::string& path)
{
    std::string command = "sha256sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char digest[65] = {0};
    if (!pipe || fscanf(pipe, "%64s", digest) != 1) digest[0] = 0;
    if (pipe) pclose(pipe);
    return digest;
}

class ArchiveTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so the next test starts with neither global archive
    // open.
    void TearDown() override
    {
        ArchiveClose(ArchiveReadHandle);
        ArchiveClose(ArchiveWriteHandle);
    }
    ScratchDir dir;
};

TEST_F(ArchiveTest, VectorArchiveListsAndExtractsItsEntries)
{
    // The JSON lists entries in record order. Each gives its kind and XOR key, plus either the
    // value bytes or the record fields and a SHA-256 of the contents.
    auto expected = nlohmann::json::parse(ReadFileBytes(VectorPath("archive-small.json")))["entries"];
    ASSERT_NE(ArchiveOpen(VectorPath("archive-small.bin").c_str()), INVALID_FILE_HANDLE);
    ASSERT_EQ(ArchiveEntryCount, static_cast<int32_t>(expected.size()));

    for (size_t i = 0; i < expected.size(); i++) {
        const auto& e = expected[i];
        const DirRecord* record = ArchiveRecordAt(static_cast<int32_t>(i));
        std::string name = e["name"];
        SCOPED_TRACE(name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(std::string(record->Name), name);
        EXPECT_EQ(record->XorKey, e["xor"].get<int>());
        std::string path = dir.Path(name);
        // A value entry has no data region. Its bytes come back from ArchiveReadValue, and
        // extracting it to a file writes the same bytes.
        if (e["kind"] == "value") {
            EXPECT_EQ(record->Kind, ENTRY_VALUE);
            uint8_t value[16];
            int32_t length = -1;
            ASSERT_EQ(ArchiveReadValue(name.c_str(), value, &length), 1);
            EXPECT_EQ(ToHex(Bytes(value, value + length)), e["value_hex"].get<std::string>());
            ASSERT_EQ(ArchiveExtractToFile(name.c_str(), path.c_str()), 1);
            EXPECT_EQ(ToHex(ReadFileBytes(path)), e["value_hex"].get<std::string>());
            continue;
        }
        EXPECT_EQ(record->Kind == ENTRY_STORED ? "stored" : "compressed", e["kind"].get<std::string>());
        EXPECT_EQ(int32_t(record->DataOffset), e["data_offset"].get<int32_t>());
        EXPECT_EQ(int32_t(record->StoredSize), e["stored_size"].get<int32_t>());
        EXPECT_EQ(int32_t(record->UnpackedSize), e["unpacked_size"].get<int32_t>());
        EXPECT_EQ(int32_t(record->PlaceholderOffset), e["placeholder_offset"].get<int32_t>());
        EXPECT_EQ(ArchiveEntryUnpackedSize(name.c_str()), int32_t(record->UnpackedSize));
        ASSERT_EQ(ArchiveExtractToFile(name.c_str(), path.c_str()), 1);
        EXPECT_EQ(Sha256(path), e["sha256"].get<std::string>());
    }
}

TEST_F(ArchiveTest, FullTrailerIsFoundOnlyAtItsTrueLength)
{
    // 31 entries and the integrity value fill the trailer.
    std::vector<EntrySpec> entries;
    for (int i = 0; i < ARCHIVE_MAX_RECORDS - 1; i++) entries.push_back(Stored("File" + std::to_string(i), RandomBytes(1000 + i, i)));
    std::string path = dir.Path("big.bin");
    // 100000 random bytes of front come before the entry data, and the trailer must still be found
    // at the end of the file.
    WriteArchive(path, RandomBytes(100000, 99), entries);
    ASSERT_NE(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);
    EXPECT_EQ(ArchiveEntryCount, 32);
    uint8_t out[1030];
    // The lowercase name finds File30. Entry i holds 1000 + i bytes from seed i, so this is
    // RandomBytes(1030, 30).
    ASSERT_EQ(ArchiveExtractToMemory("file30", out, sizeof(out)), 1);
    EXPECT_EQ(Bytes(out, out + sizeof(out)), RandomBytes(1030, 30));
}

TEST_F(ArchiveTest, OpenFailsUnlessTheTrailerEndsTheFile)
{
    std::string path = dir.Path("a.bin");
    WriteArchive(path, Bytes(10, 'x'), {Stored("MAIN", Bytes(5, 'm'))});
    // The good file ends with an 80-byte trailer: MAIN's record and the integrity value's record,
    // 40 bytes each. Keeping only the last 40 bytes leaves one record where two are counted, and
    // 39 bytes cannot hold a single record. The trailer on its own still opens, because open
    // checks the trailer and not where the data lie. The flipped byte, second from the end, lies
    // in the last record.
    Bytes good = ReadFileBytes(path);

    struct Case {
        const char* what;
        Bytes file;
        bool opens;
    } cases[] = {
        {"intact", good, true},
        {"one byte appended", [&] { Bytes b = good; b.push_back(0); return b; }(), false},
        {"one byte cut", Bytes(good.begin(), good.end() - 1), false},
        {"the trailer alone", Bytes(good.end() - 80, good.end()), true},
        {"its first record cut", Bytes(good.end() - 40, good.end()), false},
        {"39 bytes", Bytes(good.end() - 39, good.end()), false},
        {"empty", Bytes(), false},
        {"flipped marker byte", [&] { Bytes b = good; b[b.size() - 2] ^= 1; return b; }(), false},
    };
    // Each case overwrites the same path and opens it again.
    for (const Case& c : cases) {
        WriteFileBytes(path, c.file);
        EXPECT_EQ(ArchiveOpen(path.c_str()) != INVALID_FILE_HANDLE, c.opens) << c.what;
    }
}

TEST_F(ArchiveTest, LookupIgnoresCaseAndTakesTheFirstRecordOfAName)
{
    std::string path = dir.Path("a.bin");
    WriteArchive(path, {}, {Stored("MAIN", Bytes(3, 'm')), Stored("LOGO", Bytes(4, '1')), Stored("LOGO", Bytes(5, '2'))});
    ASSERT_NE(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);
    // Lookup ignores case but not length, so LOG and LOGOS both miss. Of the two LOGO records, the
    // first (4 bytes) wins. FIND_VALUES matches value records only, so it does not find the stored
    // LOGO.
    EXPECT_EQ(ArchiveEntryUnpackedSize("main"), 3);
    EXPECT_EQ(ArchiveEntryUnpackedSize("MaIn"), 3);
    EXPECT_EQ(ArchiveEntryUnpackedSize("LOGO"), 4);
    EXPECT_EQ(ArchiveEntryUnpackedSize("LOG"), -1);
    EXPECT_EQ(ArchiveEntryUnpackedSize("LOGOS"), -1);
    EXPECT_EQ(ArchiveFindEntry("LOGO", FIND_VALUES), nullptr);
}

// Writes a trailer directly: the writer only makes stored/compressed records,
// and these cases need value records in chosen places.
void WriteRawTrailer(const std::string& path, std::vector<DirRecord> recordsInAdditionOrder, uint8_t countOfLast)
{
    // The front is 16 bytes of 'f'. The records are reversed, so the first one added ends the
    // file. That last record gets Count = countOfLast, and the whole trailer is enciphered with
    // mode 1.
    Bytes file(16, 'f');
    std::vector<DirRecord> trailer(recordsInAdditionOrder.rbegin(), recordsInAdditionOrder.rend());
    ASSERT_FALSE(trailer.empty());
    // Every test here passes the trailer's record count as countOfLast.
    trailer.back().Count = countOfLast;
    Bytes raw(reinterpret_cast<uint8_t*>(trailer.data()),
              reinterpret_cast<uint8_t*>(trailer.data()) + trailer.size() * sizeof(DirRecord));
    Pc1SetKey(ARCHIVE_KEY);
    Pc1Crypt(raw.data(), static_cast<int32_t>(raw.size()), 1);
    file.insert(file.end(), raw.begin(), raw.end());
    WriteFileBytes(path, file);
}

// The value bytes go into the record at VALUE_OFFSET, and Count is their length.
DirRecord ValueRecord(const char* name, const Bytes& value, uint8_t count)
{
    DirRecord r{};
    r.Kind = ENTRY_VALUE;
    std::strncpy(r.Name, name, sizeof(r.Name));
    r.RecordSize = DIR_RECORD_SIZE;
    r.KeyMarker = ARCHIVE_KEY_MARKER;
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + VALUE_OFFSET, value.data(), value.size());
    r.Count = count;
    return r;
}

// Stored and unpacked sizes are equal, and the record has no placeholder.
DirRecord StoredRecord(const char* name, int32_t offset, int32_t size)
{
    DirRecord r{};
    std::strncpy(r.Name, name, sizeof(r.Name));
    r.DataOffset = offset;
    r.StoredSize = size;
    r.UnpackedSize = size;
    r.PlaceholderOffset = -1;
    r.RecordSize = DIR_RECORD_SIZE;
    r.KeyMarker = ARCHIVE_KEY_MARKER;
    return r;
}

TEST_F(ArchiveTest, ValueEntryAddedFirstOpensOnlyWhenItsLengthIsTheCount)
{
    std::string path = dir.Path("v.bin");
    // The value record is added first, so it ends the file and its Count serves as both the record
    // count and the value length. Count 2 fits two records and two bytes. A 3-byte value claims
    // three records where there are two, so that open fails.
    WriteRawTrailer(path, {ValueRecord("Version", Bytes{'1', '2'}, 2), StoredRecord("MAIN", 0, 16)}, 2);
    ASSERT_NE(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);
    uint8_t value[16];
    int32_t length = 0;
    EXPECT_EQ(ArchiveReadValue("version", value, &length), 1);
    EXPECT_EQ(length, 2);

    WriteRawTrailer(path, {ValueRecord("Version", Bytes{'1', '2', '3'}, 3), StoredRecord("MAIN", 0, 16)}, 3);
    EXPECT_EQ(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);
}

TEST_F(ArchiveTest, ValueEntriesExtractTheirLengthOrNothing)
{
    struct Case {
        uint8_t count;
        int32_t length;
    } cases[] = {{0, 0}, {5, 5}, {16, 16}, {17, 0}, {static_cast<uint8_t>(-3), 0}};
    // Counts up to 16 extract that many value bytes. A count above 16 (17, or 253 from -3) still
    // succeeds but writes an empty file.
    for (const Case& c : cases) {
        std::string path = dir.Path("v.bin");
        // Here the value is added second, so it sits first in the file and its Count is
        // independent. The countOfLast of 2 goes to MAIN.
        WriteRawTrailer(path, {StoredRecord("MAIN", 0, 16), ValueRecord("Value", RandomBytes(16, 7), c.count)}, 2);
        ASSERT_NE(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);
        std::string out = dir.Path("out");
        EXPECT_EQ(ArchiveExtractToFile("Value", out.c_str()), 1) << int(c.count);
        Bytes expected = RandomBytes(16, 7);
        expected.resize(c.length);
        EXPECT_EQ(ReadFileBytes(out), expected) << int(c.count);
        uint8_t memory[16];
        // Extracting a value to memory fails for every count.
        EXPECT_EQ(ArchiveExtractToMemory("Value", memory, 16), 0);
    }
}

TEST_F(ArchiveTest, StoredEntriesExtractUnXoredToFileAndMemory)
{
    Bytes plain = RandomBytes(40000, 8);
    Bytes stored = plain;
    // BLUE is stored XORed with 0x5A and recorded with that key, so extraction must undo the XOR.
    for (auto& b : stored) b ^= 0x5A;
    std::string path = dir.Path("a.bin");
    WriteArchive(path, Bytes(7, 'x'),
                 {{"BLUE", ENTRY_STORED, 0x5A, stored, 40000, -1}, Stored("EMPTY", {}), Stored("SHORT", Bytes(100, 's'))});
    ASSERT_NE(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);

    std::string out = dir.Path("blue");
    WriteFileBytes(out, Bytes(50000, 'o'));  // an existing file is replaced
    ASSERT_EQ(ArchiveExtractToFile("BLUE", out.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(out), plain);

    ASSERT_EQ(ArchiveExtractToFile("EMPTY", out.c_str()), 1);
    EXPECT_TRUE(ReadFileBytes(out).empty());

    // A limit below the stored size delivers exactly limit bytes, and not one more.
    Bytes memory(20000, 0xEE);
    ASSERT_EQ(ArchiveExtractToMemory("BLUE", memory.data(), 19990), 1);
    EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 19990, plain.begin()));
    EXPECT_EQ(memory[19990], 0xEE);

    // A negative limit fails.
    EXPECT_EQ(ArchiveExtractToMemory("SHORT", memory.data(), -1), 0);
}

TEST_F(ArchiveTest, ExtractionFailuresCreateNothingOrReportTheShortFile)
{
    std::string path = dir.Path("a.bin");
    // The file is 16 front bytes plus three 40-byte records, 136 bytes in all. PAST's 100 bytes at
    // offset 100 therefore run past the end, and NEG has a negative size.
    WriteRawTrailer(path, {StoredRecord("MAIN", 0, 16), StoredRecord("PAST", 100, 100), StoredRecord("NEG", 0, -5)}, 3);
    std::string out = dir.Path("out");

    EXPECT_EQ(ArchiveExtractToFile("MAIN", out.c_str()), 0);  // nothing open yet
    EXPECT_FALSE(FileExists(out));

    ASSERT_NE(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);
    EXPECT_EQ(ArchiveExtractToFile("NOPE", out.c_str()), 0);
    EXPECT_FALSE(FileExists(out));
    // A null output path fails, and so does one in a directory that does not exist.
    EXPECT_EQ(ArchiveExtractToFile("MAIN", nullptr), 0);
    EXPECT_EQ(ArchiveExtractToFile("MAIN", dir.Path("no/such/dir").c_str()), 0);

    // Data running past the end of the file: a short file and failure.
    EXPECT_EQ(ArchiveExtractToFile("PAST", out.c_str()), 0);
    EXPECT_TRUE(FileExists(out));
    EXPECT_LT(ReadFileBytes(out).size(), 100u);

    uint8_t memory[64];
    // A negative stored size fails for memory and for file extraction alike.
    EXPECT_EQ(ArchiveExtractToMemory("NEG", memory, sizeof(memory)), 0);
    EXPECT_EQ(ArchiveExtractToFile("NEG", out.c_str()), 0);
}

TEST_F(ArchiveTest, OpenClosesThePreviousArchiveAndAFailedOpenKeepsItsDirectory)
{
    std::string good = dir.Path("good.bin");
    WriteArchive(good, {}, {Stored("MAIN", Bytes(9, 'm'))});
    std::string bad = dir.Path("bad.bin");
    WriteFileBytes(bad, Bytes(100, 'b'));

    FileHandle first = ArchiveOpen(good.c_str());
    ASSERT_NE(first, INVALID_FILE_HANDLE);
    // bad.bin has no trailer. Its open fails, but only after closing the earlier handle. The
    // directory read from good.bin stays queryable.
    EXPECT_EQ(ArchiveOpen(bad.c_str()), INVALID_FILE_HANDLE);
    // F_GETFD on a closed descriptor returns -1.
    EXPECT_EQ(fcntl(static_cast<int>(first), F_GETFD), -1);  // the earlier handle was closed
    EXPECT_EQ(ArchiveEntryCount, 2);  // MAIN and the integrity value
    EXPECT_EQ(ArchiveEntryUnpackedSize("MAIN"), 9);
    uint8_t memory[9];
    EXPECT_EQ(ArchiveExtractToMemory("MAIN", memory, 9), 0);  // but nothing can be read
}

TEST_F(ArchiveTest, CloseLeavesForeignHandlesOpenAndTheDirectoryReadable)
{
    std::string path = dir.Path("a.bin");
    WriteArchive(path, {}, {Stored("MAIN", Bytes(9, 'm'))});
    FileHandle other = FileOpenRead(path.c_str());
    ASSERT_NE(other, INVALID_FILE_HANDLE);
    // ArchiveClose given a handle that the archive calls did not open leaves that handle open.
    ArchiveClose(other);
    EXPECT_NE(fcntl(static_cast<int>(other), F_GETFD), -1);
    FileClose(other);

    ASSERT_NE(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);
    // Closing the read handle resets the global to INVALID_FILE_HANDLE, but the directory can
    // still be queried.
    ArchiveClose(ArchiveReadHandle);
    EXPECT_EQ(ArchiveReadHandle, INVALID_FILE_HANDLE);
    EXPECT_EQ(ArchiveEntryUnpackedSize("MAIN"), 9);
}

const char* const kImages[] = {"BLUE", "DIMENSION", "LOGO", "PINEMARSH", "TOPSHADOW", "ORANGE", "BLUEWHITE", "WHITEBLUE"};

TEST_F(ArchiveTest, CopyingMainAndImagesMakesAnArchiveOfItsOwn)
{
    // The front is built from the same seed, so it equals MAIN's data.
    std::vector<EntrySpec> entries = {{"MAIN", ENTRY_STORED, 0, RandomBytes(3000, 1), 3000, 1200}};
    for (int i = 0; i < 8; i++) {
        Bytes data = RandomBytes(100 + 10 * i, 20 + i);
        // Odd images get kind 7, which the copy records as compressed. Image 3 has XOR key 0x33.
        // Image i claims 500 + 100 * i unpacked bytes, and every image has placeholder 600 except
        // image 2, which has 0.
        entries.push_back({kImages[i], i % 2 ? 7 : 0, i == 3 ? 0x33 : 0, data, 500 + 100 * i, i == 2 ? 0 : 600});
    }
    entries.push_back(Stored("File1", RandomBytes(50, 3)));
    std::string source = dir.Path("setup.exe");
    WriteArchive(source, RandomBytes(3000, 1), entries);
    ASSERT_NE(ArchiveOpen(source.c_str()), INVALID_FILE_HANDLE);

    std::string copy = dir.Path("uninst.exe");
    ASSERT_NE(ArchiveCreate(copy.c_str()), INVALID_FILE_HANDLE);
    EXPECT_EQ(ArchiveCopyEntry("MAIN", 0), 1);
    for (const char* name : kImages) EXPECT_EQ(ArchiveCopyEntry(name, 0), 1);
    EXPECT_EQ(ArchiveCopyEntry("NOPE", 0), 0);
    ArchiveClose(ArchiveWriteHandle);

    // The nine entries back to back, padded to a multiple of 8, and a
    // trailer of their records and the integrity value's.
    Bytes file = ReadFileBytes(copy);
    size_t dataSize = 0;
    for (int i = 0; i < 9; i++) dataSize += entries[i].data.size();
    // Worked sizes: MAIN's 3000 bytes plus images of 100 to 170 bytes (1080 together) give 4080.
    // That is already a multiple of 8, and ten 40-byte records add 400, so the file is 4480 bytes.
    ASSERT_EQ(file.size(), (dataSize + 7) / 8 * 8 + 400);
    // The copy has no front, so MAIN's data starts at offset 0.
    EXPECT_TRUE(std::equal(entries[0].data.begin(), entries[0].data.end(), file.begin()));

    ASSERT_NE(ArchiveOpen(copy.c_str()), INVALID_FILE_HANDLE);
    ASSERT_EQ(ArchiveEntryCount, 10);
    EXPECT_EQ(std::string(ArchiveRecordAt(9)->Name), "INTEGRITY");
    EXPECT_EQ(ArchiveReaderCheckIntegrity(&DefaultArchiveReader), 1);
    int32_t offset = 0;
    for (int i = 0; i < 9; i++) {
        const DirRecord* r = ArchiveRecordAt(i);
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(std::string(r->Name), entries[i].name);
        EXPECT_EQ(r->Kind, entries[i].kind == ENTRY_STORED ? ENTRY_STORED : ENTRY_COMPRESSED);
        EXPECT_EQ(r->XorKey, entries[i].xorKey);
        EXPECT_EQ(int32_t(r->UnpackedSize), entries[i].unpacked);
        EXPECT_EQ(int32_t(r->DataOffset), offset);
        int32_t placeholder = entries[i].placeholder;
        // A placeholder is kept only when it is nonzero and below the unpacked size. MAIN's 1200 <
        // 3000 stays. Image 1's 600 equals its unpacked 600, so it becomes -1. Image 3's 600 < 800
        // stays. Image 2's 0 becomes -1.
        EXPECT_EQ(int32_t(r->PlaceholderOffset), placeholder != 0 && placeholder < entries[i].unpacked ? placeholder : -1);
        offset += r->StoredSize;
    }
    // File1 was never copied, so the new archive has no File1 entry.
    EXPECT_EQ(ArchiveFindEntry("File1", FIND_ENTRIES), nullptr);
}

TEST_F(ArchiveTest, WriterRecordRules)
{
    std::string path = dir.Path("w.bin");
    ASSERT_NE(ArchiveCreate(path.c_str()), INVALID_FILE_HANDLE);
    struct Case {
        const char* name;
        int32_t unpacked;
        int32_t placeholder;
        int added;
        int32_t recorded;
    } cases[] = {
        {"Zero", 100, 0, 1, -1},
        {"AtEnd", 100, 100, 1, -1},
        {"Inside", 100, 99, 1, 99},
        {"Negative", 100, -7, 1, -7},
        {"FifteenCharsNam", 10, -1, 1, -1},
        {"SixteenCharsName", 10, -1, 0, 0},
        {"", 10, -1, 0, 0},
    };
    // Every record has zero stored bytes at offset 0. A placeholder of 0, or of 100 (equal to the
    // unpacked size), becomes -1. A placeholder of 99 stays, and -7 is kept as given. A
    // 15-character name is accepted; a 16-character or empty name is refused.
    for (const Case& c : cases) EXPECT_EQ(ArchiveAddRecord(c.name, 0, 0, 0, c.unpacked, 0, c.placeholder), c.added) << c.name;
    ArchiveClose(ArchiveWriteHandle);
    ASSERT_NE(ArchiveOpen(path.c_str()), INVALID_FILE_HANDLE);
    for (const Case& c : cases) {
        if (!c.added) continue;
        const DirRecord* r = ArchiveFindEntry(c.name, FIND_ENTRIES);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(int32_t(r->PlaceholderOffset), c.recorded) << c.name;
    }
}

TEST_F(ArchiveTest, ThirtySecondCopyIsRefusedAndWritesNothing)
{
    std::string source = dir.Path("s.bin");
    WriteArchive(source, {}, {Stored("MAIN", Bytes(10, 'm'))});
    ASSERT_NE(ArchiveOpen(source.c_str()), INVALID_FILE_HANDLE);
    std::string copy = dir.Path("c.bin");
    ASSERT_NE(ArchiveCreate(copy.c_str()), INVALID_FILE_HANDLE);
    for (int i = 0; i < 31; i++) ASSERT_EQ(ArchiveCopyEntry("MAIN", 0), 1);
    EXPECT_EQ(ArchiveCopyEntry("MAIN", 0), 0);
    // 31 copies of MAIN's 10 bytes put the offset at 310. The refused 32nd copy writes no data.
    EXPECT_EQ(ArchiveWriteOffset, 310);
    ArchiveClose(ArchiveWriteHandle);
    // The 310 data bytes are padded to 312. Then come 32 records of 40 bytes: the 31 copies and
    // the integrity value.
    EXPECT_EQ(ReadFileBytes(copy).size(), 312u + 32 * 40);
    ASSERT_NE(ArchiveOpen(copy.c_str()), INVALID_FILE_HANDLE);
    EXPECT_EQ(ArchiveEntryCount, 32);
}

TEST_F(ArchiveTest, CloseWithoutRecordsWritesNoTrailerAndCreateClosesThePrevious)
{
    std::string empty = dir.Path("empty.bin");
    ASSERT_NE(ArchiveCreate(empty.c_str()), INVALID_FILE_HANDLE);
    ArchiveClose(ArchiveWriteHandle);
    // With no records, close writes nothing at all, not even padding.
    EXPECT_TRUE(ReadFileBytes(empty).empty());

    std::string first = dir.Path("first.bin");
    ASSERT_NE(ArchiveCreate(first.c_str()), INVALID_FILE_HANDLE);
    ASSERT_EQ(ArchiveAppendData("abc", 3), 1);
    ASSERT_EQ(ArchiveAddRecord("MAIN", 0, 0, 3, 3, 0, -1), 1);
    // Creating a second archive closes the first, which writes its trailer and resets the record
    // count.
    ASSERT_NE(ArchiveCreate(dir.Path("second.bin").c_str()), INVALID_FILE_HANDLE);
    EXPECT_EQ(ArchiveWriteCount, 0);
    ASSERT_NE(ArchiveOpen(first.c_str()), INVALID_FILE_HANDLE);
    EXPECT_EQ(ArchiveEntryUnpackedSize("MAIN"), 3);
}

TEST_F(ArchiveTest, CopyNeedsBothArchivesOpen)
{
    std::string source = dir.Path("s.bin");
    WriteArchive(source, {}, {Stored("MAIN", Bytes(10, 'm'))});
    EXPECT_EQ(ArchiveCopyEntry("MAIN", 0), 0);  // no write archive
    ASSERT_NE(ArchiveCreate(dir.Path("c.bin").c_str()), INVALID_FILE_HANDLE);
    EXPECT_EQ(ArchiveCopyEntry("MAIN", 0), 0);  // no read archive
    // Neither failed copy wrote any data.
    EXPECT_EQ(ArchiveWriteOffset, 0);
}

// A front, a compressed entry "TEXT" (an LZHUF stream of text), a stored
// entry "DATA" and a value "VER", written through an instance of the writer.
struct CompressedArchive {
    Bytes text;
    Bytes stream;
    Bytes data;
    // The file offset where TEXT's stream begins.
    int32_t streamAt = 0;
};

CompressedArchive WriteCompressedArchive(const std::string& path, size_t textSize)
{
    CompressedArchive a;
    std::string words = "tide table marsh pine heron ";
    // Characters come from the 28-character word string at index (7i + i / 29) mod 28. For
    // example, i = 30 gives 211 mod 28 = 15.
    for (size_t i = 0; a.text.size() < textSize; i++) a.text.push_back(static_cast<uint8_t>(words[(i * 7 + i / 29) % words.size()]));
    EXPECT_TRUE(LzhufEncode(a.text.data(), a.text.size(), a.stream));
    a.data = RandomBytes(3000, 5);
    static ArchiveWriter writer;
    EXPECT_EQ(ArchiveWriterCreate(&writer, path.c_str()), 1);
    const Bytes front(100, 'f');
    ArchiveWriterAppend(&writer, front.data(), static_cast<int32_t>(front.size()));
    // After the 100-byte front, the stream starts at writer.offset, which is read before the
    // stream is appended.
    a.streamAt = writer.offset;
    ArchiveWriterAppend(&writer, a.stream.data(), static_cast<int32_t>(a.stream.size()));
    ArchiveWriterAddRecord(&writer, "TEXT", ENTRY_COMPRESSED, 0, static_cast<int32_t>(a.stream.size()),
                           static_cast<int32_t>(a.text.size()), a.streamAt, -1);
    const int32_t dataAt = writer.offset;
    ArchiveWriterAppend(&writer, a.data.data(), static_cast<int32_t>(a.data.size()));
    ArchiveWriterAddRecord(&writer, "DATA", ENTRY_STORED, 0, 3000, 3000, dataAt, -1);
    EXPECT_EQ(ArchiveWriterClose(&writer), 1);
    return a;
}

// The archive with TEXT's only data chunk cut to half, its header made to
// match: a sound chunk, but too few bits for the size the stream states.
Bytes CutLastChunk(const Bytes& archive, const CompressedArchive& a)
{
    // The header of the chunk that follows the first chunk. Its bytes 4 and 5 hold that chunk's
    // length including the header, so the check confirms the stream has exactly one chunk after
    // the first.
    const size_t chunk = a.streamAt + LZHUF_FIRST_CHUNK_SIZE;
    EXPECT_EQ(a.stream.size(), LZHUF_FIRST_CHUNK_SIZE + (archive[chunk + 4] | archive[chunk + 5] << 8));
    const size_t body = (a.stream.size() - LZHUF_FIRST_CHUNK_SIZE - LZHUF_HEADER_SIZE) / 2;
    Bytes out = archive;
    // The checksum is the 16-bit sum of the kept body bytes, starting from LZHUF_CHECKSUM_BASE. It
    // is written to bytes 2 and 3, so the cut chunk still passes its own check.
    uint16_t sum = LZHUF_CHECKSUM_BASE;
    for (size_t i = 0; i < body; i++) sum = static_cast<uint16_t>(sum + out[chunk + LZHUF_HEADER_SIZE + i]);
    const size_t length = LZHUF_HEADER_SIZE + body;
    out[chunk + 2] = static_cast<uint8_t>(sum);
    out[chunk + 3] = static_cast<uint8_t>(sum >> 8);
    out[chunk + 4] = static_cast<uint8_t>(length);
    out[chunk + 5] = static_cast<uint8_t>(length >> 8);
    return out;
}

// Two readers on one file, each with its own state, extract on two threads
// at once and both get their entries whole.
TEST_F(ArchiveTest, TwoReadersExtractOnTwoThreadsAtOnce)
{
    const std::string path = dir.Path("two.bin");
    const CompressedArchive a = WriteCompressedArchive(path, 3000000);
    // Two separate reader instances, both opened on the same file.
    static ArchiveReader first, second;
    ASSERT_EQ(ArchiveReaderOpen(&first, path.c_str()), 1);
    ASSERT_EQ(ArchiveReaderOpen(&second, path.c_str()), 1);

    Bytes one(a.text.size()), two(a.text.size());
    int resultOne = 0, resultTwo = 0;
    // Each thread tries up to three times and stops at the first failure. Its result is therefore
    // either that failure or the third success.
    std::thread t1([&] {
        for (int i = 0; i < 3 && (resultOne = ArchiveReaderExtractToMemory(&first, "TEXT", one.data(), int32_t(one.size()))); i++) {}
    });
    std::thread t2([&] {
        // The lowercase name also exercises case-blind lookup on the second reader.
        for (int i = 0; i < 3 && (resultTwo = ArchiveReaderExtractToFile(&second, "text", dir.Path("two.out").c_str())); i++) {}
    });
    t1.join();
    t2.join();
    EXPECT_EQ(resultOne, 1);
    EXPECT_EQ(resultTwo, 1);
    EXPECT_TRUE(one == a.text);
    two = ReadFileBytes(dir.Path("two.out"));
    EXPECT_TRUE(two == a.text);
    ArchiveReaderClose(&first);
    ArchiveReaderClose(&second);
}

// Every way an extraction fails leaves its own cause in the reader.
TEST_F(ArchiveTest, ReaderFailuresSayWhy)
{
    const std::string path = dir.Path("c.bin");
    const CompressedArchive a = WriteCompressedArchive(path, 30000);
    const Bytes intact = ReadFileBytes(path);
    static ArchiveReader reader;
    const std::string out = dir.Path("out");
    Bytes memory(a.text.size() + 100);

    // Copies the original's records, lets change edit them, then writes a new archive. Its body is
    // data minus the trailer, the edited records are added again, and reader is opened on the
    // result. data is either intact or a same-sized altered copy, so cutting records.size() * 40
    // bytes removes exactly the trailer.
    auto rewrite = [&](const std::function<void(std::vector<DirRecord>&)>& change, const Bytes& data) {
        ASSERT_EQ(ArchiveReaderOpen(&reader, path.c_str()), 1);
        std::vector<DirRecord> records;
        for (int32_t i = 0; i < reader.count; i++) records.push_back(*ArchiveReaderRecordAt(&reader, i));
        change(records);
        ArchiveReaderClose(&reader);
        static ArchiveWriter writer;
        const std::string changed = dir.Path("changed.bin");
        ASSERT_EQ(ArchiveWriterCreate(&writer, changed.c_str()), 1);
        ArchiveWriterAppend(&writer, data.data(), static_cast<int32_t>(data.size() - records.size() * DIR_RECORD_SIZE));
        for (const DirRecord& r : records)
            ArchiveWriterAddRecord(&writer, r.Name, r.Kind, r.XorKey, r.StoredSize, r.UnpackedSize, r.DataOffset,
                                   r.PlaceholderOffset);
        ASSERT_EQ(ArchiveWriterClose(&writer), 1);
        ASSERT_EQ(ArchiveReaderOpen(&reader, changed.c_str()), 1);
    };
    // Throws runtime_error naming the entry if it is absent.
    auto named = [](std::vector<DirRecord>& records, const char* name) -> DirRecord& {
        for (DirRecord& r : records)
            if (std::strcmp(r.Name, name) == 0) return r;
        throw std::runtime_error(name);
    };
    auto flipped = [&](size_t at) {
        Bytes b = intact;
        b[at] ^= 0x10;
        return b;
    };
    // The hook stops the reader on its first call, so the extraction ends as cancelled.
    auto stopAtOnce = [](void* context, int32_t) { ArchiveReaderStop(static_cast<ArchiveReader*>(context)); };

    // Each case sets up state, acts once, and names the cause the reader must then hold. A
    // StoredSize of 90000, or a stream moved to offset 900000, reads past the end. An unpacked
    // size unlike the stored size, or a stream whose record claims one byte more than it yields,
    // is a size mismatch. A room of 1000 for 30000 text bytes exceeds the room.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<int()> act;
        ArchiveResult cause;
    } cases[] = {
        {"no such file", [&] { ArchiveReaderOpen(&reader, dir.Path("none").c_str()); },
         [&] { return ArchiveReaderOpen(&reader, dir.Path("none").c_str()); }, ARCHIVE_OPEN_FAILED},
        {"no trailer", [&] { WriteFileBytes(dir.Path("junk"), Bytes(500, 'j')); },
         [&] { return ArchiveReaderOpen(&reader, dir.Path("junk").c_str()); }, ARCHIVE_NO_TRAILER},
        {"not open", [&] { ArchiveReaderClose(&reader); },
         [&] { return ArchiveReaderExtractToFile(&reader, "DATA", out.c_str()); }, ARCHIVE_NOT_OPEN},
        {"no such entry", [&] { ArchiveReaderOpen(&reader, path.c_str()); },
         [&] { return ArchiveReaderExtractToFile(&reader, "NOPE", out.c_str()); }, ARCHIVE_NO_SUCH_ENTRY},
        {"output cannot be created", [&] { ArchiveReaderOpen(&reader, path.c_str()); },
         [&] { return ArchiveReaderExtractToFile(&reader, "DATA", dir.Path("no/dir").c_str()); }, ARCHIVE_OPEN_FAILED},
        {"disk full", [&] { ArchiveReaderOpen(&reader, path.c_str()); },
         [&] { return ArchiveReaderExtractToFile(&reader, "DATA", "/dev/full"); }, ARCHIVE_WRITE_ERROR},
        {"negative offset", [&] { rewrite([&](auto& r) { named(r, "DATA").DataOffset = -4; }, intact); },
         [&] { return ArchiveReaderExtractToFile(&reader, "DATA", out.c_str()); }, ARCHIVE_BAD_RECORD},
        {"stored data past the end", [&] { rewrite([&](auto& r) { named(r, "DATA").StoredSize = 90000; }, intact); },
         [&] { return ArchiveReaderExtractToFile(&reader, "DATA", out.c_str()); }, ARCHIVE_READ_ERROR},
        {"stream past the end", [&] { rewrite([&](auto& r) { named(r, "TEXT").DataOffset = 900000; }, intact); },
         [&] { return ArchiveReaderExtractToFile(&reader, "TEXT", out.c_str()); }, ARCHIVE_READ_ERROR},
        {"stored sizes disagree", [&] { rewrite([&](auto& r) { named(r, "DATA").UnpackedSize = 2999; }, intact); },
         [&] { return ArchiveReaderExtractToFile(&reader, "DATA", out.c_str()); }, ARCHIVE_SIZE_MISMATCH},
        {"record promises more", [&] { rewrite([&](auto& r) { named(r, "TEXT").UnpackedSize += 1; }, intact); },
         [&] { return ArchiveReaderExtractToFile(&reader, "TEXT", out.c_str()); }, ARCHIVE_SIZE_MISMATCH},
        {"chunk body flipped", [&] { rewrite([](auto&) {}, flipped(a.streamAt + 16 + 100)); },
         [&] { return ArchiveReaderExtractToFile(&reader, "TEXT", out.c_str()); }, ARCHIVE_BAD_CHUNK},
        {"stream ends early", [&] { rewrite([](auto&) {}, CutLastChunk(intact, a)); },
         [&] { return ArchiveReaderExtractToFile(&reader, "TEXT", out.c_str()); }, ARCHIVE_TRUNCATED},
        {"no room in memory", [&] { ArchiveReaderOpen(&reader, path.c_str()); },
         [&] { return ArchiveReaderExtractToMemory(&reader, "TEXT", memory.data(), 1000); }, ARCHIVE_ROOM_EXCEEDED},
        {"stopped by a hook",
         [&] {
             ArchiveReaderOpen(&reader, path.c_str());
             reader.hooks = LzhufHooks{nullptr, stopAtOnce, &reader};
         },
         [&] { return ArchiveReaderExtractToMemory(&reader, "TEXT", memory.data(), int32_t(memory.size())); },
         ARCHIVE_CANCELLED},
    };
    for (const Case& c : cases) {
        reader.hooks = LzhufHooks{};
        c.arrange();
        // Hooks and result are reset before act, so the cause checked comes from act alone.
        reader.result = ARCHIVE_OK;
        EXPECT_EQ(c.act(), 0) << c.what;
        EXPECT_EQ(reader.result, c.cause) << c.what;
    }

    // A success clears the cause of an earlier failure.
    reader.hooks = LzhufHooks{};
    ASSERT_EQ(ArchiveReaderOpen(&reader, path.c_str()), 1);
    EXPECT_EQ(ArchiveReaderExtractToFile(&reader, "NOPE", out.c_str()), 0);
    EXPECT_EQ(ArchiveReaderExtractToMemory(&reader, "TEXT", memory.data(), int32_t(memory.size())), 1);
    EXPECT_EQ(reader.result, ARCHIVE_OK);
    ArchiveReaderClose(&reader);
}

TEST_F(ArchiveTest, WriterFailuresSayWhy)
{
    static ArchiveWriter writer;
    static ArchiveReader reader;
    const std::string source = dir.Path("s.bin");
    WriteArchive(source, {}, {Stored("MAIN", Bytes(10, 'm'))});

    // The failed create leaves the writer not open, so the append reports ARCHIVE_NOT_OPEN.
    EXPECT_EQ(ArchiveWriterCreate(&writer, dir.Path("no/dir").c_str()), 0);
    EXPECT_EQ(writer.result, ARCHIVE_OPEN_FAILED);
    EXPECT_EQ(ArchiveWriterAppend(&writer, "x", 1), 0);
    EXPECT_EQ(writer.result, ARCHIVE_NOT_OPEN);

    ASSERT_EQ(ArchiveWriterCreate(&writer, dir.Path("w.bin").c_str()), 1);
    // The static reader has not been opened yet.
    EXPECT_EQ(ArchiveWriterCopyEntry(&writer, &reader, "MAIN"), 0);
    EXPECT_EQ(writer.result, ARCHIVE_NOT_OPEN);
    ASSERT_EQ(ArchiveReaderOpen(&reader, source.c_str()), 1);
    EXPECT_EQ(ArchiveWriterCopyEntry(&writer, &reader, "NOPE"), 0);
    EXPECT_EQ(writer.result, ARCHIVE_NO_SUCH_ENTRY);
    EXPECT_EQ(ArchiveWriterAddRecord(&writer, "SixteenCharsName", 0, 0, 0, 0, 0, -1), 0);
    EXPECT_EQ(writer.result, ARCHIVE_BAD_NAME);
    // 31 copies plus the integrity value's record fill the directory. The 32nd copy and any
    // further AddRecord report ARCHIVE_DIRECTORY_FULL, yet closing the full writer still succeeds.
    for (int i = 0; i < ARCHIVE_MAX_RECORDS - 1; i++) ASSERT_EQ(ArchiveWriterCopyEntry(&writer, &reader, "MAIN"), 1);
    EXPECT_EQ(ArchiveWriterCopyEntry(&writer, &reader, "MAIN"), 0);
    EXPECT_EQ(writer.result, ARCHIVE_DIRECTORY_FULL);
    EXPECT_EQ(ArchiveWriterAddRecord(&writer, "MORE", 0, 0, 0, 0, 0, -1), 0);
    EXPECT_EQ(writer.result, ARCHIVE_DIRECTORY_FULL);
    EXPECT_EQ(ArchiveWriterClose(&writer), 1);

    // /dev/full opens for writing but every write fails, so create succeeds and the first write
    // reports ARCHIVE_WRITE_ERROR. Close fails with the same cause.
    ASSERT_EQ(ArchiveWriterCreate(&writer, "/dev/full"), 1);
    EXPECT_EQ(ArchiveWriterCopyEntry(&writer, &reader, "MAIN"), 0);
    EXPECT_EQ(writer.result, ARCHIVE_WRITE_ERROR);
    EXPECT_EQ(ArchiveWriterAppend(&writer, "abc", 3), 0);
    EXPECT_EQ(writer.result, ARCHIVE_WRITE_ERROR);
    ArchiveWriterAddRecord(&writer, "MAIN", 0, 0, 3, 3, 0, -1);
    EXPECT_EQ(ArchiveWriterClose(&writer), 0);
    EXPECT_EQ(writer.result, ARCHIVE_WRITE_ERROR);
    ArchiveReaderClose(&reader);
}

// PeFront's PE signature is at 0x80, since breaking that byte makes it no PE image. Its optional
// header therefore begins 4 + 20 bytes later, at 0x98. CheckSum lies 64 bytes into that header.
// The data directory starts 96 bytes in, with 8-byte entries, and the certificate table is entry
// 4.
const size_t PE_CHECKSUM_AT = 0x98 + 64;
const size_t PE_CERTIFICATE_ENTRY_AT = 0x98 + 96 + 32;

TEST_F(ArchiveTest, ImageLayoutOfAPeFront)
{
    const Bytes front = PeFront();
    ArchiveImageLayout layout;
    // Only the first ARCHIVE_HEAD_SIZE bytes are examined.
    ArchiveReadImageLayout(front.data(), ARCHIVE_HEAD_SIZE, &layout);
    EXPECT_EQ(layout.headersEnd, 0x400u);
    EXPECT_EQ(layout.imageEnd, 0xA400u);
    EXPECT_EQ(layout.checkSumAt, int32_t(PE_CHECKSUM_AT));
    EXPECT_EQ(layout.certificateEntryAt, int32_t(PE_CERTIFICATE_ENTRY_AT));

    Bytes notPe = front;
    notPe[0x80] = 'X';
    ArchiveReadImageLayout(notPe.data(), ARCHIVE_HEAD_SIZE, &layout);
    EXPECT_EQ(layout.checkSumAt, -1);
    EXPECT_EQ(layout.imageEnd, 0u);
    // A header that points outside the head is no PE image either.
    notPe = front;
    // Byte 2 of the e_lfanew field at 0x3C set to 0x7F puts the header offset at 0x7F0000 or more,
    // far outside the head.
    notPe[0x3C + 2] = 0x7F;
    ArchiveReadImageLayout(notPe.data(), ARCHIVE_HEAD_SIZE, &layout);
    EXPECT_EQ(layout.checkSumAt, -1);
}

// What the integrity value sees: every byte before the trailer except the two
// fields signing rewrites; and a certificate table that ends the file ends
// the archive.
TEST_F(ArchiveTest, IntegrityCatchesEveryChangedByteButWhatSigningRewrites)
{
    const std::string path = dir.Path("setup.exe");
    WriteArchive(path, PeFront(), {Stored("MAIN", RandomBytes(5001, 3)), Stored("DATA", RandomBytes(40000, 4))});
    const Bytes intact = ReadFileBytes(path);
    ASSERT_EQ(intact.size() % 8, 0u);
    // 0xA400 is the image end read from PeFront. Adding MAIN's 5001 bytes and 20000 more gives the
    // offset flipped in the stored-data case.
    const size_t data = 0xA400 + 5001 + 20000;

    // A certificate table of 16 bytes appended, its directory entry set.
    auto signedCopy = [&](uint32_t tableAt, uint32_t tableSize) {
        Bytes b = intact;
        // Appends 16 bytes of 0xCE. The directory entry gets the table offset in its bytes 0 to 3
        // and the size in bytes 4 to 7, little-endian, and CheckSum is overwritten with 0x5A.
        b.resize(intact.size() + 16, 0xCE);
        for (int i = 0; i < 4; i++) {
            b[PE_CERTIFICATE_ENTRY_AT + i] = static_cast<uint8_t>(tableAt >> (8 * i));
            b[PE_CERTIFICATE_ENTRY_AT + 4 + i] = static_cast<uint8_t>(tableSize >> (8 * i));
            b[PE_CHECKSUM_AT + i] = 0x5A;
        }
        return b;
    };
    auto flipped = [&](size_t at) {
        Bytes b = intact;
        b[at] ^= 0x01;
        return b;
    };
    // The unsigned file size. Flipping CheckSum or the certificate entry leaves the archive sound,
    // but flipping the byte just past the entry does not. A table at end - 8 ends 8 bytes short of
    // the file end, and a table of 8 bytes also stops 8 short, so neither file opens.
    const uint32_t end = static_cast<uint32_t>(intact.size());
    struct Case {
        const char* what;
        Bytes file;
        int opens;
        int sound;
    } cases[] = {
        {"intact", intact, 1, 1},
        {"a header byte", flipped(0x90), 1, 0},
        {"the CheckSum field", flipped(PE_CHECKSUM_AT + 1), 1, 1},
        {"the certificate entry", flipped(PE_CERTIFICATE_ENTRY_AT + 5), 1, 1},
        {"the byte after it", flipped(PE_CERTIFICATE_ENTRY_AT + 8), 1, 0},
        {"a section byte", flipped(0x5000), 1, 0},
        {"the last section byte", flipped(0xA3FF), 1, 0},
        {"a byte of stored data", flipped(data), 1, 0},
        {"the padding", flipped(end - 400 - 1), 1, 0},
        {"signed", signedCopy(end, 16), 1, 1},
        {"a table that does not end the file", signedCopy(end - 8, 16), 0, 0},
        {"a table of the wrong size", signedCopy(end, 8), 0, 0},
    };
    static ArchiveReader reader;
    for (const Case& c : cases) {
        WriteFileBytes(path, c.file);
        ASSERT_EQ(ArchiveReaderOpen(&reader, path.c_str()), c.opens) << c.what;
        if (!c.opens) continue;
        // For a signed file, archiveEnd stays at the unsigned size, so the certificate table lies
        // outside the archive.
        EXPECT_EQ(reader.archiveEnd, end) << c.what;
        EXPECT_EQ(ArchiveReaderCheckIntegrity(&reader), c.sound) << c.what;
        EXPECT_EQ(reader.result, c.sound ? ARCHIVE_OK : ARCHIVE_BAD_INTEGRITY) << c.what;
        // The entries read as before: the value guards the file, not the reader.
        EXPECT_EQ(ArchiveReaderExtractToFile(&reader, "DATA", dir.Path("out").c_str()), 1) << c.what;
    }

    // An archive without the value (an older builder's) passes.
    WriteRawTrailer(path, {StoredRecord("MAIN", 0, 16)}, 1);
    ASSERT_EQ(ArchiveReaderOpen(&reader, path.c_str()), 1);
    EXPECT_EQ(ArchiveReaderCheckIntegrity(&reader), 1);
    ArchiveReaderClose(&reader);
    // After close, the integrity check fails with ARCHIVE_NOT_OPEN.
    EXPECT_EQ(ArchiveReaderCheckIntegrity(&reader), 0);
    EXPECT_EQ(reader.result, ARCHIVE_NOT_OPEN);
}

}  // namespace
