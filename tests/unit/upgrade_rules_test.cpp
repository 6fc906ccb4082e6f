/*
 * Checks the rules for installing over an earlier copy: reading the program path out of an
 * uninstall command, finding the earlier install folder, comparing file names, finding which
 * earlier files are dropped, choosing what to do with each file, and finding the config block
 * inside a program file. Each test is a table of Case rows, and a loop runs the function under
 * test on every row, tagging each failure with that row's inputs. Output buffers are first filled
 * with '#', so a call that leaves its buffer unterminated or untouched fails the string check.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "install/upgrade_rules.h"
#include "test_support.h"

namespace {

// Ten files in the install folder, then Samples from index 10 on.
std::vector<std::string> Product(std::vector<std::string> samples)
{
    // DroppedFiles' expected indexes depend on this exact order: Moon.txt is index 9, the first
    // sample is 10 and the second is 11.
    std::vector<std::string> names = {"Uninst.exe", "Tide.exe", "Tide.hlp", "Readme.txt", "Tide.ini",
                                      "a.txt",      "b.txt",    "c.txt",    "d.txt",      "Moon.txt"};
    // The samples come after the ten fixed names, so an empty list gives just the ten.
    names.insert(names.end(), samples.begin(), samples.end());
    return names;
}

}  // namespace

TEST(UpgradeRules, CommandProgram)
{
    struct Case {
        const char* command;
        // size is the buffer size passed to CommandProgram, which may be smaller than out's 64
        // bytes so that cutting can be tested.
        int size;
        // ok is the expected return; every row with ok 0 also expects out to hold an empty string,
        // never a part of the path.
        int ok;
        const char* program;
    } cases[] = {
        {"\"C:\\Program Files\\Tide\\Uninst.exe\"", 64, 1, "C:\\Program Files\\Tide\\Uninst.exe"},
        {"\"C:\\Program Files\\Tide\\Uninst.exe\" /S", 64, 1, "C:\\Program Files\\Tide\\Uninst.exe"},
        {"  \"C:\\Tide\\Uninst.exe\"", 64, 1, "C:\\Tide\\Uninst.exe"},
        {"\"C:\\Tide\\Uninst.exe", 64, 1, "C:\\Tide\\Uninst.exe"},   // a quote never closed ends with the text
        {"C:\\Program Files\\Tide\\Uninst.exe  ", 64, 1, "C:\\Program Files\\Tide\\Uninst.exe"},  // older, unquoted
        {"", 64, 0, ""},
        {"\"\"", 64, 0, ""},
        {"   ", 64, 0, ""},
        {"\"C:\\Tide\\Uninst.exe\"", 19, 1, "C:\\Tide\\Uninst.exe"},  // 18 chars and the NUL
        {"\"C:\\Tide\\Uninst.exe\"", 18, 0, ""},
    };
    // The last two rows test the size limit: the 18-character path fits in 19 bytes, but with 18
    // bytes the call returns 0 and leaves out empty instead of a shortened path.
    for (const Case& c : cases) {
        char out[64];
        memset(out, '#', sizeof(out));
        EXPECT_EQ(c.ok, CommandProgram(out, c.size, c.command)) << c.command;
        EXPECT_STREQ(c.program, out) << c.command;
    }
}

TEST(UpgradeRules, EarlierInstallFolder)
{
    // The rows show the rule: an absolute InstallLocation wins, without its trailing backslashes;
    // otherwise the folder comes from the program path in the command. A relative path, a bare
    // file name or a path holding ".." gives 0.
    struct Case {
        const char* location;
        const char* command;
        int ok;
        const char* folder;
    } cases[] = {
        {"C:\\Apps\\Tide", "\"C:\\Elsewhere\\Uninst.exe\"", 1, "C:\\Apps\\Tide"},  // InstallLocation first
        {"C:\\Apps\\Tide\\\\", "", 1, "C:\\Apps\\Tide"},
        {"", "\"C:\\Apps\\Tide Tools\\Uninst.exe\"", 1, "C:\\Apps\\Tide Tools"},  // entries before InstallLocation
        {"", "\"\\\\server\\share\\Tide\\Uninst.exe\" /S", 1, "\\\\server\\share\\Tide"},
        {"Apps\\Tide", "\"C:\\Apps\\Tide\\Uninst.exe\"", 1, "C:\\Apps\\Tide"},  // a relative location is no folder
        {"Apps\\Tide", "\"Tide\\Uninst.exe\"", 0, ""},
        {"", "\"Uninst.exe\"", 0, ""},
        {"", "\"C:\\Apps\\..\\Tide\\Uninst.exe\"", 0, ""},
        {"", "", 0, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        memset(out, '#', sizeof(out));
        EXPECT_EQ(c.ok, EarlierInstallFolder(out, sizeof(out), c.location, c.command)) << c.location << c.command;
        EXPECT_STREQ(c.folder, out) << c.location << c.command;
    }
    // "C:\Apps\Tide" needs 13 bytes, so an 8-byte buffer must give 0 and an empty string, not a
    // shortened folder.
    char small[8];
    EXPECT_EQ(0, EarlierInstallFolder(small, sizeof(small), "C:\\Apps\\Tide", ""));
    EXPECT_STREQ("", small);
}

TEST(UpgradeRules, MaySameFileName)
{
    struct Case {
        const char* a;
        const char* b;
        int same;
    } cases[] = {
        {"Readme.txt", "Readme.txt", 1},       {"README.TXT", "readme.txt", 1}, {"Readme.txt", "Readme.tx", 0},
        {"Readme.txt", "Readme.txt ", 0},      {"Moon.txt", "Noon.txt", 0},     {"", "", 1},
        {"\xC9t\xE9.txt", "\xE9t\xE9.txt", 1},  // Été and été: the file system folds them
        {"\xC9t\xE9.txt", "Ete.txt", 0},        {"\xC9t\xE9.txt", "\xC9t\xE9s.txt", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.same, MaySameFileName(c.a, c.b)) << c.a << " / " << c.b;
        // Each pair is tried in both orders, so the comparison must give the same answer whichever
        // name comes first.
        EXPECT_EQ(c.same, MaySameFileName(c.b, c.a)) << c.b << " / " << c.a;
    }
}

TEST(UpgradeRules, DroppedFiles)
{
    // earlier holds 12 files: indexes 0 to 9 in the install folder and 10 and 11 in Samples.
    const ConfigRecord earlier = BlockWithFiles(Product({"Saltmere.tide", "Greyhaven.tide"}));
    struct Case {
        const char* what;
        std::vector<std::string> current;
        std::vector<int> dropped;   // indexes of earlier
    } cases[] = {
        {"same files", Product({"Saltmere.tide", "Greyhaven.tide"}), {}},
        {"names in another case", Product({"SALTMERE.TIDE", "greyhaven.tide"}), {}},
        {"two samples fewer", Product({}), {10, 11}},
        {"one sample fewer", Product({"Greyhaven.tide"}), {10}},
        {"Moon.txt and a sample dropped, one sample added",
         {"Uninst.exe", "Tide.exe", "Tide.hlp", "Readme.txt", "Tide.ini", "a.txt", "b.txt", "c.txt", "d.txt",
          "Notes.txt", "Saltmere.tide", "Kingsport.tide"},
         {9, 11}},
        // The same name in the other folder is another file.
        {"files moved between the install folder and Samples",
         {"Uninst.exe", "Greyhaven.tide", "Tide.exe", "Tide.hlp", "Readme.txt", "Tide.ini", "a.txt", "b.txt",
          "c.txt", "d.txt", "Moon.txt", "Saltmere.tide"},
         {9, 11}},
        {"another uninstaller name", {"Uninstall.exe", "Tide.exe"}, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        const ConfigRecord current = BlockWithFiles(c.current);
        std::vector<int> dropped;
        // Indexes are collected in ascending order, so every expected list must be sorted.
        for (int i = 0; i < earlier.FileCount; i++)
            if (IsDroppedFile(&earlier, i, &current)) dropped.push_back(i);
        EXPECT_EQ(c.dropped, dropped) << c.what;
    }
    const ConfigRecord current = BlockWithFiles(Product({}));
    // FileCount is one past the last entry; IsDroppedFile must answer 0 there.
    EXPECT_EQ(0, IsDroppedFile(&earlier, earlier.FileCount, &current)) << "past the list";
}

TEST(UpgradeRules, FileAction)
{
    SettingsRecord settings;
    ClearSettings(&settings);
    // Bits 4 and 31 test keeping an existing file; bit 0 shows that the uninstaller's bit is
    // ignored.
    settings.KeepExisting = 1u << 0 | 1u << 4 | 1u << 31;
    struct Case {
        int index;
        int exists;
        int isFolder;
        FileAction action;
    } cases[] = {
        {4, 0, 0, FILE_WRITE},   {4, 1, 0, FILE_KEEP},     {4, 1, 1, FILE_REFUSE},  {31, 1, 0, FILE_KEEP},
        {3, 0, 0, FILE_WRITE},   {3, 1, 0, FILE_REPLACE},  {3, 1, 1, FILE_REFUSE},
        {0, 1, 0, FILE_REPLACE},  // the uninstaller is always written anew
        {32, 1, 0, FILE_REPLACE}, {-1, 1, 0, FILE_REPLACE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.action, ChooseFileAction(&settings, c.index, c.exists, c.isFolder))
            << "file " << c.index << " exists " << c.exists << " folder " << c.isFolder;
    // With KeepExisting cleared, file 4 gets FILE_REPLACE, so it was the bit and not the index
    // that kept it before.
    ClearSettings(&settings);
    EXPECT_EQ(FILE_REPLACE, ChooseFileAction(&settings, 4, 1, 0)) << "without the setting";
}

TEST(UpgradeRules, ReadProgramConfig)
{
    const ConfigRecord enciphered = VectorConfigBlock();
    ConfigRecord expected = enciphered;
    // expected holds the deciphered record; ReadProgramConfig must give exactly this when it finds
    // the enciphered block.
    ASSERT_EQ(1, DecodeConfigBlock(&expected));
    ASSERT_EQ(nullptr, ConfigBlockFault(&expected));
    // block holds the raw enciphered bytes that are embedded in each test file.
    const Bytes block((const uint8_t*)&enciphered, (const uint8_t*)&enciphered + sizeof(enciphered));

    struct Case {
        const char* what;
        size_t before;   // random bytes before the block
        bool withBlock;
        size_t after;
        int found;
    } cases[] = {
        {"at the start", 0, true, 100, 1},
        {"inside the first piece", 1000, true, 5000, 1},
        {"head across two pieces", 2045, true, 10, 1},
        {"head at the end of the first piece", 2040, true, 10, 1},
        {"head just after the first piece", 2048, true, 10, 1},
        {"far in", 200000, true, 0, 1},
        {"past the scan limit", (size_t)CONFIG_SCAN_LIMIT + 4096, true, 0, 0},
        {"no block", 9000, false, 0, 0},
        {"empty file", 0, false, 0, 0},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // The row names place the block's head at, across and just past the end of the reader's
        // first piece at offsets 2040, 2045 and 2048.
        Bytes file = RandomBytes(c.before, 7);
        if (c.withBlock) file.insert(file.end(), block.begin(), block.end());
        const Bytes tail = RandomBytes(c.after, 9);
        file.insert(file.end(), tail.begin(), tail.end());
        // Each row overwrites the same Uninst.exe, so no row sees an earlier row's file.
        WriteFileBytes(dir.Path("Uninst.exe"), file);
        ConfigRecord read;
        memset(&read, 0, sizeof(read));
        EXPECT_EQ(c.found, ReadProgramConfig(dir.Path("Uninst.exe").c_str(), &read)) << c.what;
        if (c.found) {
            // The whole record is compared byte for byte, so the decoded result must match
            // completely, not just in its file list.
            EXPECT_EQ(0, memcmp(&read, &expected, sizeof(read))) << c.what;
        }
    }

    // A head whose block is cut short, or deciphers to noise, names no files.
    Bytes cut = RandomBytes(300, 7);
    // Only the first 500 bytes of the block are kept, so the head is present but the file ends
    // before the block does.
    cut.insert(cut.end(), block.begin(), block.begin() + 500);
    WriteFileBytes(dir.Path("cut.exe"), cut);
    Bytes noise = block;
    noise[8 + 600] ^= 0x55;   // inside FileList: the rest deciphers to noise
    WriteFileBytes(dir.Path("noise.exe"), noise);
    ConfigRecord read;
    EXPECT_EQ(0, ReadProgramConfig(dir.Path("cut.exe").c_str(), &read));
    EXPECT_EQ(0, ReadProgramConfig(dir.Path("noise.exe").c_str(), &read));
    // A file that does not exist must also give 0, with no failure beyond that.
    EXPECT_EQ(0, ReadProgramConfig(dir.Path("missing.exe").c_str(), &read));
}
