// The build manifest: a TOML file naming the product's settings, its files
// in install order and, optionally, its own artwork. LoadManifest checks
// everything that can be checked before any data is read (names that fit the
// stub's paths under the longest default folder and shortcuts that do not
// collide included), and reports the first problem as a CommandError
// "file:line:column: key: what is allowed".
#ifndef PINEMARSH_BUILDER_MANIFEST_H
#define PINEMARSH_BUILDER_MANIFEST_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "setup/config_block.h"
#include "setup/settings_entry.h"

// A file the manifest names, and "file:line:column: key" of where it does,
// which starts every message about its contents.
struct ManifestSource {
    std::string path;
    std::string where;
};

struct ManifestFile {
    std::string name;       // as installed, a plain file name
    ManifestSource source;  // resolved; empty for the uninstaller (file 0)
    std::string where;      // "file:line:column: files[i].name"
};

struct Manifest {
    ConfigRecord config;                          // every field but TotalBytes, not yet enciphered
    std::vector<ManifestFile> files;              // install order, file 0 the uninstaller
    std::map<std::string, ManifestSource> images; // entry name or dialog key
    SettingsRecord settings;                      // the settings entry, carried only when hasSettings
    bool hasSettings = false;
};

// Keys of the images table that replace the dialog bitmaps IDB_PANEL
// (displays of more than 8 bits) and IDB_PANEL_PALETTE (palette displays)
// inside the stub.
const char* const DIALOG_BITMAP_KEY = "dialog";
const char* const DIALOG_PALETTE_BITMAP_KEY = "dialog_palette";

// Relative sources are looked up beside the manifest first, then in each of
// searchDirs in order.
Manifest LoadManifest(const std::string& path, const std::vector<std::string>& searchDirs);

#endif
