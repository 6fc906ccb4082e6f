#include "install/registration.h"

#include <windows.h>

#include "install/install_state.h"
#include "install/path_rules.h"
#include "setup/modes.h"

const char PUBLISHER_NAME[] = "Pinemarsh Digital Media";
const char PUBLISHER_URL[] = "https://www.pinemarsh.example/";

int WriteUninstallEntry()
{
    char keyPath[UNINSTALL_KEY_SIZE];
    if (!BuildUninstallKey(keyPath, sizeof(keyPath), ConfigBlock.ProductName)) return 0;
    SetMachineString(keyPath, "DisplayName", ConfigBlock.ProductName);
    // Quoted, so that a folder with spaces cannot make the system start
    // another program (C:\Program.exe for C:\Program Files\...).
    char command[UNINSTALL_COMMAND_SIZE];
    const char* uninstaller = FileListName(&ConfigBlock, 0);
    if (uninstaller && BuildQuotedFilePath(command, sizeof(command), InstallFolder, uninstaller))
        SetMachineString(keyPath, "UninstallString", command);
    SetMachineString(keyPath, "Publisher", PUBLISHER_NAME);
    return SetMachineString(keyPath, "URLInfoAbout", PUBLISHER_URL);
}

int SetMachineString(const char* keyPath, const char* name, const char* text)
{
    HKEY key;
    DWORD disposition;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, 0, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, 0, &key,
                        &disposition) != ERROR_SUCCESS)
        return 0;
    LONG status = RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, lstrlenA(text) + 1);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}
