/*
 * Checks the setup wizard's and the uninstall front end's texts and folder rules by exact string
 * comparison. The finished text is built from the product name, version, a samples description,
 * the install folder and the Start-menu folder with an optional subfolder; an empty samples
 * description removes the samples sentence. The folder rules choose where the browse dialog starts
 * and make a chosen folder end in the product's folder name, refusing results that do not fit.
 */
#include "install/wizard_rules.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "uninstall/front_end_rules.h"

namespace {

TEST(WizardRules, WelcomeText)
{
    char text[1024];
    FormatWelcomeText(text, sizeof(text), "Tidewright", "1.2");
    EXPECT_STREQ("Welcome to the Tidewright setup program.\n\nThis setup will install Tidewright V1.2 on your "
                 "computer, in the following directory:",
                 text);
}

TEST(WizardRules, FinishedTextWithAndWithoutSamples)
{
    char text[512];
    FormatFinishedText(text, sizeof(text), "Tidewright", "1.2", "tide tables", "C:\\Program Files\\Tidewright",
                       "Pinemarsh", "");
    EXPECT_STREQ("Setup is complete and Tidewright V1.2 is now installed on your computer!\n\nTidewright is "
                 "accessible through the Start Menu, under Pinemarsh.\n\nSome tide tables can be found in "
                 "C:\\Program Files\\Tidewright\\Samples\n\nClick Finish.",
                 text);
    // The samples description is empty here, so the whole "Some ... can be found" sentence
    // disappears, not just its words.
    FormatFinishedText(text, sizeof(text), "Tidewright", "1.2", "", "C:\\Program Files\\Tidewright", "Pinemarsh", "");
    EXPECT_STREQ("Setup is complete and Tidewright V1.2 is now installed on your computer!\n\nTidewright is "
                 "accessible through the Start Menu, under Pinemarsh.\n\nClick Finish.",
                 text);
}

// The text names the Start-menu folder the shortcuts are really in.
TEST(WizardRules, FinishedTextNamesTheStartMenuFolder)
{
    struct Case {
        const char* folder;
        const char* subFolder;
        const char* under;
    } cases[] = {
        {"Pinemarsh", "", "under Pinemarsh."},
        {"Tidewright", "", "under Tidewright."},
        {"Soundings", "Tools", "under Soundings\\Tools."},
        {"Ebb & Flow", "Charts 2", "under Ebb & Flow\\Charts 2."},
    };
    for (const Case& c : cases) {
        char text[512];
        FormatFinishedText(text, sizeof(text), "Tidewright", "1.2", "", "C:\\T", c.folder, c.subFolder);
        EXPECT_EQ(std::string("Setup is complete and Tidewright V1.2 is now installed on your computer!\n\n"
                              "Tidewright is accessible through the Start Menu, ") +
                      c.under + "\n\nClick Finish.",
                  text)
            << c.folder << " " << c.subFolder;
    }
}

TEST(WizardRules, LongFolderCutsTheSamplesSentenceNotTheBuffer)
{
    // The 1003-character folder cannot fit in the 512-byte text; the test requires that only the
    // samples sentence is cut, so "Click Finish." still ends the text.
    std::string folder = "C:\\" + std::string(1000, 'f');
    char text[512];
    // Filling with 'x' means that if no NUL were written inside the buffer, the length check below
    // would fail.
    memset(text, 'x', sizeof(text));
    FormatFinishedText(text, sizeof(text), std::string(31, 'P').c_str(), "1234567", std::string(39, 'n').c_str(),
                       folder.c_str(), "Pinemarsh", "");
    ASSERT_LT(strlen(text), sizeof(text));
    std::string s = text;
    EXPECT_EQ("Click Finish.", s.substr(s.size() - 13));
    size_t start = s.find("Some ");
    size_t end = s.find("Click Finish.");
    ASSERT_NE(std::string::npos, start);
    // A 192-byte buffer holds 191 characters plus its NUL, which is the distance from "Some " to
    // "Click Finish.".
    EXPECT_EQ(191u, end - start) << "the samples sentence keeps its 192-character buffer";
}

TEST(WizardRules, BrowseStartsAtTheParent)
{
    // Browsing starts at the parent only when the last folder name matches the product name,
    // ignoring case; a drive root keeps its backslash, and every other input comes back unchanged.
    struct Case {
        const char* installFolder;
        const char* expected;
    } cases[] = {
        {"C:\\Program Files\\Tidewright", "C:\\Program Files"},
        {"c:\\program files\\TIDEWRIGHT", "c:\\program files"},
        {"C:\\Tidewright", "C:\\"},
        {"D:\\Apps\\Other", "D:\\Apps\\Other"},
        {"Tidewright", "Tidewright"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[256];
        BrowseStartFolder(out, sizeof(out), c.installFolder, "Tidewright");
        EXPECT_STREQ(c.expected, out) << c.installFolder;
    }
}

TEST(WizardRules, ChosenFolderAlwaysEndsInFolderName)
{
    // The product name is added unless the last folder name already matches it, ignoring case, in
    // which case it is rewritten in the given case; "Tidewright Tools" does not match, so it gets
    // a subfolder.
    struct Case {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"C:\\Program Files", "C:\\Program Files\\Tidewright"},
        {"C:\\Program Files\\Tidewright", "C:\\Program Files\\Tidewright"},
        {"C:\\Program Files\\tidewright", "C:\\Program Files\\Tidewright"},
        {"C:\\", "C:\\Tidewright"},
        {"C:\\Tidewright", "C:\\Tidewright"},
        {"\\\\server\\share", "\\\\server\\share\\Tidewright"},
        {"D:\\Tidewright Tools", "D:\\Tidewright Tools\\Tidewright"},
    };
    for (const Case& c : cases) {
        char out[1024];
        ASSERT_EQ(1, ChosenInstallFolder(out, sizeof(out), c.chosen, "Tidewright")) << c.chosen;
        EXPECT_STREQ(c.expected, out) << c.chosen;
    }
}

TEST(WizardRules, ChosenFolderThatDoesNotFitIsRefused)
{
    char out[32];
    memset(out, 'x', sizeof(out));
    // "C:\" plus 17 letters is 20 characters; adding "\Tidewright" makes 31, which fills the
    // 32-byte buffer with its NUL.
    EXPECT_EQ(1, ChosenInstallFolder(out, sizeof(out), "C:\\abcdefghijklmnopq", "Tidewright"));
    EXPECT_EQ(31u, strlen(out));
    // One more letter would need 33 bytes, so the call returns 0 and leaves out empty.
    EXPECT_EQ(0, ChosenInstallFolder(out, sizeof(out), "C:\\abcdefghijklmnopqr", "Tidewright"));
    EXPECT_STREQ("", out);
}

TEST(UninstallTexts, WelcomeAndFinished)
{
    char text[512];
    FormatUninstallWelcomeText(text, sizeof(text), "Tidewright");
    EXPECT_STREQ("Welcome to the Tidewright uninstall program.\n\nThis program will remove all of the files, "
                 "components and shortcuts that were installed on your computer by the Tidewright setup "
                 "program.\n\nIf you do not want to remove the software, then click on Cancel.",
                 text);
    FormatUninstallFinishedText(text, sizeof(text), "Tidewright", "1.2");
    EXPECT_STREQ("The uninstall program has successfully removed the Tidewright 1.2 software from your "
                 "computer.\n\nIf you would like to use this software again, you will need to run the setup "
                 "program and re-install it.\n\nPress the OK button.",
                 text);
}

}  // namespace

TEST(WizardRules, RunningCopyQuestionNamesTheProgram)
{
    char text[512];
    // The last argument picks the ending: 0 gives the setup's Cancel sentence and 1 gives the
    // removal's.
    FormatRunningCopyText(text, sizeof(text), "Tidewright", "Tide table (unsaved)", 0);
    EXPECT_STREQ(text, "Tidewright is still running (\"Tide table (unsaved)\"). Please close it, then click Retry.\n\n"
                       "Cancel stops the setup; nothing is written over the running program.");
    FormatRunningCopyText(text, sizeof(text), "Tidewright", "Tidewright", 1);
    EXPECT_STREQ(text, "Tidewright is still running (\"Tidewright\"). Please close it, then click Retry.\n\n"
                       "Cancel stops the removal; nothing is removed.");
}
