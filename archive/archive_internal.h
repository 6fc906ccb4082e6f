// What the reader, the extraction and the writer share and nobody else
// sees: the transfer machinery and the recording of failures.
#ifndef PINEMARSH_ARCHIVE_ARCHIVE_INTERNAL_H
#define PINEMARSH_ARCHIVE_ARCHIVE_INTERNAL_H

#include "archive/archive.h"

// Transfer mode word: bits 0-7 the XOR byte, TRANSFER_DECODE for an LZHUF
// stream, TRANSFER_TO_MEMORY for a memory destination.
const uint32_t TRANSFER_XOR_MASK = 0xFF;
const uint32_t TRANSFER_DECODE = 0x200;
const uint32_t TRANSFER_TO_MEMORY = 0x1000000;

// Where a transfer delivers: a file, or memory with room bytes available.
struct TransferDestination {
    FileHandle file;
    uint8_t* memory;
    int32_t room;
};

// Records cause in *result and returns 0, so that failures read
// "return Failed(&reader->result, ARCHIVE_...)".
inline int Failed(ArchiveResult* result, ArchiveResult cause)
{
    *result = cause;
    return 0;
}

// Creates (or truncates) a file for writing; INVALID_FILE_HANDLE on failure.
FileHandle CreateOutputFile(const char* path);

// Positions the reader's file at the record's data; fails on a negative
// offset or size.
int SeekEntryData(ArchiveReader* reader, const DirRecord* record);

// Moves one entry's data from the reader's file, already positioned at its
// DataOffset. *count: stored bytes to copy on entry (unused when decoding),
// bytes delivered on return. The cause of a failure is left in the reader.
int TransferEntryData(ArchiveReader* reader, TransferDestination destination, int32_t* count, uint32_t mode);

#endif
