/*
 * Carries out upgrades over an earlier installation. ProposeEarlierFolder takes its folder from
 * the product's uninstall entry, and ReadEarlierInstall reads the earlier uninstaller's
 * configuration block into an UpgradeRecord. WalkDroppedFiles then walks the files that block
 * lists but the current one does not ship. A FileCount of 0 left by ReadEarlierInstall makes every
 * walk do nothing but the Samples cleanup at the delete step. The MovedAside flags tie the steps
 * together: set aside marks each file it moved, and put back and delete act on marked files and
 * clear each flag.
 */
#include "install/upgrade.h"

#include "install/install_state.h"
#include "install/path_rules.h"
#include "install/registration.h"
#include "install/shortcuts.h"
#include "install/upgrade_rules.h"
#include "text/text.h"

UpgradeRecord EarlierInstall;

void ProposeEarlierFolder(const ConfigRecord* config)
{
    char location[INSTALL_FOLDER_SIZE], command[UNINSTALL_COMMAND_SIZE], folder[INSTALL_FOLDER_SIZE];
    ReadUninstallValue(config, "InstallLocation", location, sizeof(location));
    ReadUninstallValue(config, "UninstallString", command, sizeof(command));
    // Only a folder that EarlierInstallFolder accepts and that fits replaces InstallFolder;
    // otherwise the folder already there stays.
    if (EarlierInstallFolder(folder, sizeof(folder), location, command)) lstrcpyA(InstallFolder, folder);
}

void ReadEarlierInstall(const ConfigRecord* config, UpgradeRecord* upgrade)
{
    char command[UNINSTALL_COMMAND_SIZE], program[FILE_PATH_SIZE], folder[INSTALL_FOLDER_SIZE];
    ConfigRecord* earlier = &upgrade->Earlier;
    // The earlier uninstaller's files lie in its own folder; one of another
    // product (a hand-edited entry) names none of ours.
    if (!ReadUninstallValue(config, "UninstallString", command, sizeof(command)) ||
        !EarlierInstallFolder(folder, sizeof(folder), "", command) || lstrcmpiA(folder, InstallFolder) ||
        !CommandProgram(program, sizeof(program), command) || !ReadProgramConfig(program, earlier) ||
        !EqualNoCase(earlier->ProductName, config->ProductName)) {
        // ReadProgramConfig may already have filled Earlier before the product-name test fails;
        // clearing FileCount makes WalkDroppedFiles see no files.
        earlier->FileCount = 0;
        return;
    }
    ForEachInstallPath(earlier, InstallFolder, earlier->FileCount, RestoreLeftover, 0);
}

int WalkDroppedFiles(const ConfigRecord* config, UpgradeRecord* upgrade, DroppedStep step, char* path)
{
    const ConfigRecord* earlier = &upgrade->Earlier;
    // Bounded by both FileCount and MAX_INSTALL_FILES, since FileCount comes from a file on disk
    // and indexes the fixed MovedAside and Attributes arrays.
    for (int32_t i = 0; i < earlier->FileCount && i < MAX_INSTALL_FILES; i++) {
        const char* name = FileListName(earlier, i);
        // A missing name ends the list; later indices are not visited.
        if (!name) break;
        // Files still shipped, and those whose path does not fit, are skipped entirely, so their
        // MovedAside flag is left as it was.
        if (!IsDroppedFile(earlier, i, config) || !BuildInstallPath(path, FILE_PATH_SIZE, InstallFolder, i, name))
            continue;
        if (step == DROPPED_SET_ASIDE) {
            // Gone already, or a folder the user made: nothing of ours to remove.
            const DWORD attributes = GetFileAttributesA(path);
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            // Returns at once with path holding the file that failed; flags already set stay for a
            // following DROPPED_PUT_BACK.
            if (!MoveAside(path, &upgrade->Attributes[i])) return 0;
            upgrade->MovedAside[i] = 1;
            continue;
        }
        // Only files this walk set aside are put back, with the attributes saved when they were
        // moved.
        if (step == DROPPED_PUT_BACK && upgrade->MovedAside[i]) PutBack(path, upgrade->Attributes[i]);
        if (step == DROPPED_DELETE) {
            if (upgrade->MovedAside[i]) DeleteMovedAside(path);
            // Shortcuts are removed whether or not the file was moved aside.
            DeleteFileShortcuts(earlier, i, name, InstallSettings.AllUsersShortcuts);
        }
        // Cleared after put back or delete, so a second walk of either step does nothing more with
        // the file.
        upgrade->MovedAside[i] = 0;
    }
    // RemoveDirectoryA fails on a folder that is not empty, so the Samples folder goes only when
    // empty; its failure is ignored.
    if (step == DROPPED_DELETE && BuildSamplesFolder(path, FILE_PATH_SIZE, InstallFolder)) RemoveDirectoryA(path);
    return 1;
}
