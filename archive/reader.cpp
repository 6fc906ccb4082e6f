// Read side of the archive: finding and deciphering the directory trailer
// at the end of an archive-bearing file, and looking entries up by name.
#include "archive/archive_internal.h"
#include "crypt/pc1.h"
#include "text/text.h"

ArchiveReader DefaultArchiveReader;
FileHandle& ArchiveReadHandle = DefaultArchiveReader.file;
int32_t& ArchiveEntryCount = DefaultArchiveReader.count;

// The trailer's length is not stored anywhere but in its own last record,
// which is enciphered as part of one stream that starts at the trailer's
// first byte. So every candidate length is tried, smallest first, and each
// failed attempt is undone by enciphering the same bytes again. Candidates
// are deciphered in the copy buffer, aligned to its end, and copied into the
// directory only once one fits, so that a failed open keeps the previous
// directory.
static int ReadTrailer(ArchiveReader* reader, uint32_t size)
{
    FileHandle file = reader->file;
    uint32_t m = size / DIR_RECORD_SIZE;
    if (m > static_cast<uint32_t>(ARCHIVE_MAX_RECORDS)) m = ARCHIVE_MAX_RECORDS;
    if (m == 0) return Failed(&reader->result, ARCHIVE_NO_TRAILER);
    int32_t bytes = static_cast<int32_t>(m) * DIR_RECORD_SIZE;
    uint8_t* end = reader->buffer + ARCHIVE_MAX_RECORDS * DIR_RECORD_SIZE;
    if (!FileSeek(file, static_cast<int32_t>(size - static_cast<uint32_t>(bytes))) ||
        FileRead(file, end - bytes, bytes) != bytes)
        return Failed(&reader->result, ARCHIVE_READ_ERROR);

    const DirRecord* last = reinterpret_cast<const DirRecord*>(end) - 1;
    for (int32_t k = 1; k <= static_cast<int32_t>(m); k++) {
        uint8_t* records = end - k * DIR_RECORD_SIZE;
        Pc1SetKey(ARCHIVE_KEY);
        Pc1Crypt(records, k * DIR_RECORD_SIZE, 0);
        if (last->KeyMarker == ARCHIVE_KEY_MARKER && static_cast<int8_t>(last->Count) == k) {
            DirRecord* directory = reader->directory + ARCHIVE_MAX_RECORDS - k;
            for (int32_t i = 0; i < k; i++) directory[i] = reinterpret_cast<const DirRecord*>(records)[i];
            reader->count = k;
            reader->dataEnd = size - static_cast<uint32_t>(k * DIR_RECORD_SIZE);
            reader->archiveEnd = size;
            return 1;
        }
        Pc1SetKey(ARCHIVE_KEY);
        Pc1Crypt(records, k * DIR_RECORD_SIZE, 1);
    }
    return Failed(&reader->result, ARCHIVE_NO_TRAILER);
}

// Where the archive ends: where the certificate table of a signed PE image
// begins when that table ends the file, else the end of the file.
static uint32_t ArchiveEnd(ArchiveReader* reader)
{
    uint32_t size = FileSize(reader->file);
    int32_t head = size < static_cast<uint32_t>(ARCHIVE_HEAD_SIZE) ? static_cast<int32_t>(size) : ARCHIVE_HEAD_SIZE;
    if (!FileSeek(reader->file, 0) || FileRead(reader->file, reader->buffer, head) != head) return size;
    ArchiveImageLayout layout;
    ArchiveReadImageLayout(reader->buffer, head, &layout);
    return ArchiveEndOf(&layout, size);
}

int ArchiveReaderOpen(ArchiveReader* reader, const char* path)
{
    ArchiveReaderClose(reader);
    char own[256];
    if (!path) {
        OwnProgramPath(own, sizeof(own));
        path = own;
    }
    reader->file = FileOpenRead(path);
    if (reader->file == INVALID_FILE_HANDLE) return Failed(&reader->result, ARCHIVE_OPEN_FAILED);
    if (!ReadTrailer(reader, ArchiveEnd(reader))) {
        FileClose(reader->file);
        reader->file = INVALID_FILE_HANDLE;
        return 0;
    }
    reader->open = 1;
    reader->result = ARCHIVE_OK;
    return 1;
}

void ArchiveReaderClose(ArchiveReader* reader)
{
    if (reader->open) FileClose(reader->file);
    reader->open = 0;
    reader->file = INVALID_FILE_HANDLE;
}

FileHandle ArchiveOpen(const char* path)
{
    ArchiveReaderOpen(&DefaultArchiveReader, path);
    return DefaultArchiveReader.file;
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

const DirRecord* ArchiveReaderRecordAt(const ArchiveReader* reader, int32_t index)
{
    if (index < 0 || index >= reader->count) return 0;
    return &reader->directory[ARCHIVE_MAX_RECORDS - 1 - index];
}

const DirRecord* ArchiveReaderFind(const ArchiveReader* reader, const char* name, int kinds)
{
    for (int32_t i = 0; i < reader->count; i++) {
        const DirRecord* record = ArchiveReaderRecordAt(reader, i);
        if (!NameMatches(*record, name)) continue;
        int kind = record->Kind == ENTRY_VALUE ? FIND_VALUES : FIND_ENTRIES;
        return (kinds & kind) ? record : 0;
    }
    return 0;
}

const DirRecord* ArchiveRecordAt(int32_t index)
{
    return ArchiveReaderRecordAt(&DefaultArchiveReader, index);
}

const DirRecord* ArchiveFindEntry(const char* name, int kinds)
{
    return ArchiveReaderFind(&DefaultArchiveReader, name, kinds);
}

int32_t ArchiveEntryUnpackedSize(const char* name)
{
    const DirRecord* record = ArchiveFindEntry(name, FIND_ENTRIES);
    return record ? record->UnpackedSize : -1;
}
