// Upgrades: what an install decides about an earlier installation of the
// product and about files that are already there. Kept free of Win32 (the
// file reads go through the platform layer) so that native tests reach it.
#ifndef PINEMARSH_INSTALL_UPGRADE_RULES_H
#define PINEMARSH_INSTALL_UPGRADE_RULES_H

#include <stdint.h>

#include "setup/config_block.h"
#include "setup/settings_entry.h"

// The program an uninstall command starts: its quoted first part, or, as
// older entries hold it, the whole unquoted command. Returns 0 (out empty)
// when there is none or it does not fit.
int CommandProgram(char* out, int size, const char* command);

// The folder of the earlier installation, from the product's uninstall
// entry: installLocation when it is an absolute folder, else the folder of
// the program uninstallCommand starts. Returns 0 (out empty) when neither
// names one or it does not fit.
int EarlierInstallFolder(char* out, int size, const char* installLocation, const char* uninstallCommand);

// Whether two file names may name the same file: equal ignoring ASCII case,
// and, since the file system folds the case of other letters too, any two
// bytes from 0x80 on count as equal. Errs towards "same", so that a file the
// new version ships is never taken for a dropped one.
int MaySameFileName(const char* a, const char* b);

// Whether file index of the earlier installation's block is one the
// current block does not ship: no file of current has the same place (the
// install folder or its Samples folder) and a name that may be the same.
int IsDroppedFile(const ConfigRecord* earlier, int index, const ConfigRecord* current);

// What an install does at the path of file index.
enum FileAction {
    FILE_WRITE,     // nothing there: write it
    FILE_REPLACE,   // a file there: move it aside, then write
    FILE_KEEP,      // a file there that the manifest keeps: leave it as it is
    FILE_REFUSE,    // a folder in the way: the file cannot be written
};

// The uninstaller (index 0) is always written anew; a kept file is left
// as it is only when it exists.
FileAction ChooseFileAction(const SettingsRecord* settings, int index, int exists, int isFolder);

// The offset of the first configuration block head (marker and the
// configured BodyLength) in data, or -1.
int32_t FindConfigHead(const uint8_t* data, int32_t size);

// Reads the configuration block of one of our programs (an installed
// uninstaller) at path into block, deciphered. Returns 1 when found within
// its first CONFIG_SCAN_LIMIT bytes and sound (ConfigBlockFault), else 0.
const int32_t CONFIG_SCAN_LIMIT = 1 << 20;
int ReadProgramConfig(const char* path, ConfigRecord* block);

#endif
