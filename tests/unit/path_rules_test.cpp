/*
 * Checks the builders and filters behind install and uninstall: plain file names, install,
 * shortcut and moved-aside paths, registry key and command strings, help side files, the
 * self-deleting batch and its interpreter command, closable window classes and OEM code page
 * conversion. Most builders take a buffer and its size and return 1 with the text, or 0 with an
 * empty string. GuardedBuffer shows any write past the size a builder was given. Many cases sit
 * exactly on a length limit, with the arithmetic worked beside them.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "install/path_rules.h"
#include "test_support.h"

namespace {

// A buffer with a guard area behind the part the function may use, so a
// write past size shows.
struct GuardedBuffer {
    // The vector holds size usable bytes followed by 64 guard bytes of '#'. The function under
    // test is told only size.
    explicit GuardedBuffer(int size) : size(size), bytes(size + 64, '#') {}
    char* data() { return bytes.data(); }
    bool GuardIntact() const
    {
        // Any byte from size onward that is no longer '#' was written past the allowed size.
        for (size_t i = size; i < bytes.size(); i++)
            if (bytes[i] != '#') return false;
        return true;
    }
    int size;
    std::vector<char> bytes;
};

// Returns "C:\" padded with 'f' to exactly length characters. Length must be at least 3, the
// length of the prefix.
std::string Folder(size_t length)
{
    std::string folder = "C:\\";
    folder.append(length - folder.size(), 'f');
    return folder;
}

}  // namespace

// Rejected names: empty; names made only of dots and spaces; names with separators, a drive colon,
// wildcards, quotes, angle brackets, a pipe or a tab; device names in any case, with or without an
// extension, including spaces before the dot. COM0, LPT10, CONSOLE and CONSOLES are accepted
// because their base is not a device name.
TEST(PathRules, PlainFileNames)
{
    struct Case {
        const char* name;
        int plain;
    } cases[] = {
        {"uninst.exe", 1},     {"Tidewright.exe", 1}, {"read me.txt", 1},  {"a..b.txt", 1},
        {"100% sure.txt", 1},  {"notes.", 1},         {"CONSOLE.txt", 1},  {"COM0", 1},
        {"LPT10.txt", 1},      {"", 0},               {".", 0},            {"..", 0},
        {"...", 0},            {" . ", 0},            {"..\\evil.exe", 0}, {"sub\\file.txt", 0},
        {"sub/file.txt", 0},   {"C:evil.exe", 0},     {"a*b", 0},          {"a?b", 0},
        {"a\"b", 0},           {"a<b", 0},            {"a>b", 0},          {"a|b", 0},
        {"tab\there", 0},      {"CON", 0},            {"con.txt", 0},      {"Nul", 0},
        {"aux.dat.txt", 0},    {"COM1", 0},           {"lpt9.log", 0},     {"NUL .txt", 0},
        {"CONOUT$", 0},        {"conout$  .txt", 0},  {"CONSOLES .txt", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    EXPECT_EQ(IsPlainFileName(nullptr), 0);
}

// Indices 0 to 9 go straight into the folder; index 10 and up go under Samples. "C:\Apps\Demo" is
// 12 characters, so "abcdefg" needs 12+1+7=20 and fits in 21, but "x" under Samples needs
// 12+9+1=22. Names that are not plain fail and leave the buffer empty.
TEST(PathRules, InstallPaths)
{
    struct Case {
        int index;
        const char* name;
        int size;
        int ok;
        const char* path;
    } cases[] = {
        {0, "uninst.exe", 256, 1, "C:\\Apps\\Demo\\uninst.exe"},
        {9, "data.bin", 256, 1, "C:\\Apps\\Demo\\data.bin"},
        {10, "one.txt", 256, 1, "C:\\Apps\\Demo\\Samples\\one.txt"},
        {11, "two.txt", 256, 1, "C:\\Apps\\Demo\\Samples\\two.txt"},
        // exactly filling the buffer: 20 characters and the NUL
        {1, "abcdefg", 21, 1, "C:\\Apps\\Demo\\abcdefg"},
        {1, "abcdefgh", 21, 0, ""},
        {10, "x", 21, 0, ""},
        {1, "..\\..\\Windows\\evil.dll", 256, 0, ""},
        {1, "..", 256, 0, ""},
        {1, "D:\\other.exe", 256, 0, ""},
        {1, "", 256, 0, ""},
    };
    for (const Case& c : cases) {
        GuardedBuffer out(c.size);
        EXPECT_EQ(BuildInstallPath(out.data(), c.size, "C:\\Apps\\Demo", c.index, c.name), c.ok) << c.name;
        EXPECT_STREQ(out.data(), c.path) << c.name;
        EXPECT_TRUE(out.GuardIntact()) << c.name;
    }

    // The Samples folder itself: 19 characters and the NUL, then one too many.
    GuardedBuffer samples(20);
    EXPECT_EQ(BuildSamplesFolder(samples.data(), 20, "C:\\Apps\\Dem"), 1);
    EXPECT_STREQ(samples.data(), "C:\\Apps\\Dem\\Samples");
    EXPECT_EQ(BuildSamplesFolder(samples.data(), 20, "C:\\Apps\\Demo"), 0);
    EXPECT_STREQ(samples.data(), "");
    EXPECT_TRUE(samples.GuardIntact());
}

TEST(PathRules, InstallFolderFitsLongestPathAndUninstallCommand)
{
    // The eleventh name is index 10, so it is the one placed under Samples. With Folder(100) it
    // needs 100+9+20=129, and the quoted uninstaller needs 2+100+1+10=113; both limits hold.
    ConfigRecord block = BlockWithFiles({"uninst.exe", "main.exe", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9",
                                         std::string(20, 's')});
    // The Samples file: folder + "\Samples\" (9) + 20 characters must stay below 256.
    EXPECT_EQ(InstallFolderFits(Folder(100).c_str(), &block), 1);
    EXPECT_EQ(InstallFolderFits(Folder(226).c_str(), &block), 0);   // still fine for the sample, not for uninst

    ConfigRecord small = BlockWithFiles({"uninst.exe", "main.exe"});
    // The quoted command: 2 quotes + folder + "\" + 10 characters must stay below 128.
    EXPECT_EQ(InstallFolderFits(Folder(114).c_str(), &small), 1);
    EXPECT_EQ(InstallFolderFits(Folder(115).c_str(), &small), 0);

    ConfigRecord samples = BlockWithFiles({"u.exe", "m.exe", "2", "3", "4", "5", "6", "7", "8", "9",
                                           std::string(100, 's')});
    EXPECT_EQ(InstallFolderFits(Folder(110).c_str(), &samples), 1);   // 110 + 9 + 100 = 219
    samples = BlockWithFiles({"u.exe", "m.exe", "2", "3", "4", "5", "6", "7", "8", "9", std::string(137, 's')});
    EXPECT_EQ(InstallFolderFits(Folder(110).c_str(), &samples), 0);   // 110 + 9 + 137 = 256

    // A name that is not plain does not make every folder too long.
    ConfigRecord odd = BlockWithFiles({"uninst.exe", "..\\x.exe"});
    // A name that is not plain is not counted, so the folder is still judged fit.
    EXPECT_EQ(InstallFolderFits("C:\\Apps\\Demo", &odd), 1);
}

TEST(PathRules, QuotedCommandsAndUninstallKey)
{
    struct Case {
        const char* folder;
        const char* name;
        int size;
        int ok;
        const char* command;
    } cases[] = {
        {"C:\\Program Files\\X", "uninst.exe", 128, 1, "\"C:\\Program Files\\X\\uninst.exe\""},
        {"C:\\A", "b.exe", 13, 1, "\"C:\\A\\b.exe\""},
        {"C:\\A", "bc.exe", 13, 0, ""},
        {"C:\\A", "..\\b.exe", 128, 0, ""},
    };
    for (const Case& c : cases) {
        GuardedBuffer out(c.size);
        EXPECT_EQ(BuildQuotedFilePath(out.data(), c.size, c.folder, c.name), c.ok) << c.name;
        EXPECT_STREQ(out.data(), c.command) << c.name;
        EXPECT_TRUE(out.GuardIntact());
    }

    char key[UNINSTALL_KEY_SIZE];
    // The product name is appended to the fixed UnInstall key. A 31-character name still fits in
    // UNINSTALL_KEY_SIZE.
    EXPECT_EQ(BuildUninstallKey(key, sizeof(key), "Tidewright"), 1);
    EXPECT_STREQ(key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Tidewright");
    EXPECT_EQ(BuildUninstallKey(key, sizeof(key), std::string(31, 'p').c_str()), 1);
    // Neither the UnInstall key itself nor another product's key.
    EXPECT_EQ(BuildUninstallKey(key, sizeof(key), ""), 0);
    EXPECT_STREQ(key, "");
    EXPECT_EQ(BuildUninstallKey(key, sizeof(key), "Other\\Product"), 0);
}

// Only %s and %% are acted on. The result is cut to 31 characters, so "Tidewright Deluxe
// Collection" (28) keeps only " He" of " Help", and a 31-character text loses the suffix entirely.
// A result that is not a plain file name, such as an empty name, "..", or one with a backslash,
// fails.
TEST(PathRules, ShortcutNamesAreCutTo31Characters)
{
    std::string longName(31, 'N');
    struct Case {
        const char* format;
        const char* text;
        int ok;
        std::string name;
    } cases[] = {
        {"%s", "Tidewright", 1, "Tidewright"},
        {"%s Help", "Tidewright", 1, "Tidewright Help"},
        {"Uninstall %s", "Tidewright", 1, "Uninstall Tidewright"},
        {"%s Help", longName.c_str(), 1, longName},
        {"%s Help", "Tidewright Deluxe Collection", 1, "Tidewright Deluxe Collection He"},
        {"100%% %s", "Demo", 1, "100% Demo"},
        {"%d %s", "Demo", 1, "%d Demo"},   // no other conversion reads an argument
        {"%s", "", 0, ""},
        {"%s", "..", 0, ""},
        {"%s", "a\\b", 0, ""},
    };
    for (const Case& c : cases) {
        GuardedBuffer out(SHORTCUT_NAME_SIZE);
        EXPECT_EQ(FormatShortcutName(out.data(), SHORTCUT_NAME_SIZE, c.format, c.text), c.ok) << c.format;
        EXPECT_EQ(out.data(), c.name) << c.format;
        EXPECT_TRUE(out.GuardIntact()) << c.format;
    }
}

// Only Programs shortcuts use the folder and an optional subfolder; Startup and Desktop put the
// name straight under the base. The two end values give the string length up to the end of each
// folder level: "C:\P\Pinemarsh" is 4+1+9=14, and "\Tools" makes 20. A level that is not used
// reports 0. An empty or non-plain folder, subfolder or name fails.
TEST(PathRules, ShortcutPaths)
{
    struct Case {
        int place;
        const char* folder;
        const char* subFolder;
        const char* name;
        int ok;
        const char* path;
        int folderEnd;
        int subFolderEnd;
    } cases[] = {
        {SHORTCUT_PROGRAMS, "Pinemarsh", "", "Tidewright", 1, "C:\\P\\Pinemarsh\\Tidewright.lnk", 14, 0},
        {SHORTCUT_PROGRAMS, "Pinemarsh", "Tools", "Tidewright", 1, "C:\\P\\Pinemarsh\\Tools\\Tidewright.lnk", 14,
         20},
        {SHORTCUT_STARTUP, "Pinemarsh", "Tools", "Tidewright", 1, "C:\\P\\Tidewright.lnk", 0, 0},
        {SHORTCUT_DESKTOP, "Pinemarsh", "", "Tidewright", 1, "C:\\P\\Tidewright.lnk", 0, 0},
        {SHORTCUT_PROGRAMS, "..", "", "Tidewright", 0, "", 0, 0},
        {SHORTCUT_PROGRAMS, "", "", "Tidewright", 0, "", 0, 0},
        {SHORTCUT_PROGRAMS, "Pinemarsh", "..\\..", "Tidewright", 0, "", 0, 0},
        {SHORTCUT_DESKTOP, "Pinemarsh", "", "..\\x", 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        char path[SHORTCUT_PATH_SIZE];
        int folderEnd = -1, subFolderEnd = -1;
        EXPECT_EQ(BuildShortcutPath(path, sizeof(path), "C:\\P", c.place, c.folder, c.subFolder, c.name, &folderEnd,
                                    &subFolderEnd),
                  c.ok)
            << c.path;
        EXPECT_STREQ(path, c.path);
        EXPECT_EQ(folderEnd, c.folderEnd) << c.path;
        EXPECT_EQ(subFolderEnd, c.subFolderEnd) << c.path;
    }

    // Longest parts: a 255-character base, two 63-character levels and a
    // 31-character name make 418 characters, which do not fit in 384.
    std::string base(255, 'b');
    std::string level(63, 'l');
    std::string name(31, 'n');
    GuardedBuffer out(SHORTCUT_PATH_SIZE);
    EXPECT_EQ(BuildShortcutPath(out.data(), SHORTCUT_PATH_SIZE, base.c_str(), SHORTCUT_PROGRAMS, level.c_str(),
                                level.c_str(), name.c_str(), nullptr, nullptr),
              0);
    EXPECT_STREQ(out.data(), "");
    EXPECT_TRUE(out.GuardIntact());
    // The Desktop place skips both levels, so 255+1+31+4=291 characters fit. Null end pointers are
    // accepted.
    EXPECT_EQ(BuildShortcutPath(out.data(), SHORTCUT_PATH_SIZE, base.c_str(), SHORTCUT_DESKTOP, level.c_str(),
                                level.c_str(), name.c_str(), nullptr, nullptr),
              1);
    EXPECT_EQ(strlen(out.data()), 255u + 1 + 31 + 4);
    // An empty base fails even for the shortest name.
    EXPECT_EQ(BuildShortcutPath(out.data(), SHORTCUT_PATH_SIZE, "", SHORTCUT_DESKTOP, "", "", "x", nullptr, nullptr),
              0);
}

// Index 0 gets one Programs shortcut named from the format, with icon 1. Index 1 gets Programs,
// then Desktop (place 2), then Startup (place 1), as requested. Other .exe files get Programs and
// Desktop under their own name without the extension, cut to 31 characters, but never Startup.
// Help files get "<product> Help" in Programs only. A non-executable at index 1 gets only a
// Startup shortcut. A name that is empty before the extension, or that has no extension, gets
// nothing.
TEST(PathRules, ShortcutPlanPerFile)
{
    struct Case {
        int index;
        const char* name;
        int desktop, startup;
        std::string plan;   // "name@place#icon" for each shortcut, in order
    } cases[] = {
        {0, "Uninst.exe", 1, 1, "Uninstall Tidewright@0#1"},
        {1, "Main.exe", 0, 0, "Tidewright@0#0"},
        {1, "Main.exe", 1, 0, "Tidewright@0#0 Tidewright@2#0"},
        {1, "Main.exe", 1, 1, "Tidewright@0#0 Tidewright@2#0 Tidewright@1#0"},
        // Further programs are named after their own file, so that none
        // replaces the main program's shortcuts.
        {4, "Tool.EXE", 1, 1, "Tool@0#0 Tool@2#0"},
        {2, "Tide.Chart.exe", 0, 0, "Tide.Chart@0#0"},
        {12, "An extraordinarily long program name.exe", 0, 0, "An extraordinarily long program@0#0"},
        {3, ".exe", 1, 0, ""},
        {2, "Manual.hlp", 1, 1, "Tidewright Help@0#0"},
        {11, "Guide.CHM", 0, 0, "Tidewright Help@0#0"},
        {1, "Tidewright.dat", 1, 1, "Tidewright@1#0"},
        {3, "Readme.txt", 1, 1, ""},
        {5, "exe", 1, 0, ""},
    };
    for (const Case& c : cases) {
        ShortcutPlan plan[MAX_FILE_SHORTCUTS];
        int count = PlanFileShortcuts(plan, c.index, c.name, "Tidewright", "Uninstall %s", c.desktop, c.startup);
        std::string got;
        for (int k = 0; k < count; k++)
            got += (k ? " " : "") + std::string(plan[k].name) + "@" + std::to_string(plan[k].place) + "#" +
                   std::to_string(plan[k].iconIndex);
        EXPECT_EQ(got, c.plan) << c.index << " " << c.name;
    }
}

// A product's shortcuts never share a name and a place, whatever its list.
TEST(PathRules, ShortcutsOfTwoProgramsDoNotCollide)
{
    const char* names[] = {"Uninst.exe", "Tidewright.exe", "Tidewright.hlp", "Tidechart.exe", "Readme.txt"};
    std::set<std::string> seen;
    for (int i = 0; i < 5; i++) {
        ShortcutPlan plan[MAX_FILE_SHORTCUTS];
        int count = PlanFileShortcuts(plan, i, names[i], "Tidewright", "Uninstall %s", 1, 1);
        for (int k = 0; k < count; k++)
            EXPECT_TRUE(seen.insert(std::string(plan[k].name) + "@" + std::to_string(plan[k].place)).second)
                << names[i] << " takes " << plan[k].name;
    }
    // 1 for the uninstaller, 3 for the main program, 1 for help and 2 for the second program make
    // 7. The readme adds none.
    EXPECT_EQ(seen.size(), 7u);
}

// Every install path has its moved-aside name, and the name is the file's
// own with the suffix the removal recognises.
TEST(PathRules, MovedAsidePaths)
{
    char out[MOVED_ASIDE_PATH_SIZE];
    ASSERT_EQ(BuildMovedAsidePath(out, sizeof(out), "C:\\P\\Tide\\Readme.txt"), 1);
    // The moved-aside name is the path with MOVED_ASIDE_SUFFIX appended.
    EXPECT_STREQ(out, "C:\\P\\Tide\\Readme.txt.~pm");
    // "C:\" plus FILE_PATH_SIZE-4 characters is FILE_PATH_SIZE-1 characters, the longest path a
    // FILE_PATH_SIZE buffer holds.
    std::string longest = "C:\\" + std::string(FILE_PATH_SIZE - 4, 'f');
    ASSERT_EQ(longest.size(), (size_t)FILE_PATH_SIZE - 1);
    char path[FILE_PATH_SIZE];
    ASSERT_EQ(BuildInstallPath(path, sizeof(path), "C:", 0, longest.c_str() + 3), 1);
    // MOVED_ASIDE_PATH_SIZE holds that longest path plus the suffix exactly; one byte less fails
    // and empties the buffer.
    EXPECT_EQ(BuildMovedAsidePath(out, sizeof(out), path), 1);
    EXPECT_EQ(std::string(out), longest + MOVED_ASIDE_SUFFIX);
    EXPECT_EQ(BuildMovedAsidePath(out, sizeof(out) - 1, path), 0);
    EXPECT_STREQ(out, "");
}

// Running copies are asked to close only through a class that is the
// product's own: never the setup's windows, never a system class.
TEST(PathRules, ClosableWindowClasses)
{
    struct Case {
        const char* name;
        int closable;
    } cases[] = {
        {"TidewrightMainWindow", 1}, {"Notepad", 1},         {"", 0},
        {"#32770", 0},               {"#32768", 0},          {"#anything", 0},
        {"PinemarshSetupClass", 0},  {"pinemarshsetupclass", 0}, {"UnInstallProg", 0},
        {"UNINSTALLPROG", 0},        {"UnInstallProg2", 1},  {"Pinemarsh", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(IsClosableWindowClass(c.name), c.closable) << c.name;
}

// The batch file's paths in the OEM code page: Windows-1252 to 437 for the
// letters of a French and a German folder name; the euro sign has no 437
// counterpart, so such a text is left for the short paths.
TEST(PathRules, BatchTextInTheOemCodePage)
{
    // The map is indexed by the byte minus 0x80, and 0 means the byte has no counterpart.
    // Conversion is all or nothing: in the euro case the é before it is left unconverted too, and
    // 0 is returned. Bytes below 0x80 stay as they are, and empty text succeeds.
    unsigned char map[128] = {};
    map[0xC9 - 0x80] = 0x90;   // É
    map[0xE9 - 0x80] = 0x82;   // é
    map[0xFC - 0x80] = 0x81;   // ü
    map[0xF6 - 0x80] = 0x94;   // ö
    struct Case {
        std::string ansi;
        int converted;
        std::string oem;
    } cases[] = {
        {"del \"C:\\Logiciels \xC9t\xE9\\B\xFCr\xF6 Apps\\Uninst.exe\"", 1,
         "del \"C:\\Logiciels \x90t\x82\\B\x81r\x94 Apps\\Uninst.exe\""},
        {"rmdir \"C:\\Plain\\Folder\"", 1, "rmdir \"C:\\Plain\\Folder\""},
        {"del \"C:\\Caf\xE9 \x80\\Uninst.exe\"", 0, "del \"C:\\Caf\xE9 \x80\\Uninst.exe\""},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> text(c.ansi.begin(), c.ansi.end());
        text.push_back(0);
        EXPECT_EQ(ConvertHighBytes(text.data(), map), c.converted) << c.ansi;
        EXPECT_EQ(std::string(text.data()), c.oem) << c.ansi;
    }
}

// A .hlp file gives .gid then .fts, and a .chm file gives .gid then .hlp. The extension is matched
// in any case, while the base keeps its own case and gets the new extension in lower case. Index
// 2, and any path without one of those extensions, returns 0 with an empty buffer.
TEST(PathRules, HelpSideFiles)
{
    struct Case {
        const char* path;
        const char* first;
        const char* second;
    } cases[] = {
        {"C:\\D\\Manual.hlp", "C:\\D\\Manual.gid", "C:\\D\\Manual.fts"},
        {"C:\\D\\Guide.chm", "C:\\D\\Guide.gid", "C:\\D\\Guide.hlp"},
        {"C:\\D\\GUIDE.CHM", "C:\\D\\GUIDE.gid", "C:\\D\\GUIDE.hlp"},
        {"C:\\D\\Main.exe", "", ""},
        {"C:\\D\\hlp", "", ""},
    };
    for (const Case& c : cases) {
        char out[FILE_PATH_SIZE];
        EXPECT_EQ(BuildHelpSideFile(out, sizeof(out), c.path, 0), c.first[0] != 0) << c.path;
        EXPECT_STREQ(out, c.first);
        EXPECT_EQ(BuildHelpSideFile(out, sizeof(out), c.path, 1), c.second[0] != 0) << c.path;
        EXPECT_STREQ(out, c.second);
        EXPECT_EQ(BuildHelpSideFile(out, sizeof(out), c.path, 2), 0);
    }
    char tiny[9];   // "C:\\x.gid" and its NUL
    EXPECT_EQ(BuildHelpSideFile(tiny, sizeof(tiny), "C:\\x.hlp", 0), 1);
    EXPECT_STREQ(tiny, "C:\\x.gid");
    // "C:\xy.gid" is 9 characters and needs 10 bytes.
    EXPECT_EQ(BuildHelpSideFile(tiny, sizeof(tiny), "C:\\xy.hlp", 0), 0);
}

// Only % is doubled in the paths; & ( ) ^ and ! are left alone inside the quotes. Appending 0 to
// %DelUSTry% gives "0" while the counter is unset and multiplies it by ten afterwards, so the file
// is checked and waited on up to 60 times. Then the directory is removed and the batch deletes
// itself from the drive root.
TEST(PathRules, DeletionBatchQuotesAndEscapesPaths)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* literalPath;
        const char* literalDirectory;
    } cases[] = {
        {"C:\\Program Files\\Demo Tools\\uninst.exe", "C:\\Program Files\\Demo Tools",
         "C:\\Program Files\\Demo Tools\\uninst.exe", "C:\\Program Files\\Demo Tools"},
        {"C:\\100% Tools\\%PATH%\\uninst.exe", "C:\\100% Tools\\%PATH%", "C:\\100%% Tools\\%%PATH%%\\uninst.exe",
         "C:\\100%% Tools\\%%PATH%%"},
        {"C:\\A & B (x)^!\\uninst.exe", "C:\\A & B (x)^!", "C:\\A & B (x)^!\\uninst.exe", "C:\\A & B (x)^!"},
    };
    for (const Case& c : cases) {
        char text[2048];
        ASSERT_EQ(BuildDeletionBatch(text, sizeof(text), c.path, c.directory), 1);
        std::string p = c.literalPath;
        std::string expected = ":Repeat\r\n"
                               "del \"" + p + "\"\r\n"
                               "if exist \"" + p + "\" (set /a DelUSTry+=1 >nul & if %DelUSTry%0 lss 600 "
                               "(ping -n 2 127.0.0.1 >nul & goto Repeat))\r\n"
                               "rmdir \"" + std::string(c.literalDirectory) + "\"\r\n"
                               "del \"\\DelUS.bat\"\r\n";
        EXPECT_EQ(std::string(text), expected);
    }

    // Never past the buffer: the longest paths with every character a "%".
    std::string path(259, '%');
    std::string directory(248, '%');
    GuardedBuffer small(1000);
    EXPECT_EQ(BuildDeletionBatch(small.data(), small.size, path.c_str(), directory.c_str()), 0);
    EXPECT_STREQ(small.data(), "");
    EXPECT_TRUE(small.GuardIntact());
    GuardedBuffer enough(2048);
    EXPECT_EQ(BuildDeletionBatch(enough.data(), enough.size, path.c_str(), directory.c_str()), 1);
    EXPECT_TRUE(enough.GuardIntact());
}

TEST(PathRules, InterpreterCommandFallsBackWhenComspecIsTooLong)
{
    char command[256];
    EXPECT_EQ(BuildInterpreterCommand(command, sizeof(command), "C:\\WINDOWS\\COMMAND.COM"), 1);
    // " /C \DelUS.bat" is the 14 characters appended to the interpreter path.
    EXPECT_STREQ(command, "C:\\WINDOWS\\COMMAND.COM /C \\DelUS.bat");
    // 241 characters and the 14 appended fill 255; one more does not fit.
    EXPECT_EQ(BuildInterpreterCommand(command, sizeof(command), std::string(241, 'c').c_str()), 1);
    EXPECT_EQ(strlen(command), 255u);
    EXPECT_EQ(BuildInterpreterCommand(command, sizeof(command), std::string(242, 'c').c_str()), 0);
    EXPECT_STREQ(command, "");
    // An empty interpreter path is refused.
    EXPECT_EQ(BuildInterpreterCommand(command, sizeof(command), ""), 0);
}

TEST(PathRules, AddRemoveProgramsValues)
{
    const struct {
        const char* folder;
        int size;
        int ok;
        const char* command;
    } quiet[] = {
        {"C:\\Program Files\\X", 128 + 3, 1, "\"C:\\Program Files\\X\\uninst.exe\" /S"},
        {"C:\\A", 21, 1, "\"C:\\A\\uninst.exe\" /S"},
        {"C:\\A", 20, 0, ""},
    };
    for (const auto& c : quiet) {
        GuardedBuffer out(c.size);
        EXPECT_EQ(BuildQuietUninstallCommand(out.data(), c.size, c.folder, "uninst.exe"), c.ok) << c.size;
        EXPECT_STREQ(out.data(), c.command);
        EXPECT_TRUE(out.GuardIntact());
    }
    char command[UNINSTALL_COMMAND_SIZE + 3];
    // A name that is not plain is refused, even with room to spare.
    EXPECT_EQ(BuildQuietUninstallCommand(command, sizeof(command), "C:\\A", "..\\u.exe"), 0);

    // Twelve names: indices 0 to 10, then Quill.ico at index 11, which is placed under Samples.
    std::vector<std::string> names = {"Uninst.exe", "Quill.exe", "Readme.txt"};
    for (int i = 3; i < 11; i++) names.push_back("f" + std::to_string(i) + ".txt");
    names.push_back("Quill.ico");
    const ConfigRecord block = BlockWithFiles(names);
    const struct {
        const char* icon;
        int ok;
        const char* path;
    } icons[] = {
        {"", 1, "C:\\Q\\Quill.exe"},
        {"readme.TXT", 1, "C:\\Q\\Readme.txt"},
        {"Quill.ico", 1, "C:\\Q\\Samples\\Quill.ico"},
        {"Uninst.exe", 1, "C:\\Q\\Uninst.exe"},
        {"Other.exe", 0, ""},
    };
    for (const auto& c : icons) {
        char path[FILE_PATH_SIZE];
        EXPECT_EQ(BuildDisplayIconPath(path, sizeof(path), "C:\\Q", &block, c.icon), c.ok) << c.icon;
        EXPECT_STREQ(path, c.path);
    }
    const ConfigRecord lone = BlockWithFiles({"Uninst.exe"});
    char path[FILE_PATH_SIZE];
    // With only the uninstaller listed there is no index 1 to fall back on.
    EXPECT_EQ(BuildDisplayIconPath(path, sizeof(path), "C:\\Q", &lone, ""), 0) << "no main program";
}

TEST(PathRules, ShellFolderValuesOfTheUserAndOfTheMachine)
{
    // The second argument selects the per-user value names or the all-users "Common" ones; note
    // the capital U in "Common StartUp".
    EXPECT_STREQ(ShellFolderValueName(SHORTCUT_PROGRAMS, 0), "Programs");
    EXPECT_STREQ(ShellFolderValueName(SHORTCUT_STARTUP, 0), "Startup");
    EXPECT_STREQ(ShellFolderValueName(SHORTCUT_DESKTOP, 0), "Desktop");
    EXPECT_STREQ(ShellFolderValueName(SHORTCUT_PROGRAMS, 1), "Common Programs");
    EXPECT_STREQ(ShellFolderValueName(SHORTCUT_STARTUP, 1), "Common StartUp");
    EXPECT_STREQ(ShellFolderValueName(SHORTCUT_DESKTOP, 1), "Common Desktop");
}
