// Extraction: one entry of a reader's archive to a file or into memory.
#include "archive/archive_internal.h"
#include "crypt/pc1.h"

// Moves one entry out of an open reader. FindOpen clears the result and looks the name up,
// SeekEntryData checks the record against dataEnd and positions the file, and TransferEntryData
// either copies stored bytes through the reader's 16 KiB buffer, undoing the XOR, or hands an
// LZHUF stream to the reader's decoder. The mode word from EntryMode carries the XOR byte and the
// decode and memory flags down that path. A value entry never touches the file: its bytes come out
// of its record. The classic entry points run the same code on the default reader, after
// installing hooks that forward to TickHook and WrittenHook.
FileHandle CreateOutputFile(const char* path)
{
    return FileCreate(path);
}

int SeekEntryData(ArchiveReader* reader, const DirRecord* record)
{
    if (record->DataOffset < 0 || record->StoredSize < 0) return Failed(&reader->result, ARCHIVE_BAD_RECORD);
    // Summed only after both are known to be non-negative: DataOffset 1000 and StoredSize 500 end
    // at 1500, which must not pass dataEnd, so no entry's data may reach into the trailer.
    uint32_t end = static_cast<uint32_t>(record->DataOffset) + static_cast<uint32_t>(record->StoredSize);
    if (end > reader->dataEnd || !FileSeek(reader->file, record->DataOffset))
        return Failed(&reader->result, ARCHIVE_READ_ERROR);
    return 1;
}

// The copy loop for data that is not decoded: 16 KiB pieces, un-XORed.
static int CopyStoredData(ArchiveReader* reader, TransferDestination destination, int32_t* count, uint32_t mode)
{
    int32_t remainder = *count;
    *count = 0;
    uint8_t* memory = destination.memory;
    while (remainder != 0) {
        int32_t piece = remainder > ARCHIVE_COPY_BUFFER_SIZE ? ARCHIVE_COPY_BUFFER_SIZE : remainder;
        remainder -= piece;
        if (FileRead(reader->file, reader->buffer, piece) != piece) return Failed(&reader->result, ARCHIVE_READ_ERROR);
        XorBytes(reader->buffer, piece, static_cast<int32_t>(mode & TRANSFER_XOR_MASK));
        int32_t written;
        if (mode & TRANSFER_TO_MEMORY) {
            // No room check happens here; a memory copy relies on its caller having capped *count
            // at the room, as ArchiveReaderExtractToMemory does.
            for (int32_t i = 0; i < piece; i++) memory[i] = reader->buffer[i];
            memory += piece;
            written = piece;
        } else {
            written = FileWrite(destination.file, reader->buffer, piece);
        }
        *count += written;
        if (written < piece) return Failed(&reader->result, ARCHIVE_WRITE_ERROR);
    }
    return 1;
}

int TransferEntryData(ArchiveReader* reader, TransferDestination destination, int32_t* count, uint32_t mode)
{
    if (!(mode & TRANSFER_DECODE)) return CopyStoredData(reader, destination, count, mode);
    // The memory pointer goes to the decoder only with TRANSFER_TO_MEMORY, so a file transfer
    // passes a null memory and the file handle.
    LzhufOutput output = {destination.file, (mode & TRANSFER_TO_MEMORY) ? destination.memory : 0, destination.room};
    if (LzhufDecodeStream(&reader->decoder, reader->file, output, &reader->hooks, count)) return 1;
    // Indexed by LzhufResult.
    static_assert(LZHUF_SIZE_MISMATCH == 7, "one cause for every decoder result");
    // Maps the decoder's result number to the reader's cause; the static_assert ties these eight
    // entries to LZHUF_SIZE_MISMATCH being 7.
    static const ArchiveResult causes[] = {
        ARCHIVE_OK, ARCHIVE_BAD_CHUNK, ARCHIVE_BAD_CHUNK, ARCHIVE_TRUNCATED,
        ARCHIVE_ROOM_EXCEEDED, ARCHIVE_WRITE_ERROR, ARCHIVE_CANCELLED, ARCHIVE_SIZE_MISMATCH,
    };
    return Failed(&reader->result, causes[reader->decoder.result]);
}

void ArchiveReaderStop(ArchiveReader* reader)
{
    LzhufStop(&reader->decoder);
}

static uint32_t EntryMode(const DirRecord* record)
{
    // Any kind other than 0 is decoded and its XorKey is dropped; a stored entry's mode is just
    // its XOR byte, with no flags set.
    if (record->Kind != ENTRY_STORED) return TRANSFER_DECODE;
    return record->XorKey;
}

static const DirRecord* FindOpen(ArchiveReader* reader, const char* name, int kinds)
{
    // Cleared first, so that a success leaves ARCHIVE_OK whatever the previous call left.
    reader->result = ARCHIVE_OK;
    if (!reader->open) {
        reader->result = ARCHIVE_NOT_OPEN;
        return 0;
    }
    const DirRecord* record = ArchiveReaderFind(reader, name, kinds);
    if (!record) reader->result = ARCHIVE_NO_SUCH_ENTRY;
    return record;
}

int ArchiveReaderReadValue(ArchiveReader* reader, const char* name, uint8_t* buffer, int32_t* length)
{
    const DirRecord* record = FindOpen(reader, name, FIND_VALUES);
    int32_t n = 0;
    if (record) {
        // Read signed, so a Count above 127 becomes negative and, like one above 16, yields an
        // empty value rather than a copy past the 16-byte field.
        n = static_cast<int8_t>(record->Count);
        if (n < 0 || n > VALUE_MAX_LENGTH) n = 0;
        const uint8_t* value = reinterpret_cast<const uint8_t*>(record) + VALUE_OFFSET;
        for (int32_t i = 0; i < n; i++) buffer[i] = value[i];
    }
    if (length) *length = n;
    return record ? 1 : 0;
}

int ArchiveReaderExtractToFile(ArchiveReader* reader, const char* name, const char* path)
{
    const DirRecord* record = FindOpen(reader, name, FIND_ENTRIES | FIND_VALUES);
    if (!record) return 0;
    if (!path) return Failed(&reader->result, ARCHIVE_OPEN_FAILED);
    FileHandle out = CreateOutputFile(path);
    if (out == INVALID_FILE_HANDLE) return Failed(&reader->result, ARCHIVE_OPEN_FAILED);

    int result;
    if (record->Kind == ENTRY_VALUE) {
        uint8_t value[VALUE_MAX_LENGTH];
        int32_t length = 0;
        // Finds the same record again: it is the first with this name, and it is a value entry.
        ArchiveReaderReadValue(reader, name, value, &length);
        result = FileWrite(out, value, length) == length ? 1 : Failed(&reader->result, ARCHIVE_WRITE_ERROR);
    } else if (!SeekEntryData(reader, record)) {
        result = 0;
    } else {
        TransferDestination destination = {out, 0, 0};
        // For a stored entry this is the number of bytes to copy; a compressed stream states its
        // own length.
        int32_t count = record->StoredSize;
        result = TransferEntryData(reader, destination, &count, EntryMode(record));
        // The data must be as long as the record promises, not only as long
        // as a stream itself states.
        if (result && count != record->UnpackedSize) result = Failed(&reader->result, ARCHIVE_SIZE_MISMATCH);
    }
    // Closed on every path once created, so a failed transfer leaves a partial file behind.
    FileClose(out);
    return result;
}

int ArchiveReaderExtractToMemory(ArchiveReader* reader, const char* name, uint8_t* destination, int32_t limit)
{
    const DirRecord* record = FindOpen(reader, name, FIND_ENTRIES);
    if (!record) return 0;
    // A negative limit is refused rather than treated as 0.
    if (limit < 0) return Failed(&reader->result, ARCHIVE_ROOM_EXCEEDED);
    if (!SeekEntryData(reader, record)) return 0;
    // StoredSize 20000 with limit 16384 copies 16384 bytes and succeeds; a compressed entry
    // receives limit as the decoder's room instead.
    int32_t count = record->StoredSize < limit ? record->StoredSize : limit;
    TransferDestination target = {INVALID_FILE_HANDLE, destination, limit};
    return TransferEntryData(reader, target, &count, EntryMode(record) | TRANSFER_TO_MEMORY);
}

// The default reader reports progress through the decoder's classic hooks.
static void ClassicTick(void*)
{
    if (TickHook) TickHook();
}

static void ClassicWritten(void*, int32_t bytes)
{
    if (WrittenHook) WrittenHook(bytes);
}

static ArchiveReader* DefaultReaderWithClassicHooks()
{
    // Set on every classic call, replacing any hooks a caller put on the default reader; the third
    // field stays null.
    static const LzhufHooks classic = {ClassicTick, ClassicWritten, 0};
    DefaultArchiveReader.hooks = classic;
    return &DefaultArchiveReader;
}

int ArchiveExtractToFile(const char* name, const char* path)
{
    return ArchiveReaderExtractToFile(DefaultReaderWithClassicHooks(), name, path);
}

int ArchiveExtractToMemory(const char* name, uint8_t* destination, int32_t limit)
{
    return ArchiveReaderExtractToMemory(DefaultReaderWithClassicHooks(), name, destination, limit);
}

int ArchiveReadValue(const char* name, uint8_t* buffer, int32_t* length)
{
    return ArchiveReaderReadValue(&DefaultArchiveReader, name, buffer, length);
}

void ArchiveStop()
{
    // Only the decoder is told to stop; the stored copy loop never checks it.
    ArchiveReaderStop(&DefaultArchiveReader);
}
