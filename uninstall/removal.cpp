#include "uninstall/removal.h"

#include <windows.h>

#include "install/engine.h"
#include "install/install_state.h"
#include "install/path_rules.h"
#include "install/shortcuts.h"
#include "platform/file.h"
#include "text/text.h"

namespace {

// Sets InstallFolder to the directory of the running uninstaller.
void LocateInstallFolder()
{
    // A path too long for the install's own paths names no folder of ours.
    char own[INSTALL_FOLDER_SIZE];
    int32_t n = OwnProgramPath(own, sizeof(own));
    if (n == 0 || n >= FILE_PATH_SIZE || !CutAtLastBackslash(own)) own[0] = 0;
    lstrcpyA(InstallFolder, own);
}

// An installed file goes with the side files a help viewer made beside it
// and with a copy an install that never ended left moved aside.
void RemoveInstalledFile(int, const char* path, void*)
{
    DeleteFileA(path);
    char sideFile[MOVED_ASIDE_PATH_SIZE];
    for (int which = 0; which < 2; which++)
        if (BuildHelpSideFile(sideFile, sizeof(sideFile), path, which)) DeleteFileA(sideFile);
    if (BuildMovedAsidePath(sideFile, sizeof(sideFile), path)) {
        SetFileAttributesA(sideFile, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(sideFile);
    }
}

}  // namespace

int CutAtLastBackslash(char* path)
{
    char* last = 0;
    for (char* p = path; *p; p = CharNextA(p))
        if (*p == '\\') last = p;
    if (!last) return 0;
    *last = 0;
    return 1;
}

int RemoveInstallation(const ConfigRecord* config, HWND owner)
{
    LocateInstallFolder();
    if (!CloseRunningInstances(config, owner, 1)) return 0;

    if (InstallFolder[0]) RemoveInstalledFiles(config, InstallFolder, config->FileCount, RemoveInstalledFile, 0);

    for (int32_t i = 0; i < config->FileCount; i++) {
        const char* name = FileListName(config, i);
        if (!name) break;
        DeleteFileShortcuts(config, i, name, InstallSettings.AllUsersShortcuts);
    }

    char productName[sizeof(config->ProductName) + 1];
    CopyText(productName, sizeof(productName), config->ProductName);
    char keyPath[UNINSTALL_KEY_SIZE];
    if (BuildUninstallKey(keyPath, sizeof(keyPath), productName)) RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath);
    return 1;
}
