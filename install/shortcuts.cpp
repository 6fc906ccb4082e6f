/*
 * Makes and removes shortcuts. ReadShellFolder takes the folder for a place from the Shell Folders
 * key, and path_rules builds the link path below it. CreateShortcut then creates the Start-menu
 * folder levels, and CreateShellLink saves the link through the shell-link COM object, starting
 * and ending COM on each call. DeleteFileShortcuts rebuilds the same plan from config, deletes
 * each link, then tries to remove the subfolder and the folder. Removal fails on a folder that is
 * not empty, so folders still holding other shortcuts stay.
 */
#include "install/shortcuts.h"

#include <objbase.h>
#include <shlobj.h>

#include "install/path_rules.h"
#include "text/text.h"

namespace {

const char SHELL_FOLDERS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Saves a shell link at linkPath showing the target's icon number
// iconIndex. Returns the last COM result.
HRESULT CreateShellLink(const char* target, const char* linkPath, const char* description, const char* arguments,
                        int iconIndex)
{
    // Every return after this succeeds passes through CoUninitialize.
    HRESULT result = CoInitialize(0);
    if (FAILED(result)) return result;
    IShellLinkA* link = 0;
    result = CoCreateInstance(CLSID_ShellLink, 0, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link);
    if (FAILED(result)) {
        CoUninitialize();
        return result;
    }
    link->SetPath(target);
    link->SetDescription(description);
    if (arguments) link->SetArguments(arguments);
    // Icon 0 keeps the link's default icon, the target's first one.
    if (iconIndex) link->SetIconLocation(target, iconIndex);
    IPersistFile* file = 0;
    result = link->QueryInterface(IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(result)) {
        WCHAR widePath[MAX_PATH];
        // A path that does not fit MAX_PATH wide chars fails the conversion, so nothing is saved
        // and E_FAIL is returned.
        if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, widePath, MAX_PATH) == 0)
            result = E_FAIL;
        else
            result = file->Save(widePath, TRUE);
        file->Release();
    }
    link->Release();
    CoUninitialize();
    return result;
}

}  // namespace

int ReadShellFolder(int place, int allUsers, char* base)
{
    base[0] = 0;
    HKEY key;
    if (RegOpenKeyExA(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return -1;
    char value[SHELL_FOLDER_SIZE];
    DWORD type = 0;
    // One char stays free for the NUL set below.
    DWORD length = sizeof(value) - 1;
    LONG status = RegQueryValueExA(key, ShellFolderValueName(place, allUsers), 0, &type, (BYTE*)value, &length);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return 0;
    value[length] = 0;   // a stored value need not end with its NUL
    if (type == REG_EXPAND_SZ) {
        // n is the length needed including the NUL; for instance, 300 is more than the 260 chars
        // of base, so the expansion did not fit and the place counts as unreadable.
        DWORD n = ExpandEnvironmentStringsA(value, base, SHELL_FOLDER_SIZE);
        if (n == 0 || n > SHELL_FOLDER_SIZE) {
            base[0] = 0;
            return 0;
        }
    } else {
        lstrcpynA(base, value, SHELL_FOLDER_SIZE);
    }
    // An empty stored value counts as missing.
    return base[0] ? 1 : 0;
}

int CreateShortcut(const ConfigRecord* config, const char* target, const ShortcutPlan* plan, const char* arguments,
                   int allUsers)
{
    int result = 0;
    char base[SHELL_FOLDER_SIZE];
    char path[SHORTCUT_PATH_SIZE];
    int folderEnd, subFolderEnd;
    int found = ReadShellFolder(plan->place, allUsers, base);
    // With no Shell Folders key the shortcut is skipped but reported as done. A missing value or a
    // path that does not fit returns 0.
    if (found < 0) {
        result = 1;
    } else if (found > 0 && BuildShortcutPath(path, sizeof(path), base, plan->place, config->FolderName,
                                              config->SubFolderName, plan->name, &folderEnd, &subFolderEnd)) {
        if (arguments && !arguments[0]) arguments = 0;
        if (folderEnd) {
            char folder[SHORTCUT_PATH_SIZE];
            // Copying folderEnd + 1 chars keeps the first folderEnd chars and a NUL, which is the
            // path of the Start-menu folder. The parent comes before the subfolder, and a failure
            // on a folder that already exists is ignored.
            lstrcpynA(folder, path, folderEnd + 1);
            CreateDirectoryA(folder, 0);
            if (subFolderEnd) {
                lstrcpynA(folder, path, subFolderEnd + 1);
                CreateDirectoryA(folder, 0);
            }
        }
        result = SUCCEEDED(CreateShellLink(target, path, plan->name, arguments, plan->iconIndex)) ? 1 : 0;
    }
    return result;
}

void DeleteFileShortcuts(const ConfigRecord* config, int index, const char* name, int allUsers)
{
    char productName[sizeof(config->ProductName) + 1];
    CopyText(productName, sizeof(productName), config->ProductName);
    char uninstallFormat[sizeof(config->UninstallShortcutFormat) + 1];
    CopyText(uninstallFormat, sizeof(uninstallFormat), config->UninstallShortcutFormat);
    // Only a value of exactly 1 takes the Desktop shortcut away.
    ShortcutPlan plan[MAX_FILE_SHORTCUTS];
    // The Startup shortcut is planned unless StartupArguments starts with '|'.
    const int count = PlanFileShortcuts(plan, index, name, productName, uninstallFormat, config->DesktopShortcut == 1,
                                        config->StartupArguments[0] != '|');
    for (int k = 0; k < count; k++) {
        char base[SHELL_FOLDER_SIZE];
        char path[SHORTCUT_PATH_SIZE];
        int folderEnd, subFolderEnd;
        // A place whose folder cannot be read, or whose path does not fit, is skipped, and the
        // other planned shortcuts are still handled.
        if (ReadShellFolder(plan[k].place, allUsers, base) <= 0 ||
            !BuildShortcutPath(path, sizeof(path), base, plan[k].place, config->FolderName, config->SubFolderName,
                               plan[k].name, &folderEnd, &subFolderEnd))
            continue;
        DeleteFileA(path);
        if (subFolderEnd) {
            // Cut in place to the deepest level first, because the parent cannot be removed while
            // the subfolder exists.
            path[subFolderEnd] = 0;
            RemoveDirectoryA(path);
        }
        if (folderEnd) {
            path[folderEnd] = 0;
            RemoveDirectoryA(path);
        }
    }
}
