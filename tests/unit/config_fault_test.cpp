// ConfigBlockFault: a block damaged in the file is told from one a builder wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "setup/config_block.h"
#include "test_support.h"

namespace {

TEST(ConfigBlockFault, TheVectorIsSoundAndDamageIsNamed)
{
    // Each case decodes the vector, alters one field and expects ConfigBlockFault to return that
    // exact fault text, or null when the block stays sound.
    struct Case {
        const char* what;
        std::function<void(ConfigRecord&)> change;
        const char* fault;  // null: sound
    };
    const std::vector<Case> cases = {
        {"as written", [](ConfigRecord&) {}, nullptr},
        {"not deciphered (no head)", [](ConfigRecord& b) { b.Marker[0] = 'x'; }, "no valid head"},
        {"zero files", [](ConfigRecord& b) { b.FileCount = 0; }, "FileCount does not match FileList"},
        {"negative files", [](ConfigRecord& b) { b.FileCount = -7; }, "FileCount does not match FileList"},
        {"more files than names", [](ConfigRecord& b) { std::memset(b.FileList, 'a', FILE_LIST_SIZE); },
         "FileCount does not match FileList"},
        {"last name fills the field", [](ConfigRecord& b) {
             // One name of FILE_LIST_SIZE - 1 letters ending on the field's last byte, with a
             // count of 1, is sound: a name may end exactly at the field's end.
             std::memset(b.FileList, 'a', FILE_LIST_SIZE);
             b.FileList[FILE_LIST_SIZE - 1] = 0;
             b.FileCount = 1;
         }, nullptr},
        {"product name unterminated", [](ConfigRecord& b) { std::memset(b.ProductName, 'p', sizeof b.ProductName); },
         "a text runs past its field"},
        {"caption format unterminated",
         [](ConfigRecord& b) { std::memset(b.ProgressCaptionFormat, '%', sizeof b.ProgressCaptionFormat); },
         "a text runs past its field"},
        {"version fills its field", [](ConfigRecord& b) { std::memcpy(b.ProductVersion, "1.2.3.4", 8); }, nullptr},
    };
    for (const Case& c : cases) {
        ConfigRecord block = VectorConfigBlock();
        ASSERT_EQ(DecodeConfigBlock(&block), 1);
        c.change(block);
        // The fault text is compared by content, so changing its wording fails these cases.
        const char* fault = ConfigBlockFault(&block);
        if (c.fault)
            EXPECT_STREQ(fault, c.fault) << c.what;
        else
            EXPECT_EQ(fault, nullptr) << c.what << ": " << fault;
    }
}

// One flipped byte anywhere before FileCount garbles the rest of the body.
TEST(ConfigBlockFault, AFlipBeforeTheCountIsCaught)
{
    // Samples every seventh byte from the body's start at offset 8 up to FileCount; the flipped
    // record still decodes, its head being intact, yet must be reported faulty.
    for (int at = 8; at < static_cast<int>(offsetof(ConfigRecord, FileCount)); at += 7) {
        ConfigRecord block = VectorConfigBlock();
        // XOR with 0x10 flips a single bit of that byte.
        reinterpret_cast<uint8_t*>(&block)[at] ^= 0x10;
        ASSERT_EQ(DecodeConfigBlock(&block), 1);
        EXPECT_NE(ConfigBlockFault(&block), nullptr) << "flip at " << at;
    }
}

}  // namespace
