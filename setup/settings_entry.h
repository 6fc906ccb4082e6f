// The settings entry: what a publisher sets beyond the configuration
// block's fixed layout, in an archive entry of its own (SETTINGS_ENTRY_NAME) that
// a reader which does not know it never looks at. A setup built without
// any of these settings carries no such entry and behaves as it always has.
//
//   offset  size  field
//        0     4  Marker "PMST"
//        4     1  Version (1); a reader ignores a record of any other version
//        5     1  0
//        6     2  BodyLength n, little-endian, at most SETTINGS_MAX_BODY
//        8     n  body: pairs of a key and its value, each ending with a NUL
//
// Keys of version 1 (a reader skips keys it does not know):
//   "publisher", "url", "display_icon" (a name of the file list),
//   "copyright", "shortcut_scope" ("all-users"; anything else is the
//   current user), "keep_existing" (file indexes, decimal, comma-separated).
// Kept free of Win32: the stub reads it, mksetup writes it, both tested
// and fuzzed natively.
#ifndef PINEMARSH_SETUP_SETTINGS_ENTRY_H
#define PINEMARSH_SETUP_SETTINGS_ENTRY_H

#include <stdint.h>

const int SETTINGS_HEAD_SIZE = 8;
const int SETTINGS_MAX_BODY = 1016;
const int SETTINGS_MAX_SIZE = SETTINGS_HEAD_SIZE + SETTINGS_MAX_BODY;
const int SETTINGS_VERSION = 1;
const int SETTINGS_MAX_FILES = 32;         // keep_existing holds one bit per file index

// Every text ends with its NUL inside its field.
struct SettingsRecord {
    char Publisher[128];
    char Url[256];
    char DisplayIcon[256];
    char Copyright[128];
    int32_t AllUsersShortcuts;             // 1: the machine's common folders
    uint32_t KeepExisting;                 // bit i: file i leaves an existing copy as it is
};

// Clears settings to what a setup without the entry does.
void ClearSettings(SettingsRecord* settings);

// Reads a record of size bytes into settings. Returns 1 when it is a
// version 1 record whose every pair ends inside its body and whose known
// values fit their fields; otherwise 0, with settings cleared. Never reads
// outside data[0 .. size).
int ReadSettingsRecord(const uint8_t* data, int32_t size, SettingsRecord* settings);

// Writes the record of settings (only the keys that differ from a cleared
// record) into out. Returns its length, or 0 when it does not fit size or
// SETTINGS_MAX_SIZE.
int32_t WriteSettingsRecord(const SettingsRecord* settings, uint8_t* out, int32_t size);

#endif
