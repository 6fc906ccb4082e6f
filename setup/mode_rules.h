// The choice between install and uninstall mode, kept free of Win32 so that
// native tests reach it.
#ifndef PINEMARSH_SETUP_MODE_RULES_H
#define PINEMARSH_SETUP_MODE_RULES_H

enum ProgramMode { MODE_INSTALL, MODE_UNINSTALL };

// What the program found in its own archive.
enum OwnArchive {
    OWN_ARCHIVE_UNREADABLE,      // no archive could be read (truncated, damaged)
    OWN_ARCHIVE_WITHOUT_FILES,   // an archive without "File<n>" entries: an uninstaller
    OWN_ARCHIVE_WITH_FILES,      // the product's files: a setup
};

// A program that carries the product's files is a setup wherever it lies.
// One that carries none (the uninstaller) is an uninstaller when its path
// contains "uninst". One whose archive cannot be read is an uninstaller only
// when its own file name (not a folder) contains "uninst": anything else is
// a damaged setup, and install mode says so without removing anything.
ProgramMode ChooseMode(const char* ownPath, OwnArchive archive);

#endif
