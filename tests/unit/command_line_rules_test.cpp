/*
 * Table-driven tests fix the command-line rules: ParseCommandLine splits a raw line into a silent
 * flag, a folder-given flag and the folder text; IsAbsoluteFolder judges a folder path; and
 * GivenInstallFolder checks a given folder and trims its trailing separators into a caller's
 * buffer. Each case names its input and every expected output, and the input is traced so a
 * failure points at its case.
 */
#include "setup/command_line_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// folder is compared even when folderGiven is 0, so a parse without /D= must leave the folder
// empty; line may be null.
struct CommandLineCase {
    const char* line;
    int silent;
    int folderGiven;
    const char* folder;
};

TEST(CommandLineRules, Switches)
{
    const CommandLineCase cases[] = {
        // The program's own name is never an argument, quoted or not.
        {"setup.exe", 0, 0, ""},
        {"\"C:\\Downloads\\Setup.exe\"", 0, 0, ""},
        {"\"C:\\My /S Folder\\Setup.exe\"", 0, 0, ""},
        {"/S", 0, 0, ""},
        {"", 0, 0, ""},
        {nullptr, 0, 0, ""},
        {"setup.exe /S", 1, 0, ""},
        {"\"C:\\Downloads\\Setup.exe\" /S", 1, 0, ""},
        {"\"C:\\Downloads\\Setup.exe\"/S", 1, 0, ""},
        {"setup.exe   /S   ", 1, 0, ""},
        {"setup.exe\t/S", 1, 0, ""},
        // Case of the switch letters does not matter; a quoted switch counts.
        {"setup.exe /s", 1, 0, ""},
        {"setup.exe \"/S\"", 1, 0, ""},
        // Look-alikes and unknown switches are ignored.
        {"setup.exe /SILENT", 0, 0, ""},
        {"setup.exe /S2", 0, 0, ""},
        {"setup.exe -S", 0, 0, ""},
        {"setup.exe S", 0, 0, ""},
        {"setup.exe /NCRC /Q /x=1 /S", 1, 0, ""},
        {"setup.exe \"an argument with /S inside\"", 0, 0, ""},
        {"setup.exe \"unclosed /S", 0, 0, ""},
        // /D= takes the rest of the line, spaces and all, as given.
        {"setup.exe /S /D=C:\\Apps\\Tide Tools", 1, 1, "C:\\Apps\\Tide Tools"},
        {"setup.exe /D=C:\\Program Files\\Tidewright /S", 0, 1, "C:\\Program Files\\Tidewright /S"},
        {"setup.exe /S /d=D:\\x  ", 1, 1, "D:\\x"},
        {"setup.exe /S /D=", 1, 1, ""},
        {"setup.exe /S /D=relative\\folder", 1, 1, "relative\\folder"},
        {"setup.exe /S /D=\"C:\\Quoted\"", 1, 1, "\"C:\\Quoted\""},
        // A quoted /D= is not the switch.
        {"setup.exe /S \"/D=C:\\Apps\"", 1, 0, ""},
        {"setup.exe /DIR=C:\\Apps", 0, 0, ""},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(null)");
        CommandLineOptions options;
        // Outputs start as 7 and 'x' so each case proves the parse writes all three, zeros and an
        // empty folder included.
        options.Silent = 7;
        options.FolderGiven = 7;
        options.Folder[0] = 'x';
        ParseCommandLine(c.line, &options);
        EXPECT_EQ(c.silent, options.Silent);
        EXPECT_EQ(c.folderGiven, options.FolderGiven);
        EXPECT_STREQ(c.folder, options.Folder);
    }
}

TEST(CommandLineRules, FolderTooLongForItsBufferIsGivenButEmpty)
{
    CommandLineOptions options;
    // The 3-character drive prefix plus COMMAND_FOLDER_SIZE - 4 letters makes SIZE - 1 characters,
    // filling the buffer with its NUL; the extra 'g' below no longer fits.
    const std::string fits = "C:\\" + std::string(COMMAND_FOLDER_SIZE - 4, 'f');
    ParseCommandLine(("setup.exe /S /D=" + fits).c_str(), &options);
    EXPECT_EQ(fits, options.Folder);
    // The same options are reused, so the empty result shows an overlong folder clears the buffer
    // instead of keeping the earlier value.
    ParseCommandLine(("setup.exe /S /D=" + fits + "g").c_str(), &options);
    EXPECT_EQ(1, options.FolderGiven);
    EXPECT_STREQ("", options.Folder);
}

TEST(CommandLineRules, AbsoluteFolders)
{
    // Per the cases, the drive must be a letter followed by a separator after its colon, a UNC
    // path needs both server and share, and a . or .. component makes any path not absolute,
    // though a name merely starting with dots is fine.
    const struct {
        const char* folder;
        int absolute;
    } cases[] = {
        {"C:\\Program Files\\Tidewright", 1},
        {"c:/Apps", 1},
        {"D:\\", 1},
        {"\\\\server\\share\\Apps", 1},
        {"\\\\server\\share", 1},
        {"\\\\server", 0},
        {"\\\\", 0},
        {"C:Apps", 0},
        {"\\Apps", 0},
        {"Apps\\Tide", 0},
        {"", 0},
        {"C:\\Apps\\..\\Windows", 0},
        {"C:\\Apps\\.\\Tide", 0},
        {"C:\\Apps\\..", 0},
        {"C:\\Apps\\...x", 1},
        {"1:\\Apps", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.absolute, IsAbsoluteFolder(c.folder)) << c.folder;
}

}  // namespace

namespace {

TEST(CommandLineRules, GivenInstallFolder)
{
    // On success trailing separators are trimmed, except the one after a drive root; on refusal
    // the buffer is left empty.
    const struct {
        const char* given;
        int ok;
        const char* folder;
    } cases[] = {
        {"C:\\Apps\\Tide Tools", 1, "C:\\Apps\\Tide Tools"},
        {"C:\\Apps\\Tide Tools\\", 1, "C:\\Apps\\Tide Tools"},
        {"C:\\Apps\\\\", 1, "C:\\Apps"},
        {"D:\\", 1, "D:\\"},
        {"\\\\server\\share\\Apps\\", 1, "\\\\server\\share\\Apps"},
        {"Apps", 0, ""},
        {"C:Apps", 0, ""},
        {"", 0, ""},
        {"C:\\Apps\\..\\Windows", 0, ""},
    };
    for (const auto& c : cases) {
        char folder[COMMAND_FOLDER_SIZE];
        EXPECT_EQ(GivenInstallFolder(folder, sizeof(folder), c.given), c.ok) << c.given;
        EXPECT_STREQ(folder, c.folder) << c.given;
    }
    // C:\Apps\Tide is 12 characters, too long for 8 bytes, so the call fails and leaves an empty
    // string rather than a cut path.
    char small[8];
    EXPECT_EQ(GivenInstallFolder(small, sizeof(small), "C:\\Apps\\Tide"), 0);
    EXPECT_STREQ(small, "");
}

}  // namespace
