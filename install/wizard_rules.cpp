/*
 * Builds the wizard's texts by copying and appending pieces into out. It also works out the folder
 * the browser opens at and the install folder that a browsed choice gives. BrowseStartFolder and
 * ChosenInstallFolder both treat folderName as the last path component, compared without case.
 * Taking the parent and then appending folderName again therefore gives back the same folder.
 */
#include "install/wizard_rules.h"

#include <string.h>

#include "setup/config_block.h"
#include "text/text.h"

namespace {

// The last backslash of text, or null.
const char* LastBackslash(const char* text)
{
    // Only backslashes count; a forward slash is not a separator here.
    const char* last = 0;
    for (; *text; text++)
        if (*text == '\\') last = text;
    return last;
}

}  // namespace

void FormatWelcomeText(char* out, int size, const char* product, const char* version)
{
    CopyText(out, size, "Welcome to the ");
    AppendText(out, size, product);
    AppendText(out, size, " setup program.\n\nThis setup will install ");
    AppendText(out, size, product);
    AppendText(out, size, " V");
    AppendText(out, size, version);
    AppendText(out, size, " on your computer, in the following directory:");
}

void FormatFinishedText(char* out, int size, const char* product, const char* version, const char* samplesNoun,
                        const char* installFolder, const char* menuFolder, const char* menuSubFolder)
{
    // The samples sentence is built first in its own buffer and appended after the Start-menu
    // sentence.
    char samples[192] = "";
    if (samplesNoun[0]) {
        AppendText(samples, sizeof(samples), "Some ");
        AppendText(samples, sizeof(samples), samplesNoun);
        AppendText(samples, sizeof(samples), " can be found in ");
        AppendText(samples, sizeof(samples), installFolder);
        AppendText(samples, sizeof(samples), "\\Samples\n\n");
    }
    CopyText(out, size, "Setup is complete and ");
    AppendText(out, size, product);
    AppendText(out, size, " V");
    AppendText(out, size, version);
    AppendText(out, size, " is now installed on your computer!\n\n");
    AppendText(out, size, product);
    AppendText(out, size, " is accessible through the Start Menu, under ");
    AppendText(out, size, menuFolder);
    // With menuFolder "App" and menuSubFolder "Tools" the text reads "under App\Tools."; an empty
    // sub-folder leaves just "App".
    if (menuSubFolder[0]) {
        AppendText(out, size, "\\");
        AppendText(out, size, menuSubFolder);
    }
    AppendText(out, size, ".\n\n");
    AppendText(out, size, samples);
    AppendText(out, size, "Click Finish.");
}

void FormatRunningCopyText(char* out, int size, const char* product, const char* title, int removing)
{
    CopyText(out, size, product);
    AppendText(out, size, " is still running (\"");
    AppendText(out, size, title);
    AppendText(out, size, "\"). Please close it, then click Retry.\n\n");
    AppendText(out, size, removing ? "Cancel stops the removal; nothing is removed."
                                   : "Cancel stops the setup; nothing is written over the running program.");
}

void BrowseStartFolder(char* out, int size, const char* installFolder, const char* folderName)
{
    CopyText(out, size, installFolder);
    char* last = (char*)LastBackslash(out);
    // Nothing changes unless the last component is folderName: for "C:\Apps\Pine" and "pine", out
    // becomes "C:\Apps".
    if (!last || !EqualNoCase(last + 1, folderName)) return;
    // For "C:\Pine" out becomes "C:\", keeping the root's backslash; a path with no backslash is
    // left whole.
    if (last > out && last[-1] == ':')
        last[1] = 0;
    else
        last[0] = 0;
}

int ChosenInstallFolder(char* out, int size, const char* chosen, const char* folderName)
{
    // A size of zero or less cannot hold even the NUL, so out is not touched.
    if (size <= 0) return 0;
    int length = TextLength(chosen);
    const char* last = LastBackslash(chosen);
    // A choice already ending in folderName is taken as the install folder itself: "D:\Pine" gives
    // "D:\Pine", not "D:\Pine\Pine".
    if (last && EqualNoCase(last + 1, folderName)) length = (int)(last - chosen);
    // One trailing backslash is dropped, so the drive root "D:\" gives "D:\Pine" with a single
    // separator.
    if (length > 0 && chosen[length - 1] == '\\') length--;
    const int nameLength = TextLength(folderName);
    int total = length + 1 + nameLength;
    // Leaves room for the NUL: with size 10, "D:" plus "\" plus a 7-character name totals 10 and
    // is refused.
    if (total > size - 1) {
        out[0] = 0;
        return 0;
    }
    memcpy(out, chosen, length);
    out[length] = '\\';
    memcpy(out + length + 1, folderName, (size_t)nameLength + 1);
    return 1;
}
