// The uninstaller install mode writes: made from a bare "MAIN" with the
// images and settings behind it, or a whole (signed) "MAIN" as it is.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/archive.h"
#include "install/uninstaller_rules.h"
#include "setup/entry_names.h"
#include "test_support.h"

namespace {

const size_t IMAGE_END = 0xA400;                    // where PeFront's section ends
const size_t CERTIFICATE_ENTRY_AT = 0x98 + 96 + 32;

Bytes Appended(Bytes file, size_t count)
{
    file.resize(file.size() + count, 0xA5);
    return file;
}

// file with a certificate table of size bytes appended and named by its
// directory entry, as a signing tool leaves it.
Bytes Signed(Bytes file, uint32_t size)
{
    const uint32_t at = static_cast<uint32_t>(file.size());
    for (int i = 0; i < 4; i++) {
        file[CERTIFICATE_ENTRY_AT + i] = static_cast<uint8_t>(at >> (8 * i));
        file[CERTIFICATE_ENTRY_AT + 4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    return Appended(file, size);
}

int Whole(const Bytes& file)
{
    const int32_t head = static_cast<int32_t>(std::min<size_t>(file.size(), ARCHIVE_HEAD_SIZE));
    return IsWholeUninstaller(file.data(), head, static_cast<uint32_t>(file.size()));
}

TEST(UninstallerRules, AWholeUninstallerGoesOnPastItsImage)
{
    const Bytes bare = PeFront();
    ASSERT_EQ(bare.size(), IMAGE_END);
    Bytes notPe = Appended(bare, 400);
    notPe[0] = 'X';
    // A section whose raw data ends 16 bytes below 4 GiB (0x400 + 0xFFFFFBF0).
    Bytes farSection = Appended(bare, 400);
    const uint8_t rawSize[] = {0xF0, 0xFB, 0xFF, 0xFF};
    std::copy(std::begin(rawSize), std::end(rawSize), farSection.begin() + 0x98 + 224 + 16);
    struct Case {
        const char* what;
        Bytes file;
        int whole;
    } cases[] = {
        {"the bare stub", bare, 0},
        {"the stub with one trailer record behind it", Appended(bare, DIR_RECORD_SIZE), 1},
        {"one byte short of a record", Appended(bare, DIR_RECORD_SIZE - 1), 0},
        {"the bare stub signed", Signed(bare, 1464), 0},
        {"a signed uninstaller", Signed(Appended(bare, 400), 1464), 1},
        {"a table that does not end the file is data", Appended(Signed(bare, 16), 40), 1},
        {"not a PE image", notPe, 0},
        {"a section that ends near 4 GiB", farSection, 0},
        {"cut inside its image", Bytes(bare.begin(), bare.begin() + 0x1000), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Whole(c.file), c.whole) << c.what;
}

class UninstallerFile : public ::testing::Test {
protected:
    // A setup as mksetup lays it out: the stub, then MAIN, the images, the
    // settings and one file.
    std::string MakeSetup(const std::string& name, const Bytes& main)
    {
        const std::string path = dir.Path(name);
        EXPECT_EQ(ArchiveWriterCreate(&writer, path.c_str()), 1);
        EXPECT_EQ(ArchiveWriterAppend(&writer, stub.data(), int32_t(stub.size())), 1);
        auto add = [&](const char* entry, const Bytes& data) {
            const int32_t at = writer.offset;
            EXPECT_EQ(ArchiveWriterAppend(&writer, data.data(), int32_t(data.size())), 1);
            EXPECT_EQ(ArchiveWriterAddRecord(&writer, entry, ENTRY_STORED, 0, int32_t(data.size()), int32_t(data.size()),
                                             at, -1),
                      1);
        };
        add(MAIN_ENTRY_NAME, main);
        for (int i = 0; i < IMAGE_ENTRY_COUNT; i++) add(ImageEntryNames[i], RandomBytes(300 + 7 * i, 10 + i));
        add(SETTINGS_ENTRY_NAME, RandomBytes(21, 30));
        add("File1", RandomBytes(5000, 31));
        EXPECT_EQ(ArchiveWriterClose(&writer), 1);
        return path;
    }

    void TearDown() override { ArchiveReaderClose(&reader); }

    ScratchDir dir;
    const Bytes stub = PeFront();
    static ArchiveReader reader;
    static ArchiveWriter writer;
};

ArchiveReader UninstallerFile::reader;
ArchiveWriter UninstallerFile::writer;

// Made from the bare stub, the uninstaller carries the images and settings;
// that uninstaller, signed and stored whole, is written byte for byte.
TEST_F(UninstallerFile, ABareMainGetsItsArchiveAndAWholeOneIsWrittenAsItIs)
{
    ASSERT_EQ(ArchiveReaderOpen(&reader, MakeSetup("bare.exe", stub).c_str()), 1);
    EXPECT_EQ(StoresWholeUninstaller(&reader, writer.buffer), 0);
    const std::string made = dir.Path("made.exe");
    ASSERT_EQ(WriteUninstaller(&reader, &writer, made.c_str()), 1);
    const Bytes uninstaller = ReadFileBytes(made);
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), uninstaller.begin()));
    // Its records but not the integrity value's nor the padding.
    uint32_t expected = uint32_t(stub.size()) + DIR_RECORD_SIZE;
    for (int i = 0; i < IMAGE_ENTRY_COUNT; i++) expected += 300 + 7 * i + DIR_RECORD_SIZE;
    expected += 21 + DIR_RECORD_SIZE;
    EXPECT_EQ(UninstallerSize(&reader, &writer), expected);
    ArchiveReaderClose(&reader);

    static ArchiveReader own;
    ASSERT_EQ(ArchiveReaderOpen(&own, made.c_str()), 1);
    EXPECT_EQ(own.count, 1 + IMAGE_ENTRY_COUNT + 1 + 1);
    EXPECT_NE(ArchiveReaderFind(&own, SETTINGS_ENTRY_NAME, FIND_ENTRIES), nullptr);
    EXPECT_EQ(ArchiveReaderFind(&own, "File1", FIND_ENTRIES), nullptr);
    ArchiveReaderClose(&own);

    const Bytes signedUninstaller = Signed(uninstaller, 1464);
    ASSERT_EQ(ArchiveReaderOpen(&reader, MakeSetup("whole.exe", signedUninstaller).c_str()), 1);
    EXPECT_EQ(StoresWholeUninstaller(&reader, writer.buffer), 1);
    EXPECT_EQ(UninstallerSize(&reader, &writer), signedUninstaller.size());
    const std::string written = dir.Path("written.exe");
    ASSERT_EQ(WriteUninstaller(&reader, &writer, written.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(written), signedUninstaller);
    EXPECT_EQ(writer.result, ARCHIVE_OK);

    // A failure says why, in the reader.
    EXPECT_EQ(WriteUninstaller(&reader, &writer, dir.Path("no/such/folder.exe").c_str()), 0);
    EXPECT_EQ(reader.result, ARCHIVE_OPEN_FAILED);
}

}  // namespace
