/*
 * Places the uninstaller beside the installed files from the setup's own archive. When the stored
 * MAIN entry is already a complete uninstaller, its bytes are extracted unchanged. Otherwise a new
 * archive is written with MAIN followed by each image entry and the settings entry that the reader
 * holds. UninstallerSize predicts the byte count of that result.
 */
#include "install/uninstaller_rules.h"

#include "setup/entry_names.h"

int IsWholeUninstaller(const uint8_t* head, int32_t length, uint32_t size)
{
    ArchiveImageLayout layout;
    ArchiveReadImageLayout(head, length, &layout);
    uint32_t end = ArchiveEndOf(&layout, size);
    // The image must have a checksum location and room for at least one directory record after its
    // end. Checking end > imageEnd first keeps the unsigned subtraction from wrapping.
    return layout.checkSumAt >= 0 && end > layout.imageEnd && end - layout.imageEnd >= (uint32_t)DIR_RECORD_SIZE;
}

int StoresWholeUninstaller(ArchiveReader* reader, uint8_t* scratch)
{
    const DirRecord* main = ArchiveReaderFind(reader, MAIN_ENTRY_NAME, FIND_ENTRIES);
    if (!main) return 0;
    // Only the head is read, at most ARCHIVE_HEAD_SIZE bytes.
    const int32_t length = main->StoredSize < ARCHIVE_HEAD_SIZE ? main->StoredSize : ARCHIVE_HEAD_SIZE;
    return ArchiveReaderExtractToMemory(reader, MAIN_ENTRY_NAME, scratch, length) &&
           IsWholeUninstaller(scratch, length, (uint32_t)main->StoredSize);
}

// The entries the uninstaller carries besides "MAIN" when it is made here.
static const char* CopiedEntry(int i)
{
    // Index 0 to IMAGE_ENTRY_COUNT - 1 gives the image entries and IMAGE_ENTRY_COUNT gives the
    // settings; the loops below use <= to include it.
    return i < IMAGE_ENTRY_COUNT ? ImageEntryNames[i] : SETTINGS_ENTRY_NAME;
}

uint32_t UninstallerSize(ArchiveReader* reader, ArchiveWriter* writer)
{
    const DirRecord* main = ArchiveReaderFind(reader, MAIN_ENTRY_NAME, FIND_ENTRIES);
    if (!main || main->StoredSize < 0) return 0;
    uint32_t total = (uint32_t)main->StoredSize;
    // Borrows the writer's buffer as scratch for the head.
    if (StoresWholeUninstaller(reader, writer->buffer)) return total;
    // A record for MAIN, then each copied entry adds its size and its own record.
    total += DIR_RECORD_SIZE;
    for (int i = 0; i <= IMAGE_ENTRY_COUNT; i++) {
        const DirRecord* record = ArchiveReaderFind(reader, CopiedEntry(i), FIND_ENTRIES);
        if (record && record->StoredSize > 0) total += (uint32_t)record->StoredSize + DIR_RECORD_SIZE;
    }
    return total;
}

int WriteUninstaller(ArchiveReader* reader, ArchiveWriter* writer, const char* path)
{
    // Cleared before either path, so an earlier result cannot carry over.
    writer->result = ARCHIVE_OK;
    // Its signature covers every byte: nothing may be added or rewritten.
    if (StoresWholeUninstaller(reader, writer->buffer)) return ArchiveReaderExtractToFile(reader, MAIN_ENTRY_NAME, path);
    if (!ArchiveWriterCreate(writer, path)) return 0;
    int ok = ArchiveWriterCopyEntry(writer, reader, MAIN_ENTRY_NAME);
    // The uninstaller needs the publisher's settings too (shortcut scope).
    for (int i = 0; ok && i <= IMAGE_ENTRY_COUNT; i++)
        if (ArchiveReaderFind(reader, CopiedEntry(i), FIND_ENTRIES))
            ok = ArchiveWriterCopyEntry(writer, reader, CopiedEntry(i));
    // Closed even after a failed copy; a failed close also fails the write.
    if (!ArchiveWriterClose(writer)) ok = 0;
    return ok;
}
