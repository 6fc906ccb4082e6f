// What the uninstaller that install mode writes carries, so that mksetup's
// extraction of the installed tree writes the very same bytes.
#ifndef PINEMARSH_INSTALL_UNINSTALLER_RULES_H
#define PINEMARSH_INSTALL_UNINSTALLER_RULES_H

#include "archive/archive.h"

// Writes the uninstaller to path with writer, from the setup open in
// reader: its "MAIN" entry with the start-up images appended as the
// uninstaller's own archive (an image the setup does not carry is left
// out). 1 when all was written; the cause of a failure is in the reader's
// or the writer's result.
int WriteUninstaller(ArchiveReader* reader, ArchiveWriter* writer, const char* path);

#endif
