// Read side of the archive: finding and deciphering the directory trailer
// at the end of an archive-bearing file, and looking entries up by name.
#include "archive/archive.h"
#include "crypt/pc1.h"
#include "text/text.h"

FileHandle ArchiveReadHandle = INVALID_FILE_HANDLE;
int32_t ArchiveEntryCount = 0;

// The trailer's records in file order, aligned to the buffer's end: the
// record added first is always the last one. A trailer is deciphered in the
// candidate buffer and copied over only once it fits, so that a failed open
// keeps the previous directory.
static DirRecord ReadDirectory[ARCHIVE_MAX_RECORDS];
static DirRecord CandidateDirectory[ARCHIVE_MAX_RECORDS];

int ArchiveCloseWrite();  // writer.cpp

static uint8_t* LastRecords(int32_t k)
{
    return reinterpret_cast<uint8_t*>(CandidateDirectory + ARCHIVE_MAX_RECORDS - k);
}

// The trailer's length is not stored anywhere but in its own last record,
// which is enciphered as part of one stream that starts at the trailer's
// first byte. So every candidate length is tried, smallest first, and each
// failed attempt is undone by enciphering the same bytes again.
static int ReadTrailer(FileHandle file)
{
    uint32_t size = FileSize(file);
    uint32_t m = size / DIR_RECORD_SIZE;
    if (m > static_cast<uint32_t>(ARCHIVE_MAX_RECORDS)) m = ARCHIVE_MAX_RECORDS;
    if (m == 0) return 0;
    int32_t bytes = static_cast<int32_t>(m) * DIR_RECORD_SIZE;
    if (!FileSeek(file, static_cast<int32_t>(size - static_cast<uint32_t>(bytes)))) return 0;
    if (FileRead(file, LastRecords(static_cast<int32_t>(m)), bytes) != bytes) return 0;

    const DirRecord& last = CandidateDirectory[ARCHIVE_MAX_RECORDS - 1];
    for (int32_t k = 1; k <= static_cast<int32_t>(m); k++) {
        Pc1SetKey(ARCHIVE_KEY);
        Pc1Crypt(LastRecords(k), k * DIR_RECORD_SIZE, 0);
        if (last.KeyMarker == ARCHIVE_KEY_MARKER && static_cast<int8_t>(last.Count) == k) {
            for (int32_t i = ARCHIVE_MAX_RECORDS - k; i < ARCHIVE_MAX_RECORDS; i++) ReadDirectory[i] = CandidateDirectory[i];
            ArchiveEntryCount = k;
            return 1;
        }
        Pc1SetKey(ARCHIVE_KEY);
        Pc1Crypt(LastRecords(k), k * DIR_RECORD_SIZE, 1);
    }
    return 0;
}

FileHandle ArchiveOpen(const char* path)
{
    if (ArchiveReadHandle != INVALID_FILE_HANDLE) ArchiveClose(ArchiveReadHandle);
    char own[256];
    if (!path) {
        OwnProgramPath(own, sizeof(own));
        path = own;
    }
    ArchiveReadHandle = FileOpenRead(path);
    if (ArchiveReadHandle != INVALID_FILE_HANDLE && !ReadTrailer(ArchiveReadHandle)) {
        FileClose(ArchiveReadHandle);
        ArchiveReadHandle = INVALID_FILE_HANDLE;
    }
    return ArchiveReadHandle;
}

int ArchiveClose(FileHandle handle)
{
    if (handle == INVALID_FILE_HANDLE) return 1;
    if (handle == ArchiveReadHandle) {
        FileClose(ArchiveReadHandle);
        ArchiveReadHandle = INVALID_FILE_HANDLE;
        return 1;
    }
    if (handle == ArchiveWriteHandle) return ArchiveCloseWrite();
    return 1;
}

// Compares within the 16-byte field only; a stored name without its NUL
// inside the field matches nothing.
static int NameMatches(const DirRecord& record, const char* name)
{
    for (int i = 0; i < ENTRY_NAME_SIZE; i++) {
        char a = LowerAscii(record.Name[i]);
        if (a != LowerAscii(name[i])) return 0;
        if (a == 0) return 1;
    }
    return 0;
}

const DirRecord* ArchiveRecordAt(int32_t index)
{
    if (index < 0 || index >= ArchiveEntryCount) return 0;
    return &ReadDirectory[ARCHIVE_MAX_RECORDS - 1 - index];
}

const DirRecord* ArchiveFindEntry(const char* name, int kinds)
{
    for (int32_t i = 0; i < ArchiveEntryCount; i++) {
        const DirRecord* record = ArchiveRecordAt(i);
        if (!NameMatches(*record, name)) continue;
        int kind = record->Kind == ENTRY_VALUE ? FIND_VALUES : FIND_ENTRIES;
        return (kinds & kind) ? record : 0;
    }
    return 0;
}

int32_t ArchiveEntryUnpackedSize(const char* name)
{
    const DirRecord* record = ArchiveFindEntry(name, FIND_ENTRIES);
    return record ? record->UnpackedSize : -1;
}
