// Removal of an installation by the uninstaller: the files with the help
// files' side files, the Samples and install folders when empty, the
// shortcuts with their Start-menu folders, and the uninstall registry key.
// Every path is recomputed from the configuration block and the
// uninstaller's own location, by the rules the install used.
#ifndef PINEMARSH_UNINSTALL_REMOVAL_H
#define PINEMARSH_UNINSTALL_REMOVAL_H

void RemoveInstallation();

// Sets InstallFolder to the directory of the running uninstaller.
void LocateInstallFolder();

// Deletes the shortcut named nameFormat with text in place (and, for
// Programs, the Start-menu folders once they are empty). Always returns 1.
int DeleteShortcut(const char* nameFormat, const char* text, int place);

// Cuts path at its last backslash, stepping through double-byte characters
// so that a trail byte is never taken for one. Returns 0 when there is none.
int CutAtLastBackslash(char* path);

#endif
