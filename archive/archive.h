// The archive of an archive-bearing file: the contract shared by the stub
// (which reads its own file and writes the uninstaller) and the builder.
//
// Layout of an archive-bearing file, found from its end:
//
//   +--------------------------+  offset 0
//   | front: anything (for the |
//   | stub, its own image)     |
//   +--------------------------+
//   | entry data: StoredSize   |  each entry at the absolute DataOffset
//   | bytes per entry          |  of its record, in any order
//   +--------------------------+
//   | directory trailer:       |  n records of 40 bytes, 1 <= n <= 32,
//   | record added last first, |  one PC1 stream under ARCHIVE_KEY; the
//   | record added first last  |  last record's Count is n
//   +--------------------------+  end of file
//
// Entry kinds: stored (data XORed with XorKey when that is not 0),
// compressed (an LZHUF stream, never XORed), and value entries, whose up
// to 16 bytes of data lie inside the record itself from offset 23.
//
// All state is process-wide: one read archive (ArchiveOpen) and one write
// archive (ArchiveCreate), each with its own directory buffer. Results are
// 1 for success and 0 for failure, or INVALID_FILE_HANDLE for handles.
#ifndef PINEMARSH_ARCHIVE_ARCHIVE_H
#define PINEMARSH_ARCHIVE_ARCHIVE_H

#include <stdint.h>

#include "platform/file.h"

const int ARCHIVE_MAX_RECORDS = 32;
const int DIR_RECORD_SIZE = 40;
const int ENTRY_NAME_SIZE = 16;             // 15 characters and the NUL
const int VALUE_MAX_LENGTH = 16;
const int VALUE_OFFSET = 23;                // where a value entry's bytes start
const uint32_t ARCHIVE_KEY_MARKER = 0x4B4E4F54;  // "KNOT" read big-endian

const int8_t ENTRY_STORED = 0;
const int8_t ENTRY_COMPRESSED = 1;          // any Kind other than 0 and -1
const int8_t ENTRY_VALUE = -1;

#pragma pack(push, 1)
struct DirRecord {
    uint8_t Count;              // last record: n; value entry: its length
    int8_t Kind;
    uint8_t XorKey;
    char Name[ENTRY_NAME_SIZE];
    int32_t DataOffset;
    int32_t StoredSize;
    int32_t UnpackedSize;
    int32_t PlaceholderOffset;  // -1 for none
    uint8_t RecordSize;         // 40
    uint32_t KeyMarker;
};
#pragma pack(pop)

static_assert(sizeof(DirRecord) == DIR_RECORD_SIZE, "directory record layout");

// Sets of kinds for ArchiveFindEntry.
const int FIND_ENTRIES = 1;     // stored and compressed entries
const int FIND_VALUES = 2;      // value entries

// ---- Read side --------------------------------------------------------

extern FileHandle ArchiveReadHandle;
extern int32_t ArchiveEntryCount;

// Closes the previous read archive, opens path (null: the program's own
// file) and reads its directory trailer. Returns the new ArchiveReadHandle,
// or INVALID_FILE_HANDLE when the file cannot be opened or holds no trailer;
// a failed open keeps the previous directory in memory.
FileHandle ArchiveOpen(const char* path);

// Closes the read archive (its directory stays readable), or runs the write
// archive's close (appends the enciphered trailer). Any other handle is left
// open. Returns 0 only when the write archive's trailer could not be written.
int ArchiveClose(FileHandle handle);

// The first record, in order of addition, whose name matches (ignoring the
// case of ASCII letters, never looking past the 16-byte field); null when
// there is none or when that first record's kind is not in kinds.
const DirRecord* ArchiveFindEntry(const char* name, int kinds);

// UnpackedSize of the stored or compressed entry name, -1 when there is none.
int32_t ArchiveEntryUnpackedSize(const char* name);

// Record number index in order of addition (0 = added first), or null.
const DirRecord* ArchiveRecordAt(int32_t index);

// ---- Extraction -------------------------------------------------------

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

// Creates path and fills it with the entry's data (value entries included).
// 0 when the archive is not open, the entry is missing, the file cannot be
// created, or the data cannot be delivered whole; a failed transfer leaves
// the partly written file behind for the caller to deal with.
int ArchiveExtractToFile(const char* name, const char* path);

// Writes the stored or compressed entry's data to memory from destination;
// never more than limit bytes, whatever the record or the stream claims.
// A stored entry larger than limit delivers limit bytes and succeeds; a
// compressed entry must decode to at most limit bytes.
int ArchiveExtractToMemory(const char* name, uint8_t* destination, int32_t limit);

// Copies a value entry's bytes (at most 16) into buffer and its length into
// *length (when given). 0, with length 0, when there is no such value entry.
int ArchiveReadValue(const char* name, uint8_t* buffer, int32_t* length);

// Creates (or truncates) a file for writing; INVALID_FILE_HANDLE on failure.
FileHandle CreateOutputFile(const char* path);

// Moves one entry's data from source, already positioned at its DataOffset.
// *count: stored bytes to copy on entry (unused when decoding), bytes
// delivered on return.
int TransferEntryData(FileHandle source, TransferDestination destination, int32_t* count, uint32_t mode);

// The copy loop for data that is not decoded: 16 KiB pieces, un-XORed.
int CopyStoredData(FileHandle source, TransferDestination destination, int32_t* count, uint32_t mode);

// ---- Write side -------------------------------------------------------

extern FileHandle ArchiveWriteHandle;
extern int32_t ArchiveWriteCount;
extern int32_t ArchiveWriteOffset;

// Closes an open write archive, then creates path as a new one.
FileHandle ArchiveCreate(const char* path);

// Copies the stored bytes of the read archive's entry name verbatim to the
// end of the write archive and records it. options must be 0. 0 when either
// archive is not open, 32 records exist, the entry is missing, or the copy
// is short (the bytes written still count towards ArchiveWriteOffset).
int ArchiveCopyEntry(const char* name, int options);

// Fills the next free record of the write directory. A placeholder offset
// that is 0 or not below unpacked is recorded as -1. Returns 0, recording
// nothing, when 32 records exist or the name does not fit (1..15 characters).
int ArchiveAddRecord(const char* name, int kind, int xorKey, int32_t storedSize, int32_t unpackedSize,
                     int32_t dataOffset, int32_t placeholderOffset);

// Appends bytes to the write archive's data and advances ArchiveWriteOffset
// by what was written (the builder's way to place fresh entry data).
// Returns 1 when everything was written.
int ArchiveAppendData(const void* data, int32_t size);

#endif
