// mksetup's inspection commands, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

// Entries are compared index by index with the vector's. The expected side drops sha256 before the
// whole objects are compared, so list --json entries must carry no sha256 field and every other
// field must match.
TEST(MksetupInspect, ListJsonReproducesTheVectorListing)
{
    ScratchDir dir;
    // RunMksetup runs the tool with this command line and gives back its exit status, stdout and
    // stderr.
    CommandRun run = RunMksetup("list --json " + VectorPath("archive-small.bin"));
    ASSERT_EQ(run.status, 0) << run.err;
    auto listed = nlohmann::json::parse(run.out)["entries"];
    auto expected = nlohmann::json::parse(ReadFileBytes(VectorPath("archive-small.json")))["entries"];
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        expected[i].erase("sha256");
        EXPECT_EQ(listed[i], expected[i]) << i;
    }
}

// The stub is 333 random bytes, then the block, then 77 zero bytes, so the block starts at offset
// 333 and touches neither end of the file. The tool's snake_case keys are checked against the
// vector's PascalCase ones, and file_count must equal the length of FileList.
TEST(MksetupInspect, ConfigJsonShowsTheVectorBlock)
{
    ScratchDir dir;
    // The block is found by its marker inside surrounding bytes.
    Bytes file = RandomBytes(333, 1);
    Bytes block = ReadFileBytes(VectorPath("config-block.bin"));
    file.insert(file.end(), block.begin(), block.end());
    file.resize(file.size() + 77, 0);
    WriteFileBytes(dir.Path("stub.exe"), file);
    CommandRun run = RunMksetup("config --json " + dir.Path("stub.exe"));
    ASSERT_EQ(run.status, 0) << run.err;
    auto config = nlohmann::json::parse(run.out);
    auto expected = nlohmann::json::parse(ReadFileBytes(VectorPath("config-block.json")));
    EXPECT_EQ(config["file_list"], expected["FileList"]);
    EXPECT_EQ(config["file_count"], expected["FileList"].size());
    EXPECT_EQ(config["product_name"], expected["ProductName"]);
    EXPECT_EQ(config["sub_folder_name"], expected["SubFolderName"]);
    EXPECT_EQ(config["startup_arguments"], expected["StartupArguments"]);
    EXPECT_EQ(config["background_color"], expected["BackgroundColor"]);
    EXPECT_EQ(config["total_bytes"], expected["TotalBytes"]);
    EXPECT_EQ(config["desktop_shortcut"], expected["DesktopShortcut"]);
}

TEST(MksetupInspect, ExtractWritesNamedEntriesAndValues)
{
    ScratchDir dir;
    // Only the three named entries are requested. MAIN must come out at 500 bytes and Version as
    // the text 1.2.3. File2 is written even though it is empty. BLUE, which was not named, must
    // not be written.
    CommandRun run = RunMksetup("extract " + VectorPath("archive-small.bin") + " -C " + dir.Path("out") + " MAIN Version File2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir.Path("out/MAIN")).size(), 500u);
    EXPECT_EQ(ReadFileBytes(dir.Path("out/Version")), (Bytes{'1', '.', '2', '.', '3'}));
    EXPECT_TRUE(ReadFileBytes(dir.Path("out/File2")).empty());
    EXPECT_FALSE(FileExists(dir.Path("out/BLUE")));
}

// Every case must exit nonzero and print to stderr a text that begins with "mksetup: " and
// contains the case's message.
TEST(MksetupInspect, BadInputGetsOneLineAndFailure)
{
    ScratchDir dir;
    Bytes archive = ReadFileBytes(VectorPath("archive-small.bin"));
    // The archive with its last byte cut off must be refused just like a plain text file.
    WriteFileBytes(dir.Path("cut.bin"), Bytes(archive.begin(), archive.end() - 1));
    Bytes damaged = archive;
    // Flipping bit 6 of one byte must be caught when the archive is verified.
    damaged[40671 + 5000] ^= 0x40;  // inside File1's compressed stream
    WriteFileBytes(dir.Path("damaged.bin"), damaged);
    WriteFileBytes(dir.Path("plain.txt"), Bytes(100, 'x'));

    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"list " + dir.Path("missing.exe"), "no such file"},
        {"list " + dir.Path("plain.txt"), "not an archive-bearing file"},
        {"list " + dir.Path("cut.bin"), "not an archive-bearing file"},
        {"verify " + dir.Path("damaged.bin"), "damaged entries"},
        {"extract " + VectorPath("archive-small.bin") + " -C " + dir.Path("o") + " NoSuchEntry", "no entry named NoSuchEntry"},
        {"extract " + VectorPath("archive-small.bin") + " -C /proc/no-such-dir MAIN", "cannot create directory"},
        {"config --json " + dir.Path("plain.txt"), "no configuration block"},
    };
    for (const Case& c : cases) {
        CommandRun run = RunMksetup(c.arguments);
        EXPECT_NE(run.status, 0) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        // rfind from position 0 only matches at the start, so this checks for a prefix.
        EXPECT_EQ(run.err.rfind("mksetup: ", 0), 0u) << run.err;
    }
    // Asking for an unknown entry writes nothing named after it.
    EXPECT_FALSE(FileExists(dir.Path("o/NoSuchEntry")));
}

// When an entry fails to decompress, the command fails and names the entry, and neither the output
// file nor a .part file may remain.
TEST(MksetupInspect, ExtractOfADamagedEntryLeavesNoFileBehind)
{
    ScratchDir dir;
    Bytes damaged = ReadFileBytes(VectorPath("archive-small.bin"));
    damaged[40671 + 5000] ^= 0x40;
    WriteFileBytes(dir.Path("damaged.bin"), damaged);
    CommandRun run = RunMksetup("extract " + dir.Path("damaged.bin") + " -C " + dir.Path("out") + " File1");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("File1"), std::string::npos);
    EXPECT_FALSE(FileExists(dir.Path("out/File1")));
    EXPECT_FALSE(FileExists(dir.Path("out/File1.part")));
}

}  // namespace
