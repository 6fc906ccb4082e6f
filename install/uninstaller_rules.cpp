#include "install/uninstaller_rules.h"

#include "setup/entry_names.h"

int WriteUninstaller(ArchiveReader* reader, ArchiveWriter* writer, const char* path)
{
    if (!ArchiveWriterCreate(writer, path)) return 0;
    int ok = ArchiveWriterCopyEntry(writer, reader, MAIN_ENTRY_NAME);
    for (int i = 0; ok && i < IMAGE_ENTRY_COUNT; i++)
        if (ArchiveReaderFind(reader, ImageEntryNames[i], FIND_ENTRIES))
            ok = ArchiveWriterCopyEntry(writer, reader, ImageEntryNames[i]);
    // The uninstaller needs the publisher's settings too (shortcut scope).
    if (ok && ArchiveReaderFind(reader, SETTINGS_ENTRY_NAME, FIND_ENTRIES))
        ok = ArchiveWriterCopyEntry(writer, reader, SETTINGS_ENTRY_NAME);
    if (!ArchiveWriterClose(writer)) ok = 0;
    return ok;
}
