#include "uninstall/removal.h"

#include <windows.h>

#include "install/engine.h"
#include "install/install_state.h"
#include "install/path_rules.h"
#include "install/shortcuts.h"
#include "setup/modes.h"

int CutAtLastBackslash(char* path)
{
    char* last = 0;
    for (char* p = path; *p; p = CharNextA(p))
        if (*p == '\\') last = p;
    if (!last) return 0;
    *last = 0;
    return 1;
}

void LocateInstallFolder()
{
    DWORD n = GetModuleFileNameA(0, InstallFolder, 256);
    // A cut path names no folder of ours.
    if (n == 0 || n >= 256 || !CutAtLastBackslash(InstallFolder)) InstallFolder[0] = 0;
}

int DeleteShortcut(const char* nameFormat, const char* text, int place)
{
    char name[SHORTCUT_NAME_SIZE];
    char base[SHELL_FOLDER_SIZE];
    char path[SHORTCUT_PATH_SIZE];
    int folderEnd, subFolderEnd;
    if (ReadShellFolder(place, base) <= 0 || !FormatShortcutName(name, sizeof(name), nameFormat, text) ||
        !BuildShortcutPath(path, sizeof(path), base, place, ConfigBlock.FolderName, ConfigBlock.SubFolderName, name,
                           &folderEnd, &subFolderEnd))
        return 1;
    DeleteFileA(path);
    if (subFolderEnd) {
        path[subFolderEnd] = 0;
        RemoveDirectoryA(path);
    }
    if (folderEnd) {
        path[folderEnd] = 0;
        RemoveDirectoryA(path);
    }
    return 1;
}

void RemoveInstallation()
{
    LocateInstallFolder();
    CloseRunningInstances();

    char productName[sizeof(ConfigBlock.ProductName) + 1];
    lstrcpynA(productName, ConfigBlock.ProductName, sizeof(productName));
    char uninstallFormat[sizeof(ConfigBlock.UninstallShortcutFormat) + 1];
    lstrcpynA(uninstallFormat, ConfigBlock.UninstallShortcutFormat, sizeof(uninstallFormat));

    if (InstallFolder[0]) {
        char path[FILE_PATH_SIZE];
        char sideFile[FILE_PATH_SIZE];
        for (int32_t i = 0; i < ConfigBlock.FileCount; i++) {
            const char* name = FileListName(&ConfigBlock, i);
            if (!name) break;
            // Only plain names: anything else could reach outside the folder.
            if (!BuildInstallPath(path, sizeof(path), InstallFolder, i, name)) continue;
            DeleteFileA(path);
            for (int which = 0; which < 2; which++)
                if (BuildHelpSideFile(sideFile, sizeof(sideFile), path, which)) DeleteFileA(sideFile);
        }
        if (BuildSamplesFolder(path, sizeof(path), InstallFolder)) RemoveDirectoryA(path);
        RemoveDirectoryA(InstallFolder);
    }

    for (int32_t i = 0; i < ConfigBlock.FileCount; i++) {
        const char* name = FileListName(&ConfigBlock, i);
        if (!name) break;
        // Only a value of exactly 1 takes the Desktop shortcut away.
        ShortcutPlan plan[2];
        int count = PlanFileShortcuts(plan, i, name, uninstallFormat, ConfigBlock.DesktopShortcut == 1);
        for (int k = 0; k < count; k++) DeleteShortcut(plan[k].nameFormat, productName, plan[k].place);
    }

    char keyPath[UNINSTALL_KEY_SIZE];
    if (BuildUninstallKey(keyPath, sizeof(keyPath), productName)) RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath);

    if (ConfigBlock.StartupArguments[0] != '|') DeleteShortcut("%s", productName, SHORTCUT_STARTUP);
}
