/*
 * Tests DecodeConfigBlock and EncodeConfigBlock against a stored known-answer record and a JSON
 * file listing its expected fields, then probe the head checks and the FileList walk.
 * VectorConfigBlock supplies the encoded record; it must decode with a return of 1 before any
 * field is read, and encoding the decoded record must restore the stored bytes exactly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "setup/config_block.h"
#include "test_support.h"

namespace {

TEST(ConfigBlock, DecodesKnownAnswerVector)
{
    ConfigRecord block = VectorConfigBlock();
    ASSERT_EQ(DecodeConfigBlock(&block), 1);
    auto expected = nlohmann::json::parse(ReadFileBytes(VectorPath("config-block.json")));

    auto names = expected["FileList"];
    // FileListName walks the packed names by index, so each name is checked in order against the
    // JSON list.
    EXPECT_EQ(block.FileCount, static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        const char* name = FileListName(&block, static_cast<int32_t>(i));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name, names[i].get<std::string>());
    }
    // Text fields are compared as C strings, so each must end with a NUL inside its field.
    EXPECT_EQ(block.ProductName, expected["ProductName"].get<std::string>());
    EXPECT_EQ(block.ProductVersion, expected["ProductVersion"].get<std::string>());
    EXPECT_EQ(block.FolderName, expected["FolderName"].get<std::string>());
    EXPECT_EQ(block.SubFolderName, expected["SubFolderName"].get<std::string>());
    EXPECT_EQ(block.AppWindowClass, expected["AppWindowClass"].get<std::string>());
    EXPECT_EQ(block.SamplesNoun, expected["SamplesNoun"].get<std::string>());
    EXPECT_EQ(block.StartupArguments, expected["StartupArguments"].get<std::string>());
    EXPECT_EQ(block.UninstallShortcutFormat, expected["UninstallShortcutFormat"].get<std::string>());
    EXPECT_EQ(block.ProgressCaptionFormat, expected["ProgressCaptionFormat"].get<std::string>());
    EXPECT_EQ(block.BackgroundColor, expected["BackgroundColor"].get<uint32_t>());
    EXPECT_EQ(block.TotalBytes, expected["TotalBytes"].get<int32_t>());
    EXPECT_EQ(block.DesktopShortcut, expected["DesktopShortcut"].get<int32_t>());
}

TEST(ConfigBlock, EncodeRestoresTheStoredBytes)
{
    Bytes raw = ReadFileBytes(VectorPath("config-block.bin"));
    ConfigRecord block = VectorConfigBlock();
    ASSERT_EQ(DecodeConfigBlock(&block), 1);
    EncodeConfigBlock(&block);
    // The whole record is compared, head included, so decode followed by encode must leave no byte
    // different from the file.
    EXPECT_EQ(std::memcmp(&block, raw.data(), sizeof(block)), 0);
}

TEST(ConfigBlock, InvalidHeadsLeaveTheBlockUnchanged)
{
    // Each rejected head must return 0 and change no byte; an accepted length from 1 to
    // CONFIG_BODY_LENGTH must change some byte but none past the first 8 + length, so the length
    // bounds what is decoded.
    struct Case {
        const char* what;
        uint32_t marker;
        int32_t length;
        int result;
    } cases[] = {
        {"wrong marker", 0x47335534, CONFIG_BODY_LENGTH, 0},
        {"zero length", CONFIG_MARKER, 0, 0},
        {"negative length", CONFIG_MARKER, -5, 0},
        {"length past the body", CONFIG_MARKER, CONFIG_BODY_LENGTH + 1, 0},
        {"largest format length", CONFIG_MARKER, 2047, 0},
        {"one byte", CONFIG_MARKER, 1, 1},
        {"whole body", CONFIG_MARKER, CONFIG_BODY_LENGTH, 1},
    };
    for (const Case& c : cases) {
        ConfigRecord block = VectorConfigBlock();
        std::memcpy(block.Marker, &c.marker, 4);
        block.BodyLength = c.length;
        ConfigRecord before = block;
        EXPECT_EQ(DecodeConfigBlock(&block), c.result) << c.what;
        const uint8_t* a = reinterpret_cast<const uint8_t*>(&before);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&block);
        int changed = 0;
        for (size_t i = 0; i < sizeof(block); i++) changed += a[i] != b[i];
        if (c.result) {
            EXPECT_GT(changed, 0) << c.what;
            // The body starts 8 bytes in; for the one-byte case the untouched tail is compared
            // from offset 9 to the end.
            EXPECT_TRUE(std::memcmp(a + 8 + c.length, b + 8 + c.length, sizeof(block) - 8 - c.length) == 0) << c.what;
        } else {
            EXPECT_EQ(changed, 0) << c.what;
        }
    }
}

TEST(FileList, WalkStaysInsideTheField)
{
    ConfigRecord block{};
    // Names that fill the 512 bytes exactly: 31 names of 15 chars + NUL (496),
    // then one of 15 chars ending on the field's last byte.
    int at = 0;
    for (int i = 0; i < 32; i++) {
        std::memset(block.FileList + at, 'a' + (i % 26), 15);
        at += 16;
    }
    ASSERT_EQ(at, FILE_LIST_SIZE);
    // A FileCount of 1000 is far above the 32 names packed, so only the field's bounds can stop
    // the walk at index 32.
    block.FileCount = 1000;
    EXPECT_NE(FileListName(&block, 31), nullptr);
    // 31 % 26 is 5, so the last name is made of 'f'.
    EXPECT_EQ(FileListName(&block, 31)[0], 'a' + 5);
    EXPECT_EQ(FileListName(&block, 32), nullptr);
    EXPECT_EQ(FileListName(&block, -1), nullptr);

    // A last name without its NUL inside the field is not a name.
    block.FileList[FILE_LIST_SIZE - 1] = 'z';
    EXPECT_EQ(FileListName(&block, 31), nullptr);
}

}  // namespace
