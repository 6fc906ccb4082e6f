// A damaged or hostile archive-bearing file: trailer search, lookups,
// extraction to memory and to a file, and copying entries into a new archive.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "archive/archive.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WriteScratch("archive", data, size);
    if (ArchiveOpen(path.c_str()) == INVALID_FILE_HANDLE) return 0;
    if (ArchiveEntryCount < 1 || ArchiveEntryCount > ARCHIVE_MAX_RECORDS) abort();

    ArchiveCreate(ScratchPath("copy").c_str());
    for (int32_t i = 0; i < ArchiveEntryCount; i++) {
        const DirRecord* record = ArchiveRecordAt(i);
        char name[ENTRY_NAME_SIZE + 1] = {0};
        memcpy(name, record->Name, ENTRY_NAME_SIZE);

        ArchiveFindEntry(name, FIND_ENTRIES | FIND_VALUES);
        int32_t unpacked = ArchiveEntryUnpackedSize(name);
        // The buffer is exactly as large as the limit, so any write past
        // the limit is caught.
        int32_t limit = unpacked < 0 ? 0 : (unpacked > (1 << 20) ? (1 << 20) : unpacked);
        std::vector<uint8_t> memory(static_cast<size_t>(limit));
        ArchiveExtractToMemory(name, memory.data(), limit);

        uint8_t value[VALUE_MAX_LENGTH];
        int32_t length = -1;
        ArchiveReadValue(name, value, &length);
        if (length < 0 || length > VALUE_MAX_LENGTH) abort();

        ArchiveExtractToFile(name, ScratchPath("out").c_str());
        ArchiveCopyEntry(name, 0);
    }
    int copied = ArchiveWriteCount;
    ArchiveClose(ArchiveWriteHandle);
    // What the writer made from entries that read back whole opens again.
    if (copied > 0 && ArchiveOpen(ScratchPath("copy").c_str()) == INVALID_FILE_HANDLE) abort();
    ArchiveClose(ArchiveReadHandle);
    return 0;
}
