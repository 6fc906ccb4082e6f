// The build manifest: a TOML file naming the product's settings, its files
// in install order and, optionally, its own artwork. LoadManifest checks
// everything that can be checked before any data is read, and reports the
// first problem as a CommandError naming the manifest key.
#ifndef PINEMARSH_BUILDER_MANIFEST_H
#define PINEMARSH_BUILDER_MANIFEST_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "setup/config_block.h"
#include "setup/settings_entry.h"

struct ManifestFile {
    std::string name;     // as installed, a plain file name
    std::string source;   // resolved path; empty for the uninstaller (file 0)
};

struct Manifest {
    ConfigRecord config;                       // every field but TotalBytes, not yet enciphered
    std::vector<ManifestFile> files;           // install order, file 0 the uninstaller
    std::map<std::string, std::string> images; // entry name or dialog key -> resolved path
    SettingsRecord settings;                   // the settings entry, carried only when hasSettings
    bool hasSettings = false;
};

// Keys of the images table that replace the dialog bitmaps 103 (displays of
// more than 8 bits) and 107 (palette displays) inside the stub.
const char* const DIALOG_BITMAP_KEY = "dialog";
const char* const DIALOG_PALETTE_BITMAP_KEY = "dialog_palette";

// Relative sources are looked up beside the manifest first, then in each of
// searchDirs in order.
Manifest LoadManifest(const std::string& path, const std::vector<std::string>& searchDirs);

// Why name cannot be installed as a file on Windows, or "" when it can.
std::string FileNameProblem(const std::string& name);

// Why text cannot serve as a wsprintfA format with the product name as its
// only argument, or "" when it can ("%s" at most once, "%%" for a percent).
std::string FormatProblem(const std::string& text);

// Records the archive holds besides the files: "MAIN", the eight images and
// the settings entry (counted whether or not a setup carries it).
const int FIXED_RECORDS = 10;

#endif
