// Write side of the archive: a new archive-bearing file made of entries
// copied verbatim from a reader's archive (or appended by the builder), with
// the enciphered trailer appended on close.
#include "archive/archive_internal.h"
#include "crypt/pc1.h"

// The default writer that the handle-based wrappers below drive; the three references alias its
// fields, so code using these names reads and changes the same state.
ArchiveWriter DefaultArchiveWriter;
FileHandle& ArchiveWriteHandle = DefaultArchiveWriter.file;
int32_t& ArchiveWriteCount = DefaultArchiveWriter.count;
int32_t& ArchiveWriteOffset = DefaultArchiveWriter.offset;

int ArchiveWriterCreate(ArchiveWriter* writer, const char* path)
{
    // Reopening closes the current file first, which writes that archive's trailer before the new
    // file is started.
    if (writer->open) ArchiveWriterClose(writer);
    writer->count = 0;
    writer->offset = 0;
    writer->file = CreateOutputFile(path);
    if (writer->file == INVALID_FILE_HANDLE) return Failed(&writer->result, ARCHIVE_OPEN_FAILED);
    writer->open = 1;
    writer->result = ARCHIVE_OK;
    return 1;
}

int ArchiveWriterAddRecord(ArchiveWriter* writer, const char* name, int kind, int xorKey, int32_t storedSize,
                           int32_t unpackedSize, int32_t dataOffset, int32_t placeholderOffset)
{
    writer->result = ARCHIVE_OK;
    // One slot is held back for the integrity record that closing adds, so entries stop at
    // ARCHIVE_MAX_RECORDS - 1.
    if (writer->count >= ARCHIVE_MAX_RECORDS - 1) return Failed(&writer->result, ARCHIVE_DIRECTORY_FULL);
    int length = 0;
    while (name[length] && length < ENTRY_NAME_SIZE) length++;
    // A name must keep its terminator inside the 16-byte field.
    if (length == 0 || length >= ENTRY_NAME_SIZE) return Failed(&writer->result, ARCHIVE_BAD_NAME);

    // Records fill the directory from its end downward: the first goes to the last slot and the
    // second to the one before it, so the used records form the contiguous tail that closing
    // writes out.
    DirRecord& record = writer->directory[ARCHIVE_MAX_RECORDS - 1 - writer->count];
    record.Count = 0;
    record.Kind = static_cast<int8_t>(kind);
    record.XorKey = static_cast<uint8_t>(xorKey);
    for (int i = 0; i < ENTRY_NAME_SIZE; i++) record.Name[i] = i < length ? name[i] : 0;
    record.DataOffset = dataOffset;
    record.StoredSize = storedSize;
    record.UnpackedSize = unpackedSize;
    // A placeholder offset of 0, or one not inside the unpacked data, is stored as -1; e.g. 1200
    // with unpackedSize 1000 becomes -1.
    record.PlaceholderOffset = (placeholderOffset != 0 && placeholderOffset < unpackedSize) ? placeholderOffset : -1;
    record.RecordSize = DIR_RECORD_SIZE;
    record.KeyMarker = ARCHIVE_KEY_MARKER;

    writer->count++;
    // Only the last slot, which holds the first record added, carries the running record count;
    // the zero written above leaves Count at 0 in every other record.
    writer->directory[ARCHIVE_MAX_RECORDS - 1].Count = static_cast<uint8_t>(writer->count);
    return 1;
}

int ArchiveWriterCopyEntry(ArchiveWriter* writer, ArchiveReader* reader, const char* name)
{
    if (!reader->open || !writer->open) return Failed(&writer->result, ARCHIVE_NOT_OPEN);
    if (writer->count >= ARCHIVE_MAX_RECORDS - 1) return Failed(&writer->result, ARCHIVE_DIRECTORY_FULL);
    const DirRecord* source = ArchiveReaderFind(reader, name, FIND_ENTRIES);
    if (!source) return Failed(&writer->result, ARCHIVE_NO_SUCH_ENTRY);
    if (!SeekEntryData(reader, source)) return Failed(&writer->result, reader->result);

    // The entry's data lands at the writer's current offset, which becomes its DataOffset.
    int32_t start = writer->offset;
    TransferDestination destination = {writer->file, 0, 0};
    int32_t count = source->StoredSize;
    int result = TransferEntryData(reader, destination, &count, 0);
    // The offset advances by what was actually transferred, even when the transfer fails, so it
    // keeps matching the output file's length.
    writer->offset += count;
    if (!result) return Failed(&writer->result, reader->result);
    // Any kind other than stored is recorded as compressed, and the stored size is the transferred
    // count rather than the source's.
    int kind = source->Kind != ENTRY_STORED ? ENTRY_COMPRESSED : ENTRY_STORED;
    return ArchiveWriterAddRecord(writer, name, kind, source->XorKey, count, source->UnpackedSize, start,
                                  source->PlaceholderOffset);
}

int ArchiveWriterAppend(ArchiveWriter* writer, const void* data, int32_t size)
{
    writer->result = ARCHIVE_OK;
    if (!writer->open) return Failed(&writer->result, ARCHIVE_NOT_OPEN);
    if (size < 0) return Failed(&writer->result, ARCHIVE_WRITE_ERROR);
    // A zero size skips the write; a short write still advances the offset by what reached the
    // file.
    int32_t written = size == 0 ? 0 : FileWrite(writer->file, data, size);
    writer->offset += written;
    return written == size ? 1 : Failed(&writer->result, ARCHIVE_WRITE_ERROR);
}

// Pads the data to the alignment, reads it back and records its integrity
// value, added last so that it is never the record that carries the count.
static int AddIntegrity(ArchiveWriter* writer)
{
    static const uint8_t zeros[ARCHIVE_DATA_ALIGNMENT] = {0};
    // Bytes needed to reach the next multiple of the alignment, which this mask needs to be a
    // power of two; with an alignment of 16 and an offset of 1000, -1000 & 15 = 8.
    int32_t padding = -writer->offset & (ARCHIVE_DATA_ALIGNMENT - 1);
    uint32_t crc[ARCHIVE_INTEGRITY_REGIONS];
    if (!ArchiveWriterAppend(writer, zeros, padding) ||
        !ArchiveComputeIntegrity(writer->file, static_cast<uint32_t>(writer->offset), writer->buffer, ARCHIVE_HEAD_SIZE, crc))
        return Failed(&writer->result, ARCHIVE_WRITE_ERROR);
    // Takes the next free slot, below all the entries, and counts it; zeroing first leaves every
    // byte that the fields below don't set at 0.
    DirRecord& record = writer->directory[ARCHIVE_MAX_RECORDS - 1 - writer->count++];
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&record);
    for (int i = 0; i < DIR_RECORD_SIZE; i++) bytes[i] = 0;
    record.Count = ARCHIVE_INTEGRITY_LENGTH;
    record.Kind = ENTRY_VALUE;
    for (int i = 0; ARCHIVE_INTEGRITY_NAME[i]; i++) record.Name[i] = ARCHIVE_INTEGRITY_NAME[i];
    // Byte i holds byte i % 4 of word i / 4, least significant first; e.g. byte 5 is bits 8..15 of
    // crc[1].
    for (int i = 0; i < ARCHIVE_INTEGRITY_LENGTH; i++) bytes[VALUE_OFFSET + i] = static_cast<uint8_t>(crc[i / 4] >> (8 * (i % 4)));
    record.RecordSize = DIR_RECORD_SIZE;
    record.KeyMarker = ARCHIVE_KEY_MARKER;
    writer->directory[ARCHIVE_MAX_RECORDS - 1].Count = static_cast<uint8_t>(writer->count);
    // The trailer follows the data.
    return FileSeek(writer->file, writer->offset) ? 1 : Failed(&writer->result, ARCHIVE_WRITE_ERROR);
}

int ArchiveWriterClose(ArchiveWriter* writer)
{
    writer->result = ARCHIVE_OK;
    if (!writer->open) return 1;
    int result = 1;
    // An archive with no entries gets no integrity record and no trailer.
    if (writer->count > 0) result = AddIntegrity(writer);
    int32_t n = writer->count;
    if (n > 0) {
        // The trailer is the last n slots in memory order: the newest record, the integrity
        // record, comes first and the count-bearing first record comes last.
        uint8_t* trailer = reinterpret_cast<uint8_t*>(writer->directory + ARCHIVE_MAX_RECORDS - n);
        Pc1SetKey(ARCHIVE_KEY);
        // The records are enciphered in place, so the directory no longer holds plain records
        // afterwards; count is reset below so that they are not reused.
        Pc1Crypt(trailer, n * DIR_RECORD_SIZE, 1);
        if (FileWrite(writer->file, trailer, n * DIR_RECORD_SIZE) != n * DIR_RECORD_SIZE)
            result = Failed(&writer->result, ARCHIVE_WRITE_ERROR);
    }
    // The file is closed and the state reset whether or not a write failed, so a failed close
    // cannot be retried.
    FileClose(writer->file);
    writer->open = 0;
    writer->file = INVALID_FILE_HANDLE;
    writer->count = 0;
    return result;
}

FileHandle ArchiveCreate(const char* path)
{
    ArchiveWriterCreate(&DefaultArchiveWriter, path);
    return DefaultArchiveWriter.file;
}

int ArchiveCopyEntry(const char* name, int options)
{
    // Nonzero options are refused with 0 before the writer is touched, so its result is not
    // updated.
    if (options != 0) return 0;
    return ArchiveWriterCopyEntry(&DefaultArchiveWriter, &DefaultArchiveReader, name);
}

int ArchiveAddRecord(const char* name, int kind, int xorKey, int32_t storedSize, int32_t unpackedSize,
                     int32_t dataOffset, int32_t placeholderOffset)
{
    return ArchiveWriterAddRecord(&DefaultArchiveWriter, name, kind, xorKey, storedSize, unpackedSize, dataOffset,
                                  placeholderOffset);
}

int ArchiveAppendData(const void* data, int32_t size)
{
    return ArchiveWriterAppend(&DefaultArchiveWriter, data, size);
}

// The one close for both sides: the stub closes whichever handle it holds.
int ArchiveClose(FileHandle handle)
{
    if (handle == INVALID_FILE_HANDLE) return 1;
    // The reader's handle is checked first; a handle that matches neither open side is ignored,
    // and the call still reports 1.
    if (DefaultArchiveReader.open && handle == DefaultArchiveReader.file) {
        ArchiveReaderClose(&DefaultArchiveReader);
        return 1;
    }
    if (DefaultArchiveWriter.open && handle == DefaultArchiveWriter.file) return ArchiveWriterClose(&DefaultArchiveWriter);
    return 1;
}
