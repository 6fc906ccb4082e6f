/*
 * Tests writing and reading a settings record. A record is a head followed by a body of
 * NUL-terminated key/value pairs. Record builds raw records by hand so the reader can be fed
 * well-formed and malformed input. Pair builds one key/value pair. The writer tests round-trip
 * through ReadSettingsRecord. The table test checks that every rejected record leaves the struct
 * in its defaults.
 */
#include "setup/settings_entry.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Record(const std::string& body, uint8_t version = 1)
{
    // The head is the four marker bytes, the version, a reserved zero byte, then the body length
    // low byte first; for example, a 20-byte body gives 20, 0.
    std::vector<uint8_t> data = {'P', 'M', 'S', 'T', version, 0, uint8_t(body.size() & 0xFF),
                                 uint8_t(body.size() >> 8)};
    data.insert(data.end(), body.begin(), body.end());
    return data;
}

std::string Pair(const std::string& key, const std::string& value)
{
    // Both key and value carry their own NUL, so an empty value ends in two NULs.
    return key + '\0' + value + '\0';
}

TEST(SettingsEntry, WrittenRecordReadsBack)
{
    SettingsRecord in;
    ClearSettings(&in);
    strcpy(in.Publisher, "Quillmark Software Ltd");
    strcpy(in.Url, "https://quillmark.example/");
    strcpy(in.DisplayIcon, "Quill.exe");
    strcpy(in.Copyright, "(c) 2026 Quillmark");
    in.AllUsersShortcuts = 1;
    // KeepExisting is a bit set; the writer spells it as comma-separated bit indexes, checked
    // below as "3,12,31", with bit 31 covering the top bit.
    in.KeepExisting = 1u << 3 | 1u << 12 | 1u << 31;
    uint8_t data[SETTINGS_MAX_SIZE];
    const int32_t size = WriteSettingsRecord(&in, data, sizeof(data));
    ASSERT_GT(size, SETTINGS_HEAD_SIZE);
    SettingsRecord out;
    ASSERT_EQ(1, ReadSettingsRecord(data, size, &out));
    // Whole structs are compared, so every byte read back must equal what was written, not just
    // the strings.
    EXPECT_EQ(0, memcmp(&in, &out, sizeof(in)));
    EXPECT_NE(std::string::npos, std::string((const char*)data, size).find(Pair("keep_existing", "3,12,31")));
}

TEST(SettingsEntry, ClearedSettingsWriteAnEmptyBody)
{
    SettingsRecord in;
    ClearSettings(&in);
    uint8_t data[SETTINGS_MAX_SIZE];
    // Cleared settings produce no pairs, only the head, and that head-only record still reads
    // successfully.
    ASSERT_EQ(SETTINGS_HEAD_SIZE, WriteSettingsRecord(&in, data, sizeof(data)));
    SettingsRecord out;
    EXPECT_EQ(1, ReadSettingsRecord(data, SETTINGS_HEAD_SIZE, &out));
}

TEST(SettingsEntry, WriterRefusesWhatDoesNotFit)
{
    SettingsRecord in;
    ClearSettings(&in);
    // Url stays NUL-terminated here but is too long for a 100-byte buffer, so the writer returns
    // 0.
    memset(in.Url, 'u', sizeof(in.Url) - 1);
    uint8_t data[SETTINGS_MAX_SIZE];
    EXPECT_EQ(0, WriteSettingsRecord(&in, data, 100));
    // With no terminator in the field, the writer refuses even the largest buffer.
    memset(in.Url, 'u', sizeof(in.Url));  // no NUL inside the field
    EXPECT_EQ(0, WriteSettingsRecord(&in, data, sizeof(data)));
}

// Every record a reader must turn down leaves the settings as a setup
// without the entry has them; unknown keys are skipped.
TEST(SettingsEntry, Reading)
{
    const std::string publisher = Pair("publisher", "Quillmark");
    // ok is the expected return value. publisher, allUsers and keep are the expected fields
    // afterwards. A null publisher skips the string check. Failing cases expect the empty
    // defaults: an empty publisher and zero flags. A 127-character publisher fits with its NUL,
    // but 128 does not. When a key repeats, the last value wins.
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        int ok;
        const char* publisher;
        int allUsers;
        uint32_t keep;
    } cases[] = {
        {"one key", Record(publisher), 1, "Quillmark", 0, 0},
        {"unknown keys skipped", Record(Pair("colour", "blue") + publisher + Pair("x", "")), 1, "Quillmark", 0, 0},
        {"all users", Record(Pair("shortcut_scope", "all-users")), 1, "", 1, 0},
        {"an unknown scope is the current user", Record(Pair("shortcut_scope", "everyone")), 1, "", 0, 0},
        {"keep", Record(Pair("keep_existing", "0,9,31")), 1, "", 0, 1u | 1u << 9 | 1u << 31},
        {"bytes after the body ignored", [&] { auto d = Record(publisher); d.push_back('z'); return d; }(), 1,
         "Quillmark", 0, 0},
        {"another version", Record(publisher, 2), 0, "", 0, 0},
        {"no marker", [&] { auto d = Record(publisher); d[0] = 'X'; return d; }(), 0, "", 0, 0},
        {"reserved byte set", [&] { auto d = Record(publisher); d[5] = 1; return d; }(), 0, "", 0, 0},
        {"head only, cut", {'P', 'M', 'S', 'T', 1, 0, 0}, 0, "", 0, 0},
        {"body longer than the data", [&] { auto d = Record(publisher); d.pop_back(); return d; }(), 0, "", 0, 0},
        {"body over the limit", Record(Pair("x", std::string(SETTINGS_MAX_BODY, 'x'))), 0, "", 0, 0},
        {"value without its NUL", Record(publisher.substr(0, publisher.size() - 1)), 0, "", 0, 0},
        {"key without a value", Record(publisher + "url"), 0, "", 0, 0},
        {"key at the very end", Record(publisher + std::string("url") + '\0'), 0, "", 0, 0},
        {"empty key", Record(publisher + '\0' + "x" + '\0'), 0, "", 0, 0},
        {"publisher too long", Record(Pair("publisher", std::string(128, 'p'))), 0, "", 0, 0},
        {"publisher that fits", Record(Pair("publisher", std::string(127, 'p'))), 1, nullptr, 0, 0},
        {"the last of a repeated key", Record(Pair("publisher", "Quillmark Ltd") + Pair("publisher", "Quill")), 1,
         "Quill", 0, 0},
        {"keep index too large", Record(Pair("keep_existing", "32")), 0, "", 0, 0},
        {"keep with three digits", Record(Pair("keep_existing", "003")), 0, "", 0, 0},
        {"keep empty", Record(Pair("keep_existing", "")), 0, "", 0, 0},
        {"keep trailing comma", Record(Pair("keep_existing", "1,")), 0, "", 0, 0},
        {"keep not a number", Record(Pair("keep_existing", "1,a")), 0, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRecord settings;
        // Filling the struct with 0x55 first shows that the reader sets every checked field, even
        // when it fails.
        memset(&settings, 0x55, sizeof(settings));
        EXPECT_EQ(c.ok, ReadSettingsRecord(c.data.data(), int32_t(c.data.size()), &settings));
        if (c.publisher) {
            EXPECT_STREQ(c.publisher, settings.Publisher);
        }
        EXPECT_EQ(c.allUsers, settings.AllUsersShortcuts);
        EXPECT_EQ(c.keep, settings.KeepExisting);
        // Both strings must hold a terminator within their arrays, whatever the input.
        EXPECT_TRUE(memchr(settings.Publisher, 0, sizeof(settings.Publisher)));
        EXPECT_TRUE(memchr(settings.Url, 0, sizeof(settings.Url)));
    }
}

}  // namespace
