/*
 * Checks the rules that decide between install and uninstall mode, recognise file entries in an
 * archive, match a registered uninstall command against the running program, and format the
 * message shown when the two differ. Each test is a table of cases run through one function, with
 * the failing case printed beside the assertion.
 */
#include "setup/mode_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/entry_names.h"
#include "uninstall/front_end_rules.h"

// With files in its own archive the program always installs, whatever its path. Without files,
// "uninst" anywhere in the path, in any case, means uninstall, so "C:\Uninstaller Test\setup.exe"
// uninstalls while "unins.exe" is not enough. With an unreadable archive only the last component
// counts, after either slash or after the drive colon, as "C:uninstall.exe" shows. An empty path
// installs in both cases.
TEST(ModeRules, ChooseMode)
{
    struct Case {
        const char* path;
        OwnArchive archive;
        ProgramMode mode;
    } cases[] = {
        // A setup is a setup wherever it lies.
        {"C:\\Downloads for uninstalling\\QuillSetup.exe", OWN_ARCHIVE_WITH_FILES, MODE_INSTALL},
        {"C:\\Temp\\Uninst.exe", OWN_ARCHIVE_WITH_FILES, MODE_INSTALL},
        {"C:\\Temp\\setup.exe", OWN_ARCHIVE_WITH_FILES, MODE_INSTALL},
        // The uninstaller keeps the name rule.
        {"C:\\Program Files\\Quill\\UNINST.EXE", OWN_ARCHIVE_WITHOUT_FILES, MODE_UNINSTALL},
        {"C:\\Uninstaller Test\\setup.exe", OWN_ARCHIVE_WITHOUT_FILES, MODE_UNINSTALL},
        {"C:\\Temp\\unins.exe", OWN_ARCHIVE_WITHOUT_FILES, MODE_INSTALL},
        // Unreadable: only the file's own name counts; anything else is a
        // damaged setup and says so.
        {"C:\\Program Files\\Quill\\Uninst.exe", OWN_ARCHIVE_UNREADABLE, MODE_UNINSTALL},
        {"C:\\Downloads for uninstalling\\QuillSetup.exe", OWN_ARCHIVE_UNREADABLE, MODE_INSTALL},
        {"C:\\uninst\\setup.exe", OWN_ARCHIVE_UNREADABLE, MODE_INSTALL},
        {"C:/uninst/setup.exe", OWN_ARCHIVE_UNREADABLE, MODE_INSTALL},
        {"C:uninstall.exe", OWN_ARCHIVE_UNREADABLE, MODE_UNINSTALL},
        {"", OWN_ARCHIVE_UNREADABLE, MODE_INSTALL},
        {"", OWN_ARCHIVE_WITHOUT_FILES, MODE_INSTALL},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseMode(c.path, c.archive), c.mode) << c.path << " " << c.archive;
}

// A file entry is "File" in any case followed by one or more digits and nothing else. Width limits
// how many bytes are read: "File1" at width 4 is seen as "File" and fails, while "File12" at width
// 5 is seen as "File1" and passes.
TEST(ModeRules, FileEntryNames)
{
    struct Case {
        const char* field;   // up to 16 bytes
        int width;
        int isFile;
    } cases[] = {
        {"File1", 16, 1},  {"FILE12", 16, 1}, {"file024", 16, 1}, {"File", 16, 0},   {"File1x", 16, 0},
        {"Files", 16, 0},  {"MAIN", 16, 0},   {"BLUE", 16, 0},    {"Fil", 16, 0},    {"File1", 4, 0},
        {"File12", 5, 1},  {"", 16, 0},       {"XFile1", 16, 0},  {"File-1", 16, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFileEntryName(c.field, c.width), c.isFile) << c.field << "/" << c.width;
}

TEST(ModeRules, UninstallStringNamesThisProgram)
{
    const char* own = "C:\\Program Files\\Quill\\Uninst.exe";
    struct Case {
        const char* command;
        int same;
    } cases[] = {
        {"\"C:\\Program Files\\Quill\\Uninst.exe\"", 1},
        {"\"c:\\program files\\QUILL\\uninst.EXE\"", 1},
        {"  \"C:\\Program Files\\Quill\\Uninst.exe\" /S", 1},
        {"\"C:/Program Files/Quill/Uninst.exe\"", 1},
        {"C:\\Program Files\\Quill\\Uninst.exe", 1},
        {"C:\\Program Files\\Quill\\Uninst.exe /S", 1},
        {"\"C:\\Program Files\\Quill\\Uninst.exe", 1},
        {"\"C:\\Program Files\\Quill\\Uninst.exe2\"", 0},
        {"\"C:\\Program Files\\Quill2\\Uninst.exe\"", 0},
        {"\"C:\\Downloads\\Uninst.exe\"", 0},
        {"\"C:\\Program Files\\Quill\\Uninst.ex\"", 0},
        {"C:\\Program Files\\Quill\\Uninst.exe.bak", 0},
        {"\"\"", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandStartsProgram(c.command, own), c.same) << c.command;
    // An empty quoted command never matches, even an empty own path.
    EXPECT_EQ(CommandStartsProgram("\"\"", ""), 0);
}

TEST(ModeRules, ForeignUninstallerText)
{
    char text[512];
    // The product name and the registered command, quotes kept, go into fixed text separated by
    // blank lines.
    FormatForeignUninstallerText(text, sizeof(text), "Quill", "\"C:\\Program Files\\Quill\\Uninst.exe\"");
    EXPECT_STREQ(text,
                 "This uninstall program is not the one registered for Quill, which is\n\n"
                 "\"C:\\Program Files\\Quill\\Uninst.exe\"\n\nNothing has been removed. Please use that one, or "
                 "Add/Remove Programs.");
}
