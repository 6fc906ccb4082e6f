// The integrity value of an archive-bearing file: computed over the file,
// and checked against the value entry of an open reader.
#include "archive/archive_internal.h"

// Computes three CRC-32s over the bytes before a trailer, split at the end of the PE headers and
// at the end of the sections' raw data. The checksum and certificate-directory fields are read as
// zeros, so signing leaves the value unchanged. The file streams through the caller's buffer, and
// the layout comes from the first piece. The reader's check compares the result with the INTEGRITY
// value entry.
static uint32_t Le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// CRC-32 (the polynomial of zip and PNG), four bytes a step over four
// tables built on first use.
static uint32_t CrcTable[4][256];

static void BuildCrcTable()
{
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
        CrcTable[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; n++)
        for (int t = 1; t < 4; t++) CrcTable[t][n] = CrcTable[0][CrcTable[t - 1][n] & 0xFF] ^ (CrcTable[t - 1][n] >> 8);
}

static uint32_t Crc32(uint32_t crc, const uint8_t* data, uint32_t length)
{
    crc = ~crc;
    for (; length >= 4; length -= 4, data += 4) {
        crc ^= Le32(data);
        crc = CrcTable[3][crc & 0xFF] ^ CrcTable[2][(crc >> 8) & 0xFF] ^ CrcTable[1][(crc >> 16) & 0xFF] ^
              CrcTable[0][crc >> 24];
    }
    for (; length; length--) crc = CrcTable[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

static void ZeroField(uint8_t* piece, uint32_t length, int32_t at, uint32_t width)
{
    for (uint32_t i = 0; at >= 0 && i < width; i++)
        if (static_cast<uint32_t>(at) + i < length) piece[at + i] = 0;
}

int ArchiveComputeIntegrity(FileHandle file, uint32_t end, uint8_t* buffer, int32_t size,
                            uint32_t crc[ARCHIVE_INTEGRITY_REGIONS])
{
    // Entry 1 of the first table is nonzero once the tables are built.
    if (!CrcTable[0][1]) BuildCrcTable();
    ArchiveImageLayout layout;
    uint32_t bounds[ARCHIVE_INTEGRITY_REGIONS];
    for (int r = 0; r < ARCHIVE_INTEGRITY_REGIONS; r++) crc[r] = 0;
    if (!FileSeek(file, 0)) return 0;
    for (uint32_t at = 0; at < end;) {
        uint32_t piece = end - at < static_cast<uint32_t>(size) ? end - at : static_cast<uint32_t>(size);
        if (FileRead(file, buffer, static_cast<int32_t>(piece)) != static_cast<int32_t>(piece)) return 0;
        if (at == 0) {
            // The layout comes from the same head whatever the buffer's size.
            ArchiveReadImageLayout(buffer, piece < static_cast<uint32_t>(ARCHIVE_HEAD_SIZE) ? static_cast<int32_t>(piece) : ARCHIVE_HEAD_SIZE, &layout);
            // The head lies only in the first piece; ZeroField leaves alone any part of a field
            // beyond the piece.
            ZeroField(buffer, piece, layout.checkSumAt, 4);
            ZeroField(buffer, piece, layout.certificateEntryAt, 8);
            bounds[0] = layout.headersEnd < end ? layout.headersEnd : end;
            bounds[1] = layout.imageEnd < end ? layout.imageEnd : end;
            // Sections that end before the headers give an empty middle region rather than a
            // reversed one.
            if (bounds[1] < bounds[0]) bounds[1] = bounds[0];
            bounds[2] = end;
        }
        // Each region takes its part of the piece.
        uint32_t done = 0;
        for (int r = 0; r < ARCHIVE_INTEGRITY_REGIONS; r++) {
            // Example: headersEnd 0x400, imageEnd 0x1600, end 0x2000, one piece: bytes 0 to 0x3FF
            // go to the first CRC, up to 0x15FF to the second, the rest to the third.
            if (bounds[r] <= at + done) continue;
            uint32_t stop = bounds[r] - at < piece ? bounds[r] - at : piece;
            crc[r] = Crc32(crc[r], buffer + done, stop - done);
            done = stop;
        }
        at += piece;
    }
    return 1;
}

int ArchiveReaderCheckIntegrity(ArchiveReader* reader)
{
    reader->result = ARCHIVE_OK;
    if (!reader->open) return Failed(&reader->result, ARCHIVE_NOT_OPEN);
    uint8_t value[VALUE_MAX_LENGTH];
    int32_t length;
    if (!ArchiveReaderReadValue(reader, ARCHIVE_INTEGRITY_NAME, value, &length)) {
        // A file with no INTEGRITY value entry passes, with the failed lookup's cause cleared.
        reader->result = ARCHIVE_OK;
        return 1;
    }
    uint32_t crc[ARCHIVE_INTEGRITY_REGIONS];
    if (!ArchiveComputeIntegrity(reader->file, reader->dataEnd, reader->buffer, ARCHIVE_COPY_BUFFER_SIZE, crc))
        return Failed(&reader->result, ARCHIVE_READ_ERROR);
    if (length != ARCHIVE_INTEGRITY_LENGTH) return Failed(&reader->result, ARCHIVE_BAD_INTEGRITY);
    for (int r = 0; r < ARCHIVE_INTEGRITY_REGIONS; r++)
        if (crc[r] != (value[4 * r] | (value[4 * r + 1] << 8) | (value[4 * r + 2] << 16) |
                       (static_cast<uint32_t>(value[4 * r + 3]) << 24)))
            return Failed(&reader->result, ARCHIVE_BAD_INTEGRITY);
    return 1;
}

int ArchiveCheckOwnFile()
{
    // The close runs even after a failed open; the directory stays in the default reader.
    int sound = ArchiveReaderOpen(&DefaultArchiveReader, 0) && ArchiveReaderCheckIntegrity(&DefaultArchiveReader);
    ArchiveReaderClose(&DefaultArchiveReader);
    return sound;
}
