// mksetup build, run as a user runs it: the demo product end to end, bad
// manifests, reproducibility.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "demo_product.h"
#include "pe_resources.h"
#include "setup/config_block.h"
#include "test_support.h"
#include "resources/dib_layout.h"
#include "ui/image_rules.h"

using nlohmann::json;

namespace {

// The image entries in the order the listing must show them after MAIN, matching ImageEntryNames.
const char* const IMAGES[8] = {"BLUE", "DIMENSION", "LOGO", "PINEMARSH", "TOPSHADOW", "ORANGE", "BLUEWHITE", "WHITEBLUE"};

uint32_t Read32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The demo's files in install order, as its manifest names them.
struct DemoFile {
    // The name as the manifest gives it; it is also the file_list entry the config must show.
    std::string name;
    // Empty for Uninst.exe, which has no source; file i from 1 on is compared with entry File<i>.
    std::string source;
};

std::vector<DemoFile> DemoFiles()
{
    // Index 0 is the uninstaller, index 1 the program built beside the demo, and the rest come
    // from the demo's files folder: 13 files in all.
    std::vector<DemoFile> files = {{"Uninst.exe", ""}, {"Tidewright.exe", std::string(PINEMARSH_DEMO_BUILD_DIR) + "/Tidewright.exe"}};
    for (const char* name : {"Tidewright.hlp", "Readme.txt", "License.txt", "Whatsnew.txt", "Tidewright.ini",
                             "Harbours.csv", "Constants.dat", "Moon.txt", "Saltmere.tide", "Kingsport.tide",
                             "Greyhaven.tide"})
        files.push_back({name, std::string(PINEMARSH_DEMO_DIR) + "/files/" + name});
    return files;
}

class DemoBuild : public ::testing::Test {
protected:
    // The demo is built once for the whole suite, and its listing and configuration are read once.
    // A failed ASSERT returns early and leaves the later statics empty for every test.
    static void SetUpTestSuite()
    {
        dir_ = new ScratchDir;
        const CommandRun run = RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " -o " + dir_->Path("setup.exe"));
        ASSERT_EQ(run.status, 0) << run.err;
        // The build's stderr, which PrintsOneSummaryLine checks.
        summary_ = run.err;
        setup_ = ReadFileBytes(dir_->Path("setup.exe"));
        const CommandRun list = RunMksetup("list --json " + dir_->Path("setup.exe"));
        ASSERT_EQ(list.status, 0) << list.err;
        // Only the "entries" array of the listing is kept, in the listing's order.
        entries_ = json::parse(list.out)["entries"];
        const CommandRun config = RunMksetup("config --json " + dir_->Path("setup.exe"));
        ASSERT_EQ(config.status, 0) << config.err;
        config_ = json::parse(config.out);
    }

    static void TearDownTestSuite()
    {
        // Runs after the suite's last test; the pointer is reset so that no later use sees a
        // deleted ScratchDir.
        delete dir_;
        dir_ = nullptr;
    }

    static ScratchDir* dir_;
    static Bytes setup_;
    static json entries_;
    static json config_;
    static std::string summary_;
};

ScratchDir* DemoBuild::dir_ = nullptr;
Bytes DemoBuild::setup_;
json DemoBuild::entries_;
json DemoBuild::config_;
std::string DemoBuild::summary_;

TEST_F(DemoBuild, ListsMainTheImagesAndEveryFileBackToBack)
{
    const std::vector<DemoFile> files = DemoFiles();
    // One MAIN, eight images, one File entry per file except Uninst.exe, and INTEGRITY: 1 + 8 + 12
    // + 1 = 22 for the demo.
    ASSERT_EQ(entries_.size(), 9 + files.size() - 1 + 1);
    EXPECT_EQ(entries_[0]["name"], "MAIN");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(entries_[1 + i]["name"], IMAGES[i]);
    // File1 sits at position 9, right after WHITEBLUE at 8.
    for (size_t i = 1; i < files.size(); ++i) EXPECT_EQ(entries_[8 + i]["name"], "File" + std::to_string(i));

    // The integrity value comes last.
    EXPECT_EQ(entries_.back()["name"], "INTEGRITY");
    EXPECT_EQ(entries_.back()["kind"], "value");
    // 24 hex digits, a 12-byte value.
    EXPECT_EQ(entries_.back()["value_hex"].get<std::string>().size(), 24u);
    const std::vector<json> data(entries_.begin(), entries_.end() - 1);

    // The configured stub fills the front; MAIN follows it; the entries lie
    // back to back, padded to a multiple of 8, and the trailer ends the file.
    const int64_t stubSize = entries_[0]["stored_size"];
    // MAIN's data starts at the stub's size, because the front image is the configured stub and
    // has its length.
    int64_t offset = stubSize;
    for (const json& entry : data) {
        EXPECT_EQ(entry["xor"], 0) << entry["name"];
        EXPECT_EQ(entry["data_offset"], offset) << entry["name"];
        if (entry["kind"] == "stored") {
            EXPECT_EQ(entry["stored_size"], entry["unpacked_size"]) << entry["name"];
        } else {
            EXPECT_EQ(entry["kind"], "compressed") << entry["name"];
        }
        offset += int64_t(entry["stored_size"]);
    }
    // After the data, padded to a multiple of 8, the file holds exactly 40 bytes per entry,
    // INTEGRITY included: 880 bytes for 22 entries.
    EXPECT_EQ((offset + 7) / 8 * 8 + 40 * int64_t(entries_.size()), int64_t(setup_.size()));
    EXPECT_EQ(setup_.size() % 8, 0u);

    EXPECT_EQ(entries_[0]["kind"], "stored");
    // Used as a file offset into the front image, which starts at 0. Only MAIN, the first entry,
    // has one; every other entry lists -1.
    const int64_t placeholder = entries_[0]["placeholder_offset"];
    ASSERT_GT(placeholder, 0);
    EXPECT_EQ(std::string(setup_.begin() + placeholder, setup_.begin() + placeholder + 4), "3U3G");
    for (size_t i = 1; i < data.size(); ++i) EXPECT_EQ(data[i]["placeholder_offset"], -1);
}

// Progress goes to a terminal only; one summary line goes to any stderr, so
// that a CI log shows what was built.
TEST_F(DemoBuild, PrintsOneSummaryLine)
{
    int64_t in = 0, out = 0;
    for (const json& entry : entries_) {
        const std::string name = entry["name"];
        // rfind with position 0 is a prefix test: only File<n> entries count towards the totals.
        if (name.rfind("File", 0) != 0) continue;
        in += int64_t(entry["unpacked_size"]);
        out += int64_t(entry["stored_size"]);
    }
    // Inserts commas every three digits from the right: 1234567 becomes "1,234,567".
    auto grouped = [](int64_t n) {
        std::string digits = std::to_string(n);
        for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
        return digits;
    };
    char ratio[16];
    // One decimal: 500 stored bytes from 2000 unpacked give "25.0%".
    snprintf(ratio, sizeof ratio, "%.1f%%", 100.0 * double(out) / double(in));
    const std::string expected = "mksetup: wrote " + dir_->Path("setup.exe") + " (" + grouped(int64_t(setup_.size())) +
                                 " bytes): " + std::to_string(DemoFiles().size() - 1) + " files packed, " + grouped(in) +
                                 " -> " + grouped(out) + " bytes (" + ratio + ") in ";
    // Compared only up to " in ", because the elapsed time that follows changes from run to run.
    EXPECT_EQ(summary_.rfind(expected, 0), 0u) << summary_ << "\nexpected: " << expected;
    EXPECT_EQ(std::count(summary_.begin(), summary_.end(), '\n'), 1) << summary_;
    // The line ends with the time in seconds.
    EXPECT_EQ(summary_.substr(summary_.size() - 3), " s\n") << summary_;
}

TEST_F(DemoBuild, ConfigCarriesTheManifestsFieldsAndAFullProgressRange)
{
    std::vector<std::string> names;
    for (const DemoFile& f : DemoFiles()) names.push_back(f.name);
    // The file list keeps the manifest's order, Uninst.exe first.
    EXPECT_EQ(config_["file_list"], json(names));
    EXPECT_EQ(config_["file_count"], int(names.size()));
    EXPECT_EQ(config_["product_name"], "Tidewright");
    EXPECT_EQ(config_["product_version"], "1.0");
    EXPECT_EQ(config_["folder_name"], "Tidewright");
    EXPECT_EQ(config_["sub_folder_name"], "");
    EXPECT_EQ(config_["app_window_class"], "TidewrightMainWindow");
    EXPECT_EQ(config_["samples_noun"], "sample tide tables");
    EXPECT_EQ(config_["startup_arguments"], "/tray");
    EXPECT_EQ(config_["uninstall_shortcut_format"], "Uninstall %s");
    EXPECT_EQ(config_["progress_caption_format"], "Installing %s");
    EXPECT_EQ(config_["background_color"], 0x00AA8056);
    EXPECT_EQ(config_["desktop_shortcut"], 1);

    // The bar moves by decoded bytes only: the compressed files' sizes.
    int64_t decoded = 0;
    for (const json& entry : entries_)
        if (entry["kind"] == "compressed" && std::string(entry["name"]).rfind("File", 0) == 0)
            decoded += int64_t(entry["unpacked_size"]);
    EXPECT_EQ(config_["total_bytes"], decoded > 0 ? decoded : 1);
}

// The front image and MAIN differ from the stub in the configuration block
// and the version resource (its data and its size) only, and from each other
// in the version resource only.
TEST_F(DemoBuild, FrontImageIsMainAndTheStubChangedOnlyInItsBlockAndVersion)
{
    const int64_t stubSize = entries_[0]["stored_size"];
    const int64_t blockAt = entries_[0]["placeholder_offset"];
    // The unconfigured stub is read from the folder that holds mksetup, which is the path up to
    // its last '/'.
    const Bytes stub = ReadFileBytes(std::string(PINEMARSH_MKSETUP).substr(0, std::string(PINEMARSH_MKSETUP).rfind('/')) +
                                     "/pinemarsh-stub.exe");
    // The front image has the stub's length, so the same offsets address the stub, the front image
    // and MAIN.
    ASSERT_EQ(int64_t(stub.size()), stubSize);
    // Type 16 is the Win32 version resource type, id 1. Its data range and its 4-byte size field
    // are the only bytes a build may change apart from the block.
    const PeResource version = FindPeResource(stub, 16, 1);
    ASSERT_TRUE(version.found);
    // MAIN is the stubSize bytes that follow the front image.
    const Bytes main(setup_.begin() + stubSize, setup_.begin() + 2 * stubSize);
    auto inVersion = [&](int64_t i) {
        return (i >= int64_t(version.data) && i < int64_t(version.data + version.size)) ||
               (i >= int64_t(version.sizeField) && i < int64_t(version.sizeField + 4));
    };
    for (int64_t i = 0; i < stubSize; ++i) {
        if (inVersion(i)) continue;
        // The front image and MAIN must match everywhere outside the version resource, the
        // configuration block included.
        ASSERT_EQ(setup_[size_t(i)], main[size_t(i)]) << "offset " << i;
        // Outside the configuration block, the front image must also still be the stub byte for
        // byte.
        if (i < blockAt || i >= blockAt + CONFIG_BLOCK_SIZE) {
            ASSERT_EQ(stub[size_t(i)], setup_[size_t(i)]) << "offset " << i;
        }
    }
    // The head stays plain, the body is enciphered.
    EXPECT_TRUE(std::equal(stub.begin() + blockAt, stub.begin() + blockAt + 8, setup_.begin() + blockAt));
    ConfigRecord block;
    memcpy(&block, &setup_[size_t(blockAt)], sizeof block);
    // Before deciphering, the product name does not read as plain text.
    EXPECT_STRNE(block.ProductName, "Tidewright");
    ASSERT_EQ(DecodeConfigBlock(&block), 1);
    EXPECT_STREQ(block.ProductName, "Tidewright");
}

TEST_F(DemoBuild, VerifiesAndExtractsEveryFileByteForByte)
{
    const CommandRun verify = RunMksetup("verify " + dir_->Path("setup.exe"));
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;

    ScratchDir out;
    const CommandRun extract = RunMksetup("extract " + dir_->Path("setup.exe") + " -C " + out.Root());
    ASSERT_EQ(extract.status, 0) << extract.err;
    const std::vector<DemoFile> files = DemoFiles();
    // Starts at 1, because Uninst.exe has no File entry of its own.
    for (size_t i = 1; i < files.size(); ++i)
        EXPECT_EQ(ReadFileBytes(out.Path("File" + std::to_string(i))), ReadFileBytes(files[i].source)) << files[i].name;
    const int64_t stubSize = entries_[0]["stored_size"], mainAt = entries_[0]["data_offset"];
    // MAIN is compared with the bytes at its own data_offset, one stub length long.
    EXPECT_EQ(ReadFileBytes(out.Path("MAIN")), Bytes(setup_.begin() + mainAt, setup_.begin() + mainAt + stubSize));
}

// The default artwork: 8-bit BMPs the stub paints through one shared palette,
// whose strips blend into the painted bands (white, 0x5680AA blue, white).
TEST_F(DemoBuild, DefaultArtworkSharesOnePaletteAndMeetsTheBands)
{
    ScratchDir out;
    std::string names;
    for (const char* image : IMAGES) names += std::string(" ") + image;
    ASSERT_EQ(RunMksetup("extract " + dir_->Path("setup.exe") + " -C " + out.Root() + names).status, 0);
    Bytes firstTable;
    for (const char* image : IMAGES) {
        const Bytes bmp = ReadFileBytes(out.Path(image));
        // 54 bytes is the 14-byte file header plus the 40-byte info header.
        ASSERT_GT(bmp.size(), 54u) << image;
        EXPECT_EQ(bmp[0], 'B');
        // Read at the info header's fixed offsets: 14 header size, 28 bits per pixel, 30
        // compression (0 is uncompressed), 22 height (positive is bottom-up), 46 colours used, and
        // 10 the offset of the pixel bits.
        EXPECT_EQ(Read32(bmp, 14), 40u) << image;
        EXPECT_EQ(bmp[28], 8) << image;
        EXPECT_EQ(Read32(bmp, 30), 0u) << image << " uncompressed";
        EXPECT_GT(int32_t(Read32(bmp, 22)), 0) << image << " bottom-up";
        const uint32_t colours = Read32(bmp, 46);
        ASSERT_GT(colours, 0u);
        // For example, 256 colours put the bits at 54 + 1024 = 1078.
        EXPECT_EQ(Read32(bmp, 10), 54 + 4 * colours) << image << " bits follow the table";
        const Bytes table(bmp.begin() + 54, bmp.begin() + 54 + 4 * colours);
        // The first image's table becomes the reference for all the others.
        if (firstTable.empty()) firstTable = table;
        EXPECT_EQ(table, firstTable) << image;
    }
    // Colour of the pixel at (x, y) counted from the top.
    auto pixel = [&out](const char* image, uint32_t x, uint32_t y) {
        const Bytes bmp = ReadFileBytes(out.Path(image));
        const uint32_t width = Read32(bmp, 18), height = Read32(bmp, 22);
        // DibRowSize gives the stored length of one row of 8-bit pixels.
        const uint32_t stride = uint32_t(DibRowSize(int(width), 8));
        // Rows are stored bottom-up, so row y from the top is stored row height - 1 - y. With a
        // height of 128, y = 0 is stored row 127.
        const uint8_t index = bmp[Read32(bmp, 10) + (height - 1 - y) * stride + x];
        const size_t at = 54 + 4 * size_t(index);
        // Table entries are stored blue, green, red, so blue lands in the low byte of the result.
        return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16;  // 0xRRGGBB
    };
    const uint32_t blue = 0x5680AA, white = 0xFFFFFF;
    EXPECT_EQ(pixel("BLUE", 0, 0), blue);
    EXPECT_EQ(pixel("BLUE", 255, 127), blue);
    EXPECT_EQ(pixel("DIMENSION", 0, 0), white);
    EXPECT_EQ(pixel("PINEMARSH", 204, 31), white);
    EXPECT_EQ(pixel("LOGO", 0, 0), blue) << "the emblem's corner lies on the blue band";
    EXPECT_EQ(pixel("LOGO", 0, 152), white) << "and its foot on the white bottom band";
    // The strips fade monotonically from one band into the other.
    for (uint32_t y = 1; y < 10; ++y) {
        // & 0xFF takes the blue component: FF in white and AA in the blue band. Going down, it
        // falls in WHITEBLUE and rises in BLUEWHITE.
        EXPECT_LT(pixel("WHITEBLUE", 0, y) & 0xFF, pixel("WHITEBLUE", 0, y - 1) & 0xFF) << y;
        EXPECT_GT(pixel("BLUEWHITE", 0, y) & 0xFF, pixel("BLUEWHITE", 0, y - 1) & 0xFF) << y;
    }
    // BLUEWHITE ends where LOGO's strip does: the two meet at LOGO's left edge.
    for (uint32_t y = 0; y < 10; ++y) EXPECT_EQ(pixel("BLUEWHITE", 63, y), pixel("LOGO", 0, 82 + y)) << y;
    // ORANGE continues TOPSHADOW along the top edge.
    for (uint32_t y = 0; y < 11; ++y) EXPECT_EQ(pixel("ORANGE", 0, y), pixel("TOPSHADOW", 0, y)) << y;
    // and fades from its dark edge into the white top band below it.
    for (uint32_t y = 3; y < 11; ++y) EXPECT_GT(pixel("TOPSHADOW", 0, y) & 0xFF, pixel("TOPSHADOW", 0, y - 1) & 0xFF) << y;
}

TEST(MksetupBuild, TwoBuildsAreIdentical)
{
    ScratchDir a, b;
    // The first build uses the test's own working directory and the name one.exe.
    ASSERT_EQ(RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " -o " + a.Path("one.exe")).status, 0);
    // From another working directory and with another output name.
    ASSERT_EQ(chdir(b.Root().c_str()), 0);
    const CommandRun quiet = RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " -o two.exe --quiet");
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "") << "--quiet prints nothing";
    EXPECT_EQ(ReadFileBytes(a.Path("one.exe")), ReadFileBytes(b.Path("two.exe")));
    // Leaves b's folder before b goes out of scope.
    ASSERT_EQ(chdir("/"), 0);
}

// Entries are compressed at once on several threads and finish in any
// order; the setup must not depend on it.
TEST(MksetupBuild, TheSameSetupWhateverTheNumberOfJobs)
{
    ScratchDir dir;
    // Counts from serial up to 64, which is more than the demo has entries.
    const char* jobs[] = {"1", "2", "5", "64"};
    for (const char* n : jobs) {
        const std::string out = dir.Path(std::string("jobs") + n + ".exe");
        const CommandRun run = RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " --quiet --jobs " + n + " -o " + out);
        ASSERT_EQ(run.status, 0) << n << ": " << run.err;
    }
    const Bytes serial = ReadFileBytes(dir.Path("jobs1.exe"));
    ASSERT_FALSE(serial.empty());
    for (const char* n : jobs) EXPECT_EQ(ReadFileBytes(dir.Path(std::string("jobs") + n + ".exe")), serial) << n << " jobs";
    // --jobs 0 is refused, with a message that names the option.
    const CommandRun none = RunMksetup("build " + DEMO_MANIFEST + DEMO_SEARCH + " --jobs 0 -o " + dir.Path("none.exe"));
    EXPECT_NE(none.status, 0);
    EXPECT_NE(none.err.find("--jobs"), std::string::npos) << none.err;
}

// ---- Bad manifests ------------------------------------------------------

// A minimal BMP: width x height at bitCount bits, with the given header size.
Bytes MakeBmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t headerSize = 40, uint32_t compression = 0,
              uint8_t tableByte = 0)
{
    // A table entry per colour for 8 bits or fewer (8 bits give 256 entries); 16 and 24 bits get
    // no table.
    const uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    const uint32_t stride = uint32_t(DibRowSize(width, bitCount));
    // The offset of the pixel bits: 14 + 40 + 1024 = 1078 for an 8-bit image with a 40-byte
    // header.
    const uint32_t bits = 14 + headerSize + 4 * colours;
    // A negative (top-down) height still needs |height| rows.
    Bytes b(bits + stride * uint32_t(height < 0 ? -height : height), 0);
    auto put = [&b](size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; ++k) b[at + k] = uint8_t(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(b.size()), 4);
    put(10, bits, 4);
    put(14, headerSize, 4);
    // The 12-byte core header holds 16-bit width, height, planes and bit count. The function
    // returns before the colour table is filled, so the table bytes stay zero.
    if (headerSize == 12) {
        put(18, uint32_t(width), 2);
        put(20, uint32_t(height), 2);
        put(22, 1, 2);
        put(24, bitCount, 2);
        return b;
    }
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, bitCount, 2);
    put(30, compression, 4);
    // tableByte shifts every table byte, so 3 gives a table that differs from one built with 0.
    for (uint32_t i = 0; i < 4 * colours; ++i) b[14 + headerSize + i] = uint8_t(i * 7 + tableByte);
    return b;
}

struct BadManifest {
    const char* what;
    std::string product;   // lines of [product] after name
    std::string files;     // the [[files]] tables; empty: a valid default list
    std::string extra;     // further tables
    const char* at;        // "line:column: key" of the offending key or value
    const char* message;   // part of what is wrong; {manifest} stands for "<manifest path>:"
};

std::string FilesToml(const std::vector<std::string>& names)
{
    std::string toml;
    for (size_t i = 0; i < names.size(); ++i) {
        // The first file is the uninstaller and gets no source; each later file gets data.txt.
        // Each name sits at column 8, after "name = ".
        toml += "[[files]]\nname = \"" + names[i] + "\"\n";
        if (i > 0) toml += "source = \"data.txt\"\n";
    }
    return toml;
}

TEST(MksetupBuild, BadManifestsAreRefusedWithTheirOwnMessageAndNoOutput)
{
    const std::string fine = FilesToml({"Uninst.exe", "Main.exe", "Readme.txt"});
    std::vector<std::string> manyNames = {"Uninst.exe"}, longNames = {"Uninst.exe"};
    // 25 names where at most 22 are allowed. In longNames, 21 names of 26 characters plus
    // Uninst.exe need 21 * 27 + 11 = 578 bytes, past FileList's 512.
    for (int i = 1; i < 25; ++i) manyNames.push_back("f" + std::to_string(i) + ".txt");
    for (int i = 1; i < 22; ++i) longNames.push_back("a-rather-long-name-" + std::to_string(100 + i) + ".txt");
    std::vector<std::string> samplesLong = {"Uninst.exe", "Main.exe"};
    // Fills indexes 0 to 9, so the long name lands at index 10, the first file that goes to
    // Samples.
    for (int i = 2; i < 10; ++i) samplesLong.push_back("f" + std::to_string(i) + ".txt");
    samplesLong.push_back(std::string(220, 's') + ".txt");  // would fit beside the others, not in Samples
    const std::vector<BadManifest> cases = {
        {"missing source", "", fine + "[[files]]\nname = \"Gone.txt\"\n", "", "14:8: files[3].name", "source file Gone.txt not found"},
        {"separator in a name", "", FilesToml({"Uninst.exe", "Main.exe", "sub\\\\x.txt"}), "", "11:8: files[2].name", "not a plain file name"},
        {"slash in a name", "", FilesToml({"Uninst.exe", "Main.exe", "sub/x.txt"}), "", "11:8: files[2].name", "not a plain file name"},
        {"dot dot", "", FilesToml({"Uninst.exe", "Main.exe", ".."}), "", "11:8: files[2].name", "not a plain file name"},
        {"device name", "", FilesToml({"Uninst.exe", "Main.exe", "Com1.txt"}), "", "11:8: files[2].name", "reserved device name"},
        {"device name in any case", "", FilesToml({"Uninst.exe", "Main.exe", "nul"}), "", "11:8: files[2].name", "reserved device name"},
        {"forbidden character", "", FilesToml({"Uninst.exe", "Main.exe", "what?.txt"}), "", "11:8: files[2].name", "Windows forbids"},
        {"control character", "", FilesToml({"Uninst.exe", "Main.exe", "a\\tb.txt"}), "", "11:8: files[2].name", "control character"},
        {"trailing dot", "", FilesToml({"Uninst.exe", "Main.exe", "readme."}), "", "11:8: files[2].name", "ends in a dot or space"},
        {"same name twice", "", FilesToml({"Uninst.exe", "Main.exe", "MAIN.EXE"}), "", "11:8: files[2].name", "appears twice"},
        {"product name too long", "name = \"" + std::string(32, 'x') + "\"\n", "", "",
         "2:8: product.name", "32 characters; at most 31 fit"},
        {"version too long", "version = \"1.0.0.123\"\n", "", "", "3:11: product.version", "9 characters; at most 7 fit"},
        {"version number too large", "version = \"1.65536\"\n", "", "", "3:11: product.version", "larger than 65535"},
        {"window class too long", "window_class = \"" + std::string(40, 'w') + "\"\n", "", "",
         "3:16: product.window_class", "40 characters; at most 31 fit"},
        {"window class of the system", "window_class = \"#32770\"\n", "", "", "3:16: product.window_class",
         "\"#32770\" cannot be asked to close"},
        {"the setup's own window class", "window_class = \"pinemarshsetupclass\"\n", "", "", "3:16: product.window_class",
         "not the setup's own PinemarshSetupClass or UnInstallProg"},
        {"the uninstaller's window class", "window_class = \"UnInstallProg\"\n", "", "", "3:16: product.window_class",
         "\"UnInstallProg\" cannot be asked"},
        {"empty window class", "window_class = \"\"\n", "", "", "3:16: product.window_class", "\"\" cannot be asked"},
        {"format with another conversion", "progress_caption = \"Installing %d\"\n", "", "", "3:20: product.progress_caption", "only %s"},
        {"format with two arguments", "", "", "[shortcuts]\nuninstall = \"%s %s\"\n", "5:13: shortcuts.uninstall", "more than once"},
        {"names past the file list", "", FilesToml(longNames), "", "5:1: files", "bytes of the file list"},
        {"more files than records", "", FilesToml(manyNames), "", "5:1: files", "at most 22 files"},
        {"uninstaller first", "", FilesToml({"Main.exe", "Uninst.exe"}), "", "6:8: files[0].name", "must contain \"uninst\""},
        {"uninstaller only", "", FilesToml({"Uninst.exe"}), "", "5:1: files", "the main program are needed"},
        {"too large in total", "", fine + "[[files]]\nname = \"Huge.bin\"\nsource = \"huge.bin\"\n", "", "15:10: files[3].source", "2 GiB"},
        {"image not a BMP", "", "", "[images]\nLOGO = \"data.txt\"\n", "5:8: images.LOGO", "not a BMP file"},
        {"top-down image", "", "", "[images]\nLOGO = \"topdown.bmp\"\n", "5:8: images.LOGO", "top-down"},
        {"16-bit image", "", "", "[images]\nLOGO = \"sixteen.bmp\"\n", "5:8: images.LOGO", "16 bits per pixel"},
        {"core header", "", "", "[images]\nLOGO = \"core.bmp\"\n", "5:8: images.LOGO", "core header"},
        {"compressed image", "", "", "[images]\nLOGO = \"rle.bmp\"\n", "5:8: images.LOGO", "uncompressed"},
        {"header larger than the stub reads", "", "", "[images]\nLOGO = \"header200.bmp\"\n",
         "5:8: images.LOGO", "refused by the stub's own check"},
        {"colour table unlike BLUE's", "", "", "[images]\nLOGO = \"otherpalette.bmp\"\n", "5:8: images.LOGO", "colour table differs"},
        {"unknown image", "", "", "[images]\nSPLASH = \"rle.bmp\"\n", "5:1: images.SPLASH", "unknown key; images takes BLUE, DIMENSION"},
        {"unknown key", "nmae = \"x\"\n", "", "", "3:1: product.nmae", "unknown key; product takes name, version"},
        {"dialog bitmap too large", "", "", "[images]\ndialog = \"dialog-raw.bmp\"\n", "5:10: images.dialog", "has room for"},
        {"dialog bitmap of another size", "", "", "[images]\ndialog_palette = \"rle.bmp\"\n", "5:18: images.dialog_palette", "must be 129 x 190"},
        {"not TOML", "name = \n", "", "", "2:8", "expected value"},
        // Names the stub could not hold below C:\Program Files (x86)\Demo\ (28 characters; paths hold 255).
        {"file name past the longest default folder", "", FilesToml({"Uninst.exe", "Main.exe", std::string(236, 'n') + ".txt"}),
         "", "11:8: files[2].name", "(240 characters) does not fit below the longest default folder, C:\\Program Files (x86)\\Demo: "
         "the setup's paths hold 255 characters, which leaves 227 for this name"},
        {"sample name past the longest default folder", "", FilesToml(samplesLong), "", "35:8: files[10].name",
         "below the longest default folder, C:\\Program Files (x86)\\Demo\\Samples: the setup's paths hold 255 characters, "
         "which leaves 219 for this name"},
        {"file name past a long folder", "folder = \"" + std::string(63, 'F') + "\"\n",
         FilesToml({"Uninst.exe", "Main.exe", std::string(166, 'n') + ".txt"}), "", "12:8: files[2].name",
         "which leaves 168 for this name"},
        {"uninstaller name past the uninstall command", "", FilesToml({"Uninst" + std::string(100, 'u') + ".exe", "Main.exe"}),
         "", "6:8: files[0].name", "(110 characters) does not fit the uninstall command below the longest default folder: "
         "\"C:\\Program Files (x86)\\Demo\\<name>\" in quotes holds at most 127 characters, which leaves 97"},
        // Shortcuts that would replace each other, by the stub's naming rule.
        {"a second program named as the product", "", FilesToml({"Uninst.exe", "Main.exe", "DEMO.exe"}), "",
         "11:8: files[2].name", "gets the Start-menu shortcut \"DEMO\", as does \"Main.exe\" at {manifest}8:8: files[1].name"},
        {"two programs cut to one shortcut name", "",
         FilesToml({"Uninst.exe", "Main.exe", "An extraordinarily long program A.exe", "An extraordinarily long program B.exe"}),
         "", "14:8: files[3].name", "shortcut \"An extraordinarily long program\", as does \"An extraordinarily long program A.exe\""},
        {"two help files", "", FilesToml({"Uninst.exe", "Main.exe", "Guide.hlp", "Guide.chm"}), "", "14:8: files[3].name",
         "gets the Start-menu shortcut \"Demo Help\", as does \"Guide.hlp\""},
        {"the uninstall shortcut named as the product", "", "", "[shortcuts]\nuninstall = \"%s\"\n", "10:8: files[1].name",
         "gets the Start-menu shortcut \"Demo\", as does \"Uninst.exe\" at {manifest}8:8: files[0].name; one would "
         "replace the other: give shortcuts.uninstall another text"},
        // A one-pixel tile: millions of copies on a large screen.
        {"one-pixel tiled image", "", "", "[images]\nBLUE = \"pixel.bmp\"\n", "5:8: images.BLUE",
         "is 1 x 1 pixels: tiled leftwards and upwards over a 3840 x 2160 screen it takes more than 4096 copies"},
    };

    // One folder serves every case: data.txt is the default source, and each bitmap below is the
    // file one case names.
    ScratchDir dir;
    WriteFileBytes(dir.Path("data.txt"), Bytes{'h', 'i', '\n'});
    // A negative height makes a top-down bitmap.
    WriteFileBytes(dir.Path("topdown.bmp"), MakeBmp(4, -4, 8));
    WriteFileBytes(dir.Path("sixteen.bmp"), MakeBmp(4, 4, 16));
    WriteFileBytes(dir.Path("core.bmp"), MakeBmp(4, 4, 8, 12));
    // Compression 1 is RLE8.
    WriteFileBytes(dir.Path("rle.bmp"), MakeBmp(4, 4, 8, 40, 1));
    // A 200-byte info header, larger than the stub accepts.
    WriteFileBytes(dir.Path("header200.bmp"), MakeBmp(4, 4, 24, 200));
    WriteFileBytes(dir.Path("otherpalette.bmp"), MakeBmp(4, 4, 8, 40, 0, 3));
    // Uncompressed at 132 bytes a row, plus its table, this bitmap is larger than the room the
    // stub has for a dialog bitmap.
    WriteFileBytes(dir.Path("dialog-raw.bmp"), MakeBmp(129, 190, 8));
    // A 1 x 1 tile, which the builder counts against a 3840 x 2160 screen.
    WriteFileBytes(dir.Path("pixel.bmp"), MakeBmp(1, 1, 24));
    // 2 GiB and one byte, sparse: refused before anything is read.
    {
        // One byte written, then truncate extends the file to 2 GiB and one byte.
        std::ofstream(dir.Path("huge.bin")).put('x');
        ASSERT_EQ(truncate(dir.Path("huge.bin").c_str(), 0x80000001LL), 0);
    }
    // The folder's listing before any build, which every case must leave unchanged apart from the
    // manifest.
    const std::set<std::string> before = Listing(dir.Root());

    std::set<std::string> messages;
    for (const BadManifest& c : cases) {
        std::string toml = "[product]\n";
        if (c.product.rfind("name =", 0) != 0) toml += "name = \"Demo\"\n";
        toml += c.product + "\n" + c.extra + "\n" + (c.files.empty() ? fine : c.files);
        WriteFileBytes(dir.Path("manifest.toml"), Bytes(toml.begin(), toml.end()));
        const CommandRun run = RunMksetup("build " + dir.Path("manifest.toml") + " -o " + dir.Path("out.exe"));
        EXPECT_EQ(run.status, 1) << c.what;
        // The single error line must begin with "mksetup: <manifest>:<line>:<column>: <key>: ".
        EXPECT_EQ(run.err.rfind("mksetup: " + dir.Path("manifest.toml:") + c.at + ": ", 0), 0u) << c.what << ": " << run.err;
        std::string message = c.message;
        // "{manifest}" is 10 characters, replaced by the manifest's path and a colon.
        if (const size_t at = message.find("{manifest}"); at != std::string::npos)
            message.replace(at, 10, dir.Path("manifest.toml:"));
        EXPECT_NE(run.err.find(message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": one line, got " << run.err;
        std::set<std::string> after = Listing(dir.Root());
        // The manifest is rewritten for each case, so it alone is dropped from the comparison.
        after.erase("manifest.toml");
        EXPECT_EQ(after, before) << c.what << ": no output and no leftovers";
        // insert fails on a duplicate, so no two cases may produce the same message.
        EXPECT_TRUE(messages.insert(run.err).second) << c.what << ": the same message as another case";
    }
}

// Without window_class no running program is asked to close: a guess such
// as the product's name could close another product's windows.
TEST(MksetupBuild, NoWindowClassUnlessTheManifestNamesOne)
{
    ScratchDir dir;
    WriteFileBytes(dir.Path("data.txt"), Bytes{'h', 'i'});
    // A product named as a common program, without window_class, must still get an empty class.
    const std::string toml = "[product]\nname = \"Notepad\"\n" + FilesToml({"Uninst.exe", "Main.exe"});
    WriteFileBytes(dir.Path("manifest.toml"), Bytes(toml.begin(), toml.end()));
    ASSERT_EQ(RunMksetup("build " + dir.Path("manifest.toml") + " -o " + dir.Path("out.exe") + " -q").status, 0);
    const CommandRun config = RunMksetup("config --json " + dir.Path("out.exe"));
    ASSERT_EQ(config.status, 0) << config.err;
    EXPECT_EQ(json::parse(config.out)["app_window_class"], "");
}

TEST(MksetupBuild, AStubMustHoldExactlyOneConfigurationBlock)
{
    ScratchDir dir;
    WriteFileBytes(dir.Path("data.txt"), Bytes{'h', 'i', '\n'});
    const std::string toml = "[product]\nname = \"Demo\"\n" + FilesToml({"Uninst.exe", "Main.exe"});
    WriteFileBytes(dir.Path("manifest.toml"), Bytes(toml.begin(), toml.end()));
    // A head the builder looks for: the marker, then BodyLength 1052 (0x041C) little-endian as
    // 0x1C, 0x04, 0, 0.
    Bytes block = {'3', 'U', '3', 'G', uint8_t(CONFIG_BODY_LENGTH), uint8_t(CONFIG_BODY_LENGTH >> 8), 0, 0};
    // Padded with zeros to the full 1060-byte block.
    block.resize(CONFIG_BLOCK_SIZE, 0);
    Bytes two = block;
    two.insert(two.end(), block.begin(), block.end());
    Bytes otherLength = block;
    // The low length byte 0x1B makes BodyLength 1051, which must not count as a block.
    otherLength[4] = 0x1B;

    const struct {
        const char* what;
        Bytes stub;
        const char* message;
    } cases[] = {
        {"no block", Bytes(3000, 0), "holds 0 configuration blocks"},
        {"a block cut by the end", Bytes(block.begin(), block.end() - 1), "holds 0 configuration blocks"},
        {"a head with another length", otherLength, "holds 0 configuration blocks"},
        {"two blocks", two, "holds 2 configuration blocks"},
    };
    // Every bad stub must fail with status 1 and its own count in the message, and must leave no
    // output file.
    for (const auto& c : cases) {
        WriteFileBytes(dir.Path("stub.exe"), c.stub);
        const CommandRun run = RunMksetup("build " + dir.Path("manifest.toml") + " --stub " + dir.Path("stub.exe") +
                                          " -o " + dir.Path("out.exe"));
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(FileExists(dir.Path("out.exe"))) << c.what;
    }
}

TEST(MksetupBuild, ImagesFromTheManifestReplaceTheDefaults)
{
    ScratchDir dir;
    WriteFileBytes(dir.Path("data.txt"), Bytes{'h', 'i'});
    // A 30 x 20 24-bit LOGO is accepted and carried unchanged.
    const Bytes logo = MakeBmp(30, 20, 24);
    WriteFileBytes(dir.Path("logo.bmp"), logo);
    const std::string toml = "[product]\nname = \"Demo\"\n[images]\nLOGO = \"logo.bmp\"\n" +
                             FilesToml({"Uninst.exe", "Main.exe"});
    WriteFileBytes(dir.Path("manifest.toml"), Bytes(toml.begin(), toml.end()));
    ASSERT_EQ(RunMksetup("build " + dir.Path("manifest.toml") + " -o " + dir.Path("out.exe")).status, 0);
    // Extracts only the named entries, LOGO and File1.
    ASSERT_EQ(RunMksetup("extract " + dir.Path("out.exe") + " LOGO File1 -C " + dir.Root()).status, 0);
    EXPECT_EQ(ReadFileBytes(dir.Path("LOGO")), logo);
    EXPECT_EQ(ReadFileBytes(dir.Path("File1")), ReadFileBytes(dir.Path("data.txt")));
}

// A 129 x 190 RLE8 bitmap of horizontal stripes, as small as a dialog
// bitmap replacement must be to fit the stub's room.
Bytes StripedRle8(uint8_t seed)
{
    Bytes bits;
    for (int y = 0; y < 190; ++y) {
        // Stripes 19 rows high, whose colour index steps through 0 to 7, starting from seed.
        const uint8_t colour = uint8_t((y / 19 + seed) % 8);
        // Each row is an RLE8 run of 127 pixels and one of 2 pixels, 129 in all, then 0,0 to end
        // the line; 0,1 after the last row ends the bitmap.
        bits.insert(bits.end(), {127, colour, 2, colour, 0, 0});
    }
    bits.insert(bits.end(), {0, 1});
    Bytes bmp = MakeBmp(129, 190, 8, 40, 1);
    // Keeps the file header, the 40-byte info header and the 256-entry table, and drops the
    // uncompressed bits MakeBmp allotted.
    const size_t table = 14 + 40 + 4 * 256;
    bmp.resize(table);
    bmp.insert(bmp.end(), bits.begin(), bits.end());
    // Rewrites the file size at offset 2 and the image size at offset 34 for the RLE bits.
    for (int k = 0; k < 4; ++k) {
        bmp[2 + k] = uint8_t(bmp.size() >> (8 * k));
        bmp[34 + k] = uint8_t(bits.size() >> (8 * k));
    }
    return bmp;
}

TEST(MksetupBuild, DialogBitmapsAreReplacedInsideTheStub)
{
    ScratchDir dir;
    WriteFileBytes(dir.Path("data.txt"), Bytes{'h', 'i'});
    const Bytes panel = StripedRle8(0), palettePanel = StripedRle8(3);
    WriteFileBytes(dir.Path("panel.bmp"), panel);
    WriteFileBytes(dir.Path("panel8.bmp"), palettePanel);
    const std::string toml = "[product]\nname = \"Demo\"\n[images]\ndialog = \"panel.bmp\"\n"
                             "dialog_palette = \"panel8.bmp\"\n" + FilesToml({"Uninst.exe", "Main.exe"});
    WriteFileBytes(dir.Path("manifest.toml"), Bytes(toml.begin(), toml.end()));
    const CommandRun run = RunMksetup("build " + dir.Path("manifest.toml") + " -o " + dir.Path("out.exe"));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(RunMksetup("extract " + dir.Path("out.exe") + " MAIN -C " + dir.Root()).status, 0);
    const Bytes main = ReadFileBytes(dir.Path("MAIN"));
    const Bytes setup = ReadFileBytes(dir.Path("out.exe"));
    const PeResource version = FindPeResource(main, 16, 1);
    ASSERT_TRUE(version.found);
    // The front image and MAIN must still match outside the version resource, so the replaced
    // bitmaps are in both.
    for (size_t i = 0; i < main.size(); ++i) {
        if ((i < version.data || i >= version.data + version.size) && (i < version.sizeField || i >= version.sizeField + 4)) {
            ASSERT_EQ(main[i], setup[i]) << "the front image is MAIN but for its version resource; offset " << i;
        }
    }
    // Each bitmap resource now holds the replacement without its file header.
    for (const Bytes* bmp : {&panel, &palettePanel}) {
        // The resource holds the bitmap without its 14-byte file header, found anywhere in MAIN.
        const Bytes dib(bmp->begin() + 14, bmp->end());
        EXPECT_NE(std::search(main.begin(), main.end(), dib.begin(), dib.end()), main.end());
    }
}

}  // namespace
