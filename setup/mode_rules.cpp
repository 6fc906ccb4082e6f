/*
 * Picks the mode: files in the archive mean install; otherwise "uninst" in the path, or only in
 * the file name when the archive is unreadable, means uninstall.
 */
#include "setup/mode_rules.h"

#include "text/text.h"

ProgramMode ChooseMode(const char* ownPath, OwnArchive archive)
{
    if (archive == OWN_ARCHIVE_WITH_FILES) return MODE_INSTALL;
    const char* name = ownPath;
    if (archive == OWN_ARCHIVE_UNREADABLE)
        for (const char* p = ownPath; *p; p++)
            if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return FindSubstringNoCase(name, "uninst") ? MODE_UNINSTALL : MODE_INSTALL;
}
