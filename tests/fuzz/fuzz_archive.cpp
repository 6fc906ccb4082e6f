// A damaged or hostile archive-bearing file: trailer search, lookups,
// extraction to memory and to a file, and copying entries into a new archive.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

#include "archive/archive.h"
#include "crypt/pc1.h"
#include "fuzz_support.h"
#include "lzhuf/lzhuf.h"

// An input that starts with this tag holds its trailer in plain text, and
// the target enciphers it: a mutation of an enciphered trailer almost never
// deciphers to records, so only plain inputs reach odd offsets and sizes.
static const char PLAIN_TAG[] = "PLAIN";
static const size_t PLAIN_TAG_SIZE = sizeof(PLAIN_TAG) - 1;

static const std::string& WriteArchive(const uint8_t* data, size_t size)
{
    if (size < PLAIN_TAG_SIZE || memcmp(data, PLAIN_TAG, PLAIN_TAG_SIZE) != 0)
        return WriteScratch("archive", data, size);
    std::vector<uint8_t> file(data + PLAIN_TAG_SIZE, data + size);
    size_t records = file.size() / DIR_RECORD_SIZE;
    if (records > 0) {
        // The last record's Count says how long the trailer is.
        size_t n = file[file.size() - DIR_RECORD_SIZE];
        if (n < 1) n = 1;
        if (n > records) n = records;
        if (n > static_cast<size_t>(ARCHIVE_MAX_RECORDS)) n = ARCHIVE_MAX_RECORDS;
        Pc1SetKey(ARCHIVE_KEY);
        Pc1Crypt(file.data() + file.size() - n * DIR_RECORD_SIZE, static_cast<int32_t>(n * DIR_RECORD_SIZE), 1);
    }
    return WriteScratch("archive", file.data(), file.size());
}

static int64_t SizeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A failure always names its cause, a success never leaves one behind.
static void CheckCause(int result, const ArchiveReader& reader)
{
    if ((result != 0) != (reader.result == ARCHIVE_OK)) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WriteArchive(data, size);
    static ArchiveReader reader;
    static ArchiveWriter writer;
    if (!ArchiveReaderOpen(&reader, path.c_str())) {
        if (reader.result != ARCHIVE_NO_TRAILER) abort();
        return 0;
    }
    if (reader.count < 1 || reader.count > ARCHIVE_MAX_RECORDS) abort();
    CheckCause(ArchiveReaderCheckIntegrity(&reader), reader);

    ArchiveWriterCreate(&writer, ScratchPath("copy").c_str());
    for (int32_t i = 0; i < reader.count; i++) {
        const DirRecord* record = ArchiveReaderRecordAt(&reader, i);
        char name[ENTRY_NAME_SIZE + 1] = {0};
        memcpy(name, record->Name, ENTRY_NAME_SIZE);

        // Of records sharing a name, the first is the one every lookup uses.
        const DirRecord* first = ArchiveReaderFind(&reader, name, FIND_ENTRIES | FIND_VALUES);
        int32_t unpacked = first && first->Kind != ENTRY_VALUE ? first->UnpackedSize : -1;
        // The buffer is exactly as large as the limit, so any write past
        // the limit is caught.
        int32_t limit = unpacked < 0 ? 0 : (unpacked > (1 << 20) ? (1 << 20) : unpacked);
        std::vector<uint8_t> memory(static_cast<size_t>(limit));
        CheckCause(ArchiveReaderExtractToMemory(&reader, name, memory.data(), limit), reader);
        // Half the room: a compressed entry must fail rather than overrun.
        std::vector<uint8_t> half(static_cast<size_t>(limit / 2));
        CheckCause(ArchiveReaderExtractToMemory(&reader, name, half.data(), limit / 2), reader);

        uint8_t value[VALUE_MAX_LENGTH];
        int32_t length = -1;
        CheckCause(ArchiveReaderReadValue(&reader, name, value, &length), reader);
        if (length < 0 || length > VALUE_MAX_LENGTH) abort();

        // A file extraction that succeeds delivers exactly what the record
        // promises: the unpacked size of a stream, the stored size of stored data.
        int extracted = ArchiveReaderExtractToFile(&reader, name, ScratchPath("out").c_str());
        CheckCause(extracted, reader);
        if (extracted && first->Kind != ENTRY_VALUE) {
            int64_t expected = first->Kind == ENTRY_STORED ? first->StoredSize : first->UnpackedSize;
            if (SizeOf(ScratchPath("out")) != expected) {
                fprintf(stderr, "%s: kind %d stored %d unpacked %d, file of %lld bytes\n", name, first->Kind,
                        first->StoredSize, first->UnpackedSize, static_cast<long long>(SizeOf(ScratchPath("out"))));
                abort();
            }
        }
        int copied = ArchiveWriterCopyEntry(&writer, &reader, name);
        if ((copied != 0) != (writer.result == ARCHIVE_OK)) abort();
    }
    int copied = writer.count;
    ArchiveWriterClose(&writer);
    // What the writer made from entries that read back whole opens again.
    if (copied > 0 && !ArchiveReaderOpen(&reader, ScratchPath("copy").c_str())) abort();
    ArchiveReaderClose(&reader);
    return 0;
}
