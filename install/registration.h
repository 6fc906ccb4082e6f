// The uninstall entry of the system's list of installed programs:
// HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\UnInstall\<ProductName>".
#ifndef PINEMARSH_INSTALL_REGISTRATION_H
#define PINEMARSH_INSTALL_REGISTRATION_H

#include <windows.h>

#include "setup/config_block.h"
#include "setup/settings_entry.h"

// Writes "DisplayName", "UninstallString" (the quoted path of config's
// uninstaller in folder), "QuietUninstallString" (the same with /S),
// "DisplayVersion", "DisplayIcon", "InstallLocation", "EstimatedSize"
// (kilobytes), "NoModify" and "NoRepair" (1), and "Publisher" and
// "URLInfoAbout" from settings (the maker's own when not given), each on
// its own. Returns 1 when the last was written, 0 when it was not or the
// product name cannot name a key.
int WriteUninstallEntry(const ConfigRecord* config, const SettingsRecord* settings, const char* folder,
                        DWORD estimatedKilobytes);

// Reads the text value name ("UninstallString", "InstallLocation") of
// config's product's entry into out (size chars). Returns 1 when the value
// exists (out is empty when it is too long to be read), 0 when there is
// none (out empty).
int ReadUninstallValue(const ConfigRecord* config, const char* name, char* out, int size);

#endif
