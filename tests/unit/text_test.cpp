/*
 * Tests the text helpers. Case-insensitive comparison folds ASCII letters only, so bytes above
 * 0x7F must match exactly. Copy, append and format write into a fixed buffer, always terminate
 * when the size is at least 1, and return 1 when the whole text fit or 0 when it was cut.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, FindSubstringNoCase)
{
    // position is 1-based, and 0 means not found. In "C:\Apps\Demo\UNINST.EXE", the 13 characters
    // before U put the match at 14. An empty pattern matches at 1, even in empty text.
    struct Case {
        const char* text;
        const char* pattern;
        int position;
    } cases[] = {
        {"C:\\Apps\\Demo\\UNINST.EXE", "uninst", 14},
        {"C:\\Temp\\setup.exe", "uninst", 0},
        {"C:\\Uninstaller Test\\setup.exe", "uninst", 4},
        {"C:\\Temp\\unins.exe", "uninst", 0},
        {"anything", "", 1},
        {"", "", 1},
        {"abc", "abcd", 0},
        {"xUnInStall", "uninst", 2},
        {"\xC4uninst", "\xE4UNINST", 0},  // only ASCII letters fold
    };
    for (const Case& c : cases) EXPECT_EQ(FindSubstringNoCase(c.text, c.pattern), c.position) << c.text;
}

TEST(Text, HasSuffixNoCase)
{
    EXPECT_TRUE(HasSuffixNoCase("Demo.EXE", ".exe"));
    EXPECT_TRUE(HasSuffixNoCase(".hlp", ".hlp"));
    EXPECT_FALSE(HasSuffixNoCase("hlp", ".hlp"));
    EXPECT_FALSE(HasSuffixNoCase("Demo.exe.txt", ".exe"));
    // Unlike an empty search pattern, an empty suffix does not count as a match.
    EXPECT_FALSE(HasSuffixNoCase("Demo.exe", ""));
}

TEST(Text, EqualNoCaseAndSameText)
{
    EXPECT_TRUE(EqualNoCase("Tidewright", "TIDEWRIGHT"));
    EXPECT_FALSE(EqualNoCase("Tidewright", "Tidewrigh"));
    EXPECT_FALSE(EqualNoCase("\xC4", "\xE4"));
    // SameText is an exact, case-sensitive comparison.
    EXPECT_TRUE(SameText("url", "url"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("url", "URL"));
    EXPECT_FALSE(SameText("url", "ur"));
    EXPECT_FALSE(SameText("ur", "url"));
}

TEST(Text, CopyAndAppendCutAndTerminate)
{
    char out[6];
    EXPECT_EQ(1, CopyText(out, sizeof(out), "ab"));
    EXPECT_STREQ("ab", out);
    EXPECT_EQ(1, AppendText(out, sizeof(out), "cd"));
    EXPECT_STREQ("abcd", out);
    // "abcd" plus "efg" in 6 bytes leaves room for one more character and the NUL, giving "abcde"
    // and 0.
    EXPECT_EQ(0, AppendText(out, sizeof(out), "efg"));
    EXPECT_STREQ("abcde", out);
    EXPECT_EQ(0, CopyText(out, sizeof(out), "abcdefgh"));
    EXPECT_STREQ("abcde", out);
    // A size of 1 holds only the terminator, so copying empty text still counts as whole.
    EXPECT_EQ(1, CopyText(out, 1, ""));
    EXPECT_STREQ("", out);

    // No room at all: nothing is written, not even the terminator.
    out[0] = 'x';
    // A size of 0 writes nothing and reports a cut.
    EXPECT_EQ(0, CopyText(out, 0, "a"));
    EXPECT_EQ(0, AppendText(out, 0, "a"));
    EXPECT_EQ('x', out[0]);
}

TEST(Text, FormatText)
{
    // Only the first %s takes the single argument. %% becomes %, while %d, a second %s and a lone
    // trailing % are copied as they stand.
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"Installing %s", "Installing Tidewright"},
        {"%s", "Tidewright"},
        {"Uninstall %s", "Uninstall Tidewright"},
        {"100%% %s", "100% Tidewright"},
        {"%%s", "%s"},                      // an escaped percent, not a conversion
        {"%d files of %s", "%d files of Tidewright"},
        {"%s and %s", "Tidewright and %s"},  // never a second argument
        {"no name", "no name"},
        {"ends in %", "ends in %"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[128];
        EXPECT_EQ(1, FormatText(out, sizeof(out), c.format, "Tidewright")) << c.format;
        EXPECT_STREQ(c.expected, out) << c.format;
    }

    // size includes the NUL. "Tidewright!" has 11 characters, so it needs 12; with 11 it is cut to
    // "Tidewright". With size 8, "Run %s" keeps 7 characters, "Run Tid".
    struct Cut {
        int size;
        const char* format;
        int whole;
        const char* expected;
    } cuts[] = {
        {8, "Run %s", 0, "Run Tid"},
        {4, "%s!", 0, "Tid"},
        {12, "%s!", 1, "Tidewright!"},
        {11, "%s!", 0, "Tidewright"},
        {1, "%s", 0, ""},
        {1, "", 1, ""},
    };
    for (const Cut& c : cuts) {
        char out[16];
        EXPECT_EQ(c.whole, FormatText(out, c.size, c.format, "Tidewright")) << c.size << " " << c.format;
        EXPECT_STREQ(c.expected, out) << c.size << " " << c.format;
    }
}

}  // namespace
