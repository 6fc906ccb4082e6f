// Write side of the archive: a new archive-bearing file made of entries
// copied verbatim from the read archive (or appended by the builder), with
// the enciphered trailer appended on close.
#include "archive/archive.h"
#include "crypt/pc1.h"

FileHandle ArchiveWriteHandle = INVALID_FILE_HANDLE;
int32_t ArchiveWriteCount = 0;
int32_t ArchiveWriteOffset = 0;

// Records are placed from the end towards the start, the first added in the
// last slot, so the last ArchiveWriteCount records are the trailer in file order.
static DirRecord WriteDirectory[ARCHIVE_MAX_RECORDS];

FileHandle ArchiveCreate(const char* path)
{
    if (ArchiveWriteHandle != INVALID_FILE_HANDLE) ArchiveClose(ArchiveWriteHandle);
    ArchiveWriteCount = 0;
    ArchiveWriteOffset = 0;
    ArchiveWriteHandle = CreateOutputFile(path);
    return ArchiveWriteHandle;
}

int ArchiveAddRecord(const char* name, int kind, int xorKey, int32_t storedSize, int32_t unpackedSize,
                     int32_t dataOffset, int32_t placeholderOffset)
{
    if (ArchiveWriteCount >= ARCHIVE_MAX_RECORDS) return 0;
    int length = 0;
    while (name[length] && length < ENTRY_NAME_SIZE) length++;
    // A name must keep its terminator inside the 16-byte field.
    if (length == 0 || length >= ENTRY_NAME_SIZE) return 0;

    DirRecord& record = WriteDirectory[ARCHIVE_MAX_RECORDS - 1 - ArchiveWriteCount];
    record.Count = 0;
    record.Kind = static_cast<int8_t>(kind);
    record.XorKey = static_cast<uint8_t>(xorKey);
    for (int i = 0; i < ENTRY_NAME_SIZE; i++) record.Name[i] = i < length ? name[i] : 0;
    record.DataOffset = dataOffset;
    record.StoredSize = storedSize;
    record.UnpackedSize = unpackedSize;
    record.PlaceholderOffset = (placeholderOffset != 0 && placeholderOffset < unpackedSize) ? placeholderOffset : -1;
    record.RecordSize = DIR_RECORD_SIZE;
    record.KeyMarker = ARCHIVE_KEY_MARKER;

    ArchiveWriteCount++;
    WriteDirectory[ARCHIVE_MAX_RECORDS - 1].Count = static_cast<uint8_t>(ArchiveWriteCount);
    return 1;
}

int ArchiveCopyEntry(const char* name, int options)
{
    if (options != 0) return 0;
    if (ArchiveReadHandle == INVALID_FILE_HANDLE || ArchiveWriteHandle == INVALID_FILE_HANDLE) return 0;
    if (ArchiveWriteCount >= ARCHIVE_MAX_RECORDS) return 0;
    const DirRecord* source = ArchiveFindEntry(name, FIND_ENTRIES);
    if (!source) return 0;
    if (!FileSeek(ArchiveReadHandle, source->DataOffset)) return 0;

    int32_t start = ArchiveWriteOffset;
    TransferDestination destination = {ArchiveWriteHandle, 0, 0};
    int32_t count = source->StoredSize;
    int result = TransferEntryData(ArchiveReadHandle, destination, &count, 0);
    ArchiveWriteOffset += count;
    if (!result) return 0;
    int kind = source->Kind != ENTRY_STORED ? ENTRY_COMPRESSED : ENTRY_STORED;
    return ArchiveAddRecord(name, kind, source->XorKey, count, source->UnpackedSize, start, source->PlaceholderOffset);
}

int ArchiveAppendData(const void* data, int32_t size)
{
    if (ArchiveWriteHandle == INVALID_FILE_HANDLE || size < 0) return 0;
    int32_t written = size == 0 ? 0 : FileWrite(ArchiveWriteHandle, data, size);
    ArchiveWriteOffset += written;
    return written == size ? 1 : 0;
}

// The writer's close, reached through ArchiveClose.
int ArchiveCloseWrite()
{
    int result = 1;
    int32_t n = ArchiveWriteCount;
    if (n > 0) {
        uint8_t* trailer = reinterpret_cast<uint8_t*>(WriteDirectory + ARCHIVE_MAX_RECORDS - n);
        Pc1SetKey(ARCHIVE_KEY);
        Pc1Crypt(trailer, n * DIR_RECORD_SIZE, 1);
        result = FileWrite(ArchiveWriteHandle, trailer, n * DIR_RECORD_SIZE) == n * DIR_RECORD_SIZE ? 1 : 0;
    }
    FileClose(ArchiveWriteHandle);
    ArchiveWriteHandle = INVALID_FILE_HANDLE;
    ArchiveWriteCount = 0;
    return result;
}
