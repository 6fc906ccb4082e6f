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
//   +--------------------------+  end of the archive: the end of the file,
//   | certificate table of a   |  or where a code signature's certificate
//   | signed PE image          |  table that ends the file begins
//   +--------------------------+  end of file
//
// Every file the writer makes carries the value entry "INTEGRITY": three
// CRC-32s (little-endian) of everything before the trailer, split in the
// regions of the PE image at its front (headers, the sections' raw data,
// everything after), with the two fields that signing rewrites (the PE
// CheckSum and the certificate-table directory entry) read as zeros. The
// writer pads the entry data to a multiple of 8 bytes, so that a signing tool
// appends its table right after the trailer.
//
// Entry kinds: stored (data XORed with XorKey when that is not 0),
// compressed (an LZHUF stream, never XORed), and value entries, whose up
// to 16 bytes of data lie inside the record itself from offset 23.
//
// State lives in caller-owned ArchiveReader and ArchiveWriter records, so
// that two readers opened on the same file can extract entries on two
// threads at once (opening deciphers the trailer with the process-wide
// cipher, so opens must not overlap). An all-zero record is a closed one:
// static instances need no initialiser. The classic entry points (ArchiveOpen,
// ArchiveExtractToFile, ArchiveCreate, ...) work on one default reader and one
// default writer. Results are 1 for success and 0 for failure, or
// INVALID_FILE_HANDLE for handles; every failure leaves its cause in the
// record's result.
#ifndef PINEMARSH_ARCHIVE_ARCHIVE_H
#define PINEMARSH_ARCHIVE_ARCHIVE_H

#include <stdint.h>

#include "lzhuf/lzhuf.h"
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

// Why an operation failed; ARCHIVE_OK after a success.
enum ArchiveResult {
    ARCHIVE_OK = 0,
    ARCHIVE_NOT_OPEN,           // the reader (or writer) is not open
    ARCHIVE_OPEN_FAILED,        // the file cannot be opened or created
    ARCHIVE_NO_TRAILER,         // no directory trailer ends the file
    ARCHIVE_NO_SUCH_ENTRY,      // no entry of that name, or the first one is of the other kind
    ARCHIVE_BAD_RECORD,         // an offset or size in the entry's record is negative
    ARCHIVE_READ_ERROR,         // the data runs past the trailer, or a read came back short
    ARCHIVE_WRITE_ERROR,        // a write came back short (disk full, no name given)
    ARCHIVE_BAD_CHUNK,          // a chunk of the compressed stream has a wrong header or checksum
    ARCHIVE_TRUNCATED,          // the compressed stream ends before the size it states
    ARCHIVE_ROOM_EXCEEDED,      // the data does not fit the memory it is read into
    ARCHIVE_SIZE_MISMATCH,      // the data is not as long as the record says
    ARCHIVE_CANCELLED,          // a progress hook stopped the transfer
    ARCHIVE_DIRECTORY_FULL,     // the write directory holds all its records
    ARCHIVE_BAD_NAME,           // an entry name of 0 or more than 15 characters
    ARCHIVE_BAD_INTEGRITY,      // the bytes before the trailer are not those the integrity value was made of
};

const char ARCHIVE_INTEGRITY_NAME[] = "INTEGRITY";
const int ARCHIVE_INTEGRITY_REGIONS = 3;
const int ARCHIVE_INTEGRITY_LENGTH = 4 * ARCHIVE_INTEGRITY_REGIONS;
const int32_t ARCHIVE_HEAD_SIZE = 4096;     // where the PE headers must lie to be seen
const int ARCHIVE_DATA_ALIGNMENT = 8;

// What the front's PE headers say about the file, as far as the archive
// cares: where the regions of the integrity value end, which fields signing
// rewrites, and where a certificate table lies. A front that is no PE image
// (or whose headers do not fit the head) has one region and no such fields.
struct ArchiveImageLayout {
    uint32_t headersEnd;            // SizeOfHeaders
    uint32_t imageEnd;              // end of the last section's raw data
    int32_t checkSumAt;             // -1 for none
    int32_t certificateEntryAt;     // -1 for none
    uint32_t certificateOffset;     // the certificate table, 0 and 0 for none
    uint32_t certificateSize;
};

// Reads the layout from the first length bytes of a file.
void ArchiveReadImageLayout(const uint8_t* head, int32_t length, ArchiveImageLayout* layout);

// Where the archive of a file of size bytes with that layout ends: where its
// certificate table begins when the table ends the file, else at size.
uint32_t ArchiveEndOf(const ArchiveImageLayout* layout, uint32_t size);

// Computes the integrity value of the first end bytes of file into crc,
// reading through buffer (at least ARCHIVE_HEAD_SIZE bytes). 0 on a short read.
int ArchiveComputeIntegrity(FileHandle file, uint32_t end, uint8_t* buffer, int32_t size,
                            uint32_t crc[ARCHIVE_INTEGRITY_REGIONS]);

const int32_t ARCHIVE_COPY_BUFFER_SIZE = 16384;

struct ArchiveReader {
    int open;
    FileHandle file;                            // valid while open
    int32_t count;                              // records of the last successful open
    uint32_t dataEnd;                           // where the trailer begins: entry data lies before it
    uint32_t archiveEnd;                        // where the trailer ends
    ArchiveResult result;
    LzhufHooks hooks;                           // for compressed entries; may be all null
    DirRecord directory[ARCHIVE_MAX_RECORDS];   // the trailer in file order, at the end
    uint8_t buffer[ARCHIVE_COPY_BUFFER_SIZE];   // stored-data copies; trailer candidates
    LzhufDecoder decoder;
};

struct ArchiveWriter {
    int open;
    FileHandle file;
    int32_t count;                              // records added since the create
    int32_t offset;                             // bytes written: the next entry's DataOffset
    ArchiveResult result;
    DirRecord directory[ARCHIVE_MAX_RECORDS];   // filled from the end, the first added last
    uint8_t buffer[ARCHIVE_HEAD_SIZE];          // reads the file back for its integrity value
};

// ---- Read side --------------------------------------------------------

// Closes reader, opens path (null: the program's own file) and reads its
// directory trailer, which ends the file or, in a signed PE image, the
// bytes before the certificate table. A failed open leaves the reader closed
// but keeps the previous directory in memory.
int ArchiveReaderOpen(ArchiveReader* reader, const char* path);

// Closes the file; the directory stays readable.
void ArchiveReaderClose(ArchiveReader* reader);

// The first record, in order of addition, whose name matches (ignoring the
// case of ASCII letters, never looking past the 16-byte field); null when
// there is none or when that first record's kind is not in kinds.
const DirRecord* ArchiveReaderFind(const ArchiveReader* reader, const char* name, int kinds);

// Record number index in order of addition (0 = added first), or null.
const DirRecord* ArchiveReaderRecordAt(const ArchiveReader* reader, int32_t index);

// Creates path and fills it with the entry's data (value entries included).
// Fails when the reader is not open, the entry is missing, the file cannot
// be created, or the data cannot be delivered whole or differs in length
// from its record; a failed transfer leaves the partly written file behind
// for the caller to deal with.
int ArchiveReaderExtractToFile(ArchiveReader* reader, const char* name, const char* path);

// Writes the stored or compressed entry's data to memory from destination;
// never more than limit bytes, whatever the record or the stream claims.
// A stored entry larger than limit delivers limit bytes and succeeds; a
// compressed entry must decode to at most limit bytes.
int ArchiveReaderExtractToMemory(ArchiveReader* reader, const char* name, uint8_t* destination, int32_t limit);

// Copies a value entry's bytes (at most 16) into buffer and its length into
// *length (when given). 0, with length 0, when there is no such value entry.
int ArchiveReaderReadValue(ArchiveReader* reader, const char* name, uint8_t* buffer, int32_t* length);

// The default reader and its state under the names the stub has always used.
extern ArchiveReader DefaultArchiveReader;
extern FileHandle& ArchiveReadHandle;       // meaningful while it is open
extern int32_t& ArchiveEntryCount;

// ArchiveReaderOpen on the default reader: its handle, or INVALID_FILE_HANDLE.
FileHandle ArchiveOpen(const char* path);

// Closes the default reader when handle is its file (its directory stays
// readable), or runs the default writer's close (appends the enciphered
// trailer) when handle is the writer's. Any other handle is left open.
// Returns 0 only when the write archive's trailer could not be written.
int ArchiveClose(FileHandle handle);

const DirRecord* ArchiveFindEntry(const char* name, int kinds);
const DirRecord* ArchiveRecordAt(int32_t index);

// UnpackedSize of the stored or compressed entry name, -1 when there is none.
int32_t ArchiveEntryUnpackedSize(const char* name);

// The default reader's extractions report progress through the decoder's
// TickHook and WrittenHook; ArchiveStop, called from them, cancels.
int ArchiveExtractToFile(const char* name, const char* path);
int ArchiveExtractToMemory(const char* name, uint8_t* destination, int32_t limit);
int ArchiveReadValue(const char* name, uint8_t* buffer, int32_t* length);
void ArchiveStop();

// Stops the reader's transfer in progress; for its hooks, on its thread.
void ArchiveReaderStop(ArchiveReader* reader);

// Whether the bytes before the trailer still give the integrity value; a
// file without one (made by an older builder) passes.
int ArchiveReaderCheckIntegrity(ArchiveReader* reader);

// Opens the program's own file in the default reader, checks its integrity
// and closes it: 1 when the archive is whole, 0 when it is damaged or there
// is no archive to check.
int ArchiveCheckOwnFile();

// ---- Write side -------------------------------------------------------

// Closes an open writer (appending its trailer), then creates path as a new
// archive-bearing file.
int ArchiveWriterCreate(ArchiveWriter* writer, const char* path);

// Copies the stored bytes of the reader's entry name verbatim to the end of
// the write archive and records it. Fails when either is not open, the
// directory is full, the entry is missing, or the copy is short (the bytes
// written still count towards the writer's offset).
int ArchiveWriterCopyEntry(ArchiveWriter* writer, ArchiveReader* reader, const char* name);

// Fills the next free record of the write directory. A placeholder offset
// that is 0 or not below unpacked is recorded as -1. Fails, recording
// nothing, when the directory is full (one record stays free for the
// integrity value) or the name does not fit (1..15 characters).
int ArchiveWriterAddRecord(ArchiveWriter* writer, const char* name, int kind, int xorKey, int32_t storedSize,
                           int32_t unpackedSize, int32_t dataOffset, int32_t placeholderOffset);

// Appends bytes to the archive's data and advances the writer's offset by
// what was written (the builder's way to place fresh entry data).
int ArchiveWriterAppend(ArchiveWriter* writer, const void* data, int32_t size);

// Pads the data to a multiple of 8 bytes, adds the integrity value and
// appends the enciphered trailer (none of this when no record was added),
// then closes the file. Fails when the file could not be completed.
int ArchiveWriterClose(ArchiveWriter* writer);

// The default writer, under the names the stub has always used.
extern ArchiveWriter DefaultArchiveWriter;
extern FileHandle& ArchiveWriteHandle;      // meaningful while it is open
extern int32_t& ArchiveWriteCount;
extern int32_t& ArchiveWriteOffset;

// ArchiveWriterCreate on the default writer: its handle, or INVALID_FILE_HANDLE.
FileHandle ArchiveCreate(const char* path);

// ArchiveWriterCopyEntry from the default reader; options must be 0.
int ArchiveCopyEntry(const char* name, int options);

int ArchiveAddRecord(const char* name, int kind, int xorKey, int32_t storedSize, int32_t unpackedSize,
                     int32_t dataOffset, int32_t placeholderOffset);
int ArchiveAppendData(const void* data, int32_t size);

#endif
