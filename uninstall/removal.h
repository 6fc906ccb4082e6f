// Removal of an installation by the uninstaller: the files with the help
// files' side files, the Samples and install folders when empty, the
// shortcuts with their Start-menu folders, and the uninstall registry key.
// Every path is recomputed from the configuration record and the
// uninstaller's own location, by the rules the install used.
#ifndef PINEMARSH_UNINSTALL_REMOVAL_H
#define PINEMARSH_UNINSTALL_REMOVAL_H

#include <windows.h>

#include "setup/config_block.h"

// Returns 0, having removed nothing, when a running copy of the product was
// not closed and the user (asked in a box owned by owner) cancelled.
int RemoveInstallation(const ConfigRecord* config, HWND owner);

// Cuts path at its last backslash, stepping through double-byte characters
// so that a trail byte is never taken for one. Returns 0 when there is none.
int CutAtLastBackslash(char* path);

#endif
