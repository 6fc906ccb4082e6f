// What the uninstaller that install mode writes carries, so that mksetup's
// extraction of the installed tree writes the very same bytes.
//
// "MAIN" is either the bare stub image, to which the start-up images and
// the settings are appended as the uninstaller's own archive, or (in setups
// whose uninstaller the publisher signed) that whole uninstaller already,
// written as it is so that the installed file keeps its signature.
#ifndef PINEMARSH_INSTALL_UNINSTALLER_RULES_H
#define PINEMARSH_INSTALL_UNINSTALLER_RULES_H

#include "archive/archive.h"

// Whether a "MAIN" of size bytes whose first length bytes are head is a
// whole uninstaller: a PE image followed by more than a certificate table
// (its own archive, at least one trailer record). The bare stub ends with
// its last section.
int IsWholeUninstaller(const uint8_t* head, int32_t length, uint32_t size);

// Whether the setup open in reader stores its uninstaller whole; reads the
// head of "MAIN" into scratch (ARCHIVE_HEAD_SIZE bytes).
int StoresWholeUninstaller(ArchiveReader* reader, uint8_t* scratch);

// The bytes the uninstaller written from the setup open in reader takes
// (its trailer records counted, its padding not); the closed writer's
// buffer serves as scratch.
uint32_t UninstallerSize(ArchiveReader* reader, ArchiveWriter* writer);

// Writes the uninstaller to path with writer, from the setup open in
// reader: a whole one as it is, else its "MAIN" entry with the start-up
// images and the settings appended as the uninstaller's own archive (an
// image the setup does not carry is left out). 1 when all was written; the
// cause of a failure is in the reader's or the writer's result.
int WriteUninstaller(ArchiveReader* reader, ArchiveWriter* writer, const char* path);

#endif
