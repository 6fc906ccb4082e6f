// Upgrades: an install goes over the installation the product's uninstall
// entry names. The wizard and a silent run propose its folder; an install
// into that folder reads the earlier uninstaller's file list before the new
// uninstaller replaces it and, once every file is written, moves aside the
// files this version no longer ships. A rollback puts them back; a
// complete install deletes them.
#ifndef PINEMARSH_INSTALL_UPGRADE_H
#define PINEMARSH_INSTALL_UPGRADE_H

#include <windows.h>

#include "install/engine.h"
#include "setup/config_block.h"

struct UpgradeRecord {
    ConfigRecord Earlier;                        // the earlier uninstaller's block; FileCount 0: none here
    uint8_t MovedAside[MAX_INSTALL_FILES];       // 1: earlier file i is moved aside
    DWORD Attributes[MAX_INSTALL_FILES];         // of each, as it was
};

extern UpgradeRecord EarlierInstall;

// Sets InstallFolder to the earlier installation's folder when the
// product's uninstall entry names one ("InstallLocation", else the folder
// of the "UninstallString" program); leaves it as it is otherwise.
void ProposeEarlierFolder(const ConfigRecord* config);

// Reads into upgrade the file list of the earlier uninstaller when the
// "UninstallString" program lies in InstallFolder and is one of ours, and
// puts back what a crashed install left moved aside of those files.
void ReadEarlierInstall(const ConfigRecord* config, UpgradeRecord* upgrade);

// The steps of the files the earlier installation had that config does
// not ship, each file at its path in InstallFolder.
enum DroppedStep {
    DROPPED_SET_ASIDE,   // once every file of config is written: each moved aside
    DROPPED_PUT_BACK,    // the rollback: each moved aside put back
    DROPPED_DELETE,      // then, before config's shortcuts are made (one of the same
                         // name stays): each deleted with the shortcuts the earlier
                         // version made for it, and the Samples folder when empty
};

// Takes step over the dropped files. Returns 1, or 0 when a file cannot be
// moved aside (held open), with its path in path (FILE_PATH_SIZE chars):
// those moved before it stay aside for the rollback.
int WalkDroppedFiles(const ConfigRecord* config, UpgradeRecord* upgrade, DroppedStep step, char* path);

#endif
