// The uninstall entry of the system's list of installed programs:
// HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\UnInstall\<ProductName>".
#ifndef PINEMARSH_INSTALL_REGISTRATION_H
#define PINEMARSH_INSTALL_REGISTRATION_H

extern const char PUBLISHER_NAME[];   // "Pinemarsh Digital Media"
extern const char PUBLISHER_URL[];

// Writes "DisplayName", "UninstallString" (the quoted uninstaller path),
// "Publisher" and "URLInfoAbout", each on its own. Returns 1 when the last
// was written, 0 when it was not or the product name cannot name a key.
int WriteUninstallEntry();

// Creates or opens keyPath below HKEY_LOCAL_MACHINE and sets the REG_SZ
// value name to text. Returns 1 on success.
int SetMachineString(const char* keyPath, const char* name, const char* text);

#endif
