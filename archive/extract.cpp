// Extraction: one entry of the read archive to a file or into memory.
#include "archive/archive.h"
#include "crypt/pc1.h"
#include "lzhuf/lzhuf.h"

const int32_t COPY_BUFFER_SIZE = 16384;
static uint8_t CopyBuffer[COPY_BUFFER_SIZE];

FileHandle CreateOutputFile(const char* path)
{
    return FileCreate(path);
}

int ArchiveReadValue(const char* name, uint8_t* buffer, int32_t* length)
{
    const DirRecord* record = ArchiveReadHandle == INVALID_FILE_HANDLE ? 0 : ArchiveFindEntry(name, FIND_VALUES);
    int32_t n = 0;
    if (record) {
        n = static_cast<int8_t>(record->Count);
        if (n < 0 || n > VALUE_MAX_LENGTH) n = 0;
        const uint8_t* value = reinterpret_cast<const uint8_t*>(record) + VALUE_OFFSET;
        for (int32_t i = 0; i < n; i++) buffer[i] = value[i];
    }
    if (length) *length = n;
    return record ? 1 : 0;
}

int CopyStoredData(FileHandle source, TransferDestination destination, int32_t* count, uint32_t mode)
{
    int32_t remainder = *count;
    *count = 0;
    if (remainder < 0) return 0;
    uint8_t* memory = destination.memory;
    while (remainder != 0) {
        int32_t piece = remainder > COPY_BUFFER_SIZE ? COPY_BUFFER_SIZE : remainder;
        remainder -= piece;
        if (FileRead(source, CopyBuffer, piece) != piece) return 0;
        XorBytes(CopyBuffer, piece, static_cast<int32_t>(mode & TRANSFER_XOR_MASK));
        int32_t written;
        if (mode & TRANSFER_TO_MEMORY) {
            for (int32_t i = 0; i < piece; i++) memory[i] = CopyBuffer[i];
            memory += piece;
            written = piece;
        } else {
            written = FileWrite(destination.file, CopyBuffer, piece);
        }
        *count += written;
        if (written < piece) return 0;
    }
    return 1;
}

int TransferEntryData(FileHandle source, TransferDestination destination, int32_t* count, uint32_t mode)
{
    if (!(mode & TRANSFER_DECODE)) return CopyStoredData(source, destination, count, mode);
    LzhufSetMemoryDestination((mode & TRANSFER_TO_MEMORY) ? destination.memory : 0, destination.room);
    int result = LzhufDecode(source, destination.file);
    LzhufSetMemoryDestination(0, 0);
    *count = LzhufBytesWritten;
    return result;
}

static uint32_t EntryMode(const DirRecord* record)
{
    if (record->Kind != ENTRY_STORED) return TRANSFER_DECODE;
    return record->XorKey;
}

int ArchiveExtractToFile(const char* name, const char* path)
{
    if (ArchiveReadHandle == INVALID_FILE_HANDLE) return 0;
    const DirRecord* record = ArchiveFindEntry(name, FIND_ENTRIES | FIND_VALUES);
    if (!record || !path) return 0;
    FileHandle out = CreateOutputFile(path);
    if (out == INVALID_FILE_HANDLE) return 0;

    int result;
    if (record->Kind == ENTRY_VALUE) {
        uint8_t value[VALUE_MAX_LENGTH];
        int32_t length = 0;
        ArchiveReadValue(name, value, &length);
        result = FileWrite(out, value, length) == length ? 1 : 0;
    } else if (!FileSeek(ArchiveReadHandle, record->DataOffset)) {
        result = 0;
    } else {
        TransferDestination destination = {out, 0, 0};
        int32_t count = record->StoredSize;
        uint32_t mode = EntryMode(record);
        result = TransferEntryData(ArchiveReadHandle, destination, &count, mode);
        // A decode must deliver the size the record promises, not only what
        // the stream itself states.
        if (result && (mode & TRANSFER_DECODE) && count != record->UnpackedSize) result = 0;
    }
    FileClose(out);
    return result;
}

int ArchiveExtractToMemory(const char* name, uint8_t* destination, int32_t limit)
{
    if (ArchiveReadHandle == INVALID_FILE_HANDLE || limit < 0) return 0;
    const DirRecord* record = ArchiveFindEntry(name, FIND_ENTRIES);
    if (!record) return 0;
    if (!FileSeek(ArchiveReadHandle, record->DataOffset)) return 0;
    uint32_t mode = EntryMode(record) | TRANSFER_TO_MEMORY;
    int32_t count = record->StoredSize < limit ? record->StoredSize : limit;
    TransferDestination target = {INVALID_FILE_HANDLE, destination, limit};
    return TransferEntryData(ArchiveReadHandle, target, &count, mode);
}
