/*
 * Helpers for the inspection commands: they find and decipher the configuration block in a file's
 * bytes, and they check an open ArchiveReader's entries, integrity value, images and trailing
 * signature bytes. Each check returns an empty string when all is well; otherwise it returns one
 * message built from ArchiveResultText and the figures involved, ready to print. The Verify
 * functions that take a reader need it already opened by ArchiveReaderOpen, while
 * VerifyWholeUninstaller opens and closes its own reader over a temporary copy. Both block
 * searches share ScanConfigHeads, which looks only at each candidate's marker and length.
 */
#include "builder/inspect.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "ui/image_rules.h"

namespace {

// Calls found(offset, BodyLength) for every marker followed by a valid
// length whose block lies inside bytes; stops when found returns true.
template <typename Found>
void ScanConfigHeads(const std::vector<uint8_t>& bytes, Found found)
{
    // The scan moves one byte at a time, so a block at any offset is found, and it stops where a
    // whole ConfigRecord would no longer fit; memcpy reads the unaligned marker and length.
    for (size_t at = 0; at + sizeof(ConfigRecord) <= bytes.size(); at++) {
        uint32_t marker;
        int32_t length;
        std::memcpy(&marker, bytes.data() + at, 4);
        if (marker != CONFIG_MARKER) continue;
        std::memcpy(&length, bytes.data() + at + 4, 4);
        // A length of zero or less, or above the largest body, is skipped as a chance match of the
        // marker.
        if (length <= 0 || length > CONFIG_MAX_BODY_LENGTH) continue;
        // A true return from found ends the scan early.
        if (found(static_cast<long>(at), length)) return;
    }
}

}  // namespace

std::vector<long> FindConfiguredBlocks(const std::vector<uint8_t>& bytes)
{
    std::vector<long> blocks;
    ScanConfigHeads(bytes, [&blocks](long at, int32_t length) {
        // Returning false keeps the scan going, so every configured block is listed.
        if (length == CONFIG_BODY_LENGTH) blocks.push_back(at);
        return false;
    });
    return blocks;
}

long FindConfigBlock(const std::vector<uint8_t>& bytes)
{
    long configured = -1, fallback = -1;
    // Example: a valid marker of another length at 100 and a configured block at 500 give 500;
    // with only the first, the result is 100. The scan stops at the first configured block.
    ScanConfigHeads(bytes, [&](long at, int32_t length) {
        if (length == CONFIG_BODY_LENGTH) configured = at;
        if (fallback < 0) fallback = at;
        return configured >= 0;
    });
    return configured >= 0 ? configured : fallback;
}

static std::string Field(const char* text, size_t width)
{
    // strnlen keeps a field that fills its whole width without a terminator from being read past
    // its end.
    return std::string(text, strnlen(text, width));
}

nlohmann::ordered_json ConfigJson(const ConfigRecord& block)
{
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < block.FileCount; i++) {
        const char* name = FileListName(&block, i);
        // The list stops at the first index FileListName gives no name for, so it may be shorter
        // than file_count.
        if (!name) break;
        names.push_back(name);
    }
    auto text = [](const auto& member) { return Field(member, sizeof(member)); };
    return {
        {"file_list", names},
        {"file_count", block.FileCount},
        {"product_name", text(block.ProductName)},
        {"product_version", text(block.ProductVersion)},
        {"title_text", text(block.TitleText)},
        {"subtitle_text", text(block.SubtitleText)},
        {"footer_text", text(block.FooterText)},
        {"folder_name", text(block.FolderName)},
        {"sub_folder_name", text(block.SubFolderName)},
        {"app_window_class", text(block.AppWindowClass)},
        {"samples_noun", text(block.SamplesNoun)},
        {"startup_arguments", text(block.StartupArguments)},
        {"uninstall_shortcut_format", text(block.UninstallShortcutFormat)},
        {"progress_caption_format", text(block.ProgressCaptionFormat)},
        {"background_color", block.BackgroundColor},
        {"gradient_end_color", block.GradientEndColor},
        {"total_bytes", block.TotalBytes},
        {"desktop_shortcut", block.DesktopShortcut},
    };
}

const char* ArchiveResultText(ArchiveResult result)
{
    switch (result) {
    case ARCHIVE_OK: return "no failure";
    case ARCHIVE_NOT_OPEN: return "the archive is not open";
    case ARCHIVE_OPEN_FAILED: return "the file cannot be opened or created";
    case ARCHIVE_NO_TRAILER: return "no directory trailer at its end";
    case ARCHIVE_NO_SUCH_ENTRY: return "no such entry";
    case ARCHIVE_BAD_RECORD: return "negative offset or size in its record";
    case ARCHIVE_READ_ERROR: return "data runs past the end of the archive";
    case ARCHIVE_WRITE_ERROR: return "cannot be written in full (disk full?)";
    case ARCHIVE_BAD_CHUNK: return "compressed stream is damaged: a chunk fails its check";
    case ARCHIVE_TRUNCATED: return "compressed stream is damaged: it ends before its stated size";
    case ARCHIVE_ROOM_EXCEEDED: return "data is larger than the room for it";
    case ARCHIVE_SIZE_MISMATCH: return "data is not as long as its record says";
    case ARCHIVE_CANCELLED: return "cancelled";
    case ARCHIVE_DIRECTORY_FULL: return "the directory is full";
    case ARCHIVE_BAD_NAME: return "an entry name must have 1 to 15 characters";
    case ARCHIVE_BAD_INTEGRITY: return "the bytes before the trailer do not give its integrity value";
    }
    // This is reached for any value not listed in the switch.
    return "unknown failure";
}

std::string VerifyEntry(ArchiveReader* reader, const DirRecord& record)
{
    std::string name(record.Name, strnlen(record.Name, sizeof(record.Name)));
    if (record.Kind == ENTRY_VALUE) {
        // A value entry has no data to extract; its Count holds the length read as a signed byte,
        // so, for example, 200 becomes -56 and is reported.
        int8_t length = static_cast<int8_t>(record.Count);
        return (length >= 0 && length <= VALUE_MAX_LENGTH) ? "" : "value length " + std::to_string(length) + " is not 0..16";
    }
    char scratch[] = "/tmp/mksetup-verify-XXXXXX";
    // mkstemp creates a unique scratch file; it is closed at once because the extraction opens it
    // again by path.
    int fd = mkstemp(scratch);
    if (fd < 0) return "cannot create a scratch file";
    close(fd);
    int ok = ArchiveReaderExtractToFile(reader, name.c_str(), scratch);
    // The size is taken before removal, so a failure can report how much was delivered.
    uint64_t delivered = std::filesystem::file_size(scratch);
    std::filesystem::remove(scratch);
    if (ok) return "";
    std::string problem = ArchiveResultText(reader->result);
    // A read error names the stored range, a bad record gets no detail, and the other failures
    // give the bytes delivered against UnpackedSize.
    if (reader->result == ARCHIVE_READ_ERROR)
        problem += " (offset " + std::to_string(record.DataOffset) + " + " + std::to_string(record.StoredSize) + ")";
    else if (reader->result != ARCHIVE_BAD_RECORD)
        problem += " (delivered " + std::to_string(delivered) + " of " + std::to_string(record.UnpackedSize) + " bytes)";
    return problem;
}

std::string VerifyIntegrity(ArchiveReader* reader, bool* present)
{
    uint8_t value[VALUE_MAX_LENGTH];
    int32_t length = 0;
    *present = ArchiveReaderReadValue(reader, ARCHIVE_INTEGRITY_NAME, value, &length) != 0;
    if (!*present) return "";
    // The value holds one four-byte CRC per region, checked below against the computed ones.
    if (length != ARCHIVE_INTEGRITY_LENGTH) return "value of " + std::to_string(length) + " bytes, not 12";
    std::vector<uint8_t> buffer(ARCHIVE_COPY_BUFFER_SIZE);
    uint32_t crc[ARCHIVE_INTEGRITY_REGIONS];
    if (!ArchiveComputeIntegrity(reader->file, reader->dataEnd, buffer.data(), int32_t(buffer.size()), crc))
        return "the file cannot be read up to its trailer";
    // Rewinds to read the head from offset 0, capped at dataEnd, to learn where the headers and
    // the program image end.
    FileSeek(reader->file, 0);
    FileRead(reader->file, buffer.data(), int32_t(std::min<uint32_t>(reader->dataEnd, ARCHIVE_HEAD_SIZE)));
    ArchiveImageLayout layout;
    ArchiveReadImageLayout(buffer.data(), int32_t(std::min<uint32_t>(reader->dataEnd, ARCHIVE_HEAD_SIZE)), &layout);
    const uint32_t headers = std::min(layout.headersEnd, reader->dataEnd);
    // The bounds are clamped to dataEnd and kept in order; for example, headersEnd 1024, imageEnd
    // 90000 and dataEnd 80000 give 0, 1024, 80000, 80000. They serve only to name the damaged
    // ranges.
    const uint32_t bounds[] = {0, headers, std::max(headers, std::min(layout.imageEnd, reader->dataEnd)), reader->dataEnd};
    const char* names[] = {"the PE headers", "the program image", "the archive's entry data"};
    std::string damaged;
    for (int r = 0; r < ARCHIVE_INTEGRITY_REGIONS; r++) {
        // The stored CRC is assembled least significant byte first, whatever the host's byte
        // order.
        uint32_t stored = value[4 * r] | value[4 * r + 1] << 8 | value[4 * r + 2] << 16 | uint32_t(value[4 * r + 3]) << 24;
        if (stored == crc[r]) continue;
        damaged += std::string(damaged.empty() ? "" : ", ") + names[r] + " (bytes " + std::to_string(bounds[r]) + "-" +
                   std::to_string(bounds[r + 1]) + ")";
    }
    return damaged.empty() ? "" : "damaged: " + damaged;
}

std::string SignatureText(ArchiveReader* reader)
{
    // Bytes past the archive's end are reported as a certificate table; when the file ends with
    // the archive, there is none.
    if (reader->archiveEnd == FileSize(reader->file)) return "";
    return "certificate table of " + std::to_string(FileSize(reader->file) - reader->archiveEnd) +
           " bytes at offset " + std::to_string(reader->archiveEnd) + " (not checked here: osslsigncode verify or signtool verify does)";
}

std::string VerifyWholeUninstaller(const std::vector<uint8_t>& main, std::string* signature)
{
    signature->clear();
    // The reader opens by path, so main is copied to an anonymous temporary file reached through
    // its /proc/self/fd path; fflush puts the bytes there first, and the unique_ptr closes the
    // file on every return.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
    if (!file || std::fwrite(main.data(), 1, main.size(), file.get()) != main.size() || std::fflush(file.get()) != 0)
        return "cannot be copied to a temporary file for checking";
    static ArchiveReader reader;
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(file.get()));
    if (!ArchiveReaderOpen(&reader, path.c_str())) return std::string("its own archive: ") + ArchiveResultText(reader.result);
    bool present = false;
    std::string problem = VerifyIntegrity(&reader, &present);
    // A whole uninstaller must carry an integrity value, so its absence is itself the problem.
    if (!present) problem = "its own archive has no integrity value";
    *signature = SignatureText(&reader);
    // The signature text is read from the reader's file above, so the close comes after it.
    ArchiveReaderClose(&reader);
    return problem.empty() ? "" : "its own archive: " + problem;
}

std::string VerifyConfigBlock(const std::vector<uint8_t>& bytes, long at)
{
    // The cast to uint64_t keeps at plus the record size from overflowing.
    if (at < 0 || static_cast<uint64_t>(at) + sizeof(ConfigRecord) > bytes.size())
        return "configuration block at " + std::to_string(at) + " lies outside the file";
    ConfigRecord block;
    // The block is copied into a local record, so deciphering works on the copy, leaves bytes as
    // read and does not depend on the offset's alignment.
    std::memcpy(&block, bytes.data() + at, sizeof(block));
    DecodeConfigBlock(&block);
    const char* fault = ConfigBlockFault(&block);
    return fault ? "configuration block at " + std::to_string(at) + " is damaged: " + fault : "";
}

std::string VerifyImageEntry(ArchiveReader* reader, const DirRecord& record)
{
    std::string name(record.Name, strnlen(record.Name, sizeof(record.Name)));
    int32_t size = record.UnpackedSize;
    // A value entry has no data, and a negative size is refused before it could reach the
    // allocation.
    if (record.Kind == ENTRY_VALUE || size < 0) return "not an image entry";
    std::vector<uint8_t> image(static_cast<size_t>(size));
    // The image is extracted whole into memory, because PrepareImage checks the header, colour
    // table and bits against the full byte count.
    if (!ArchiveReaderExtractToMemory(reader, name.c_str(), image.data(), size))
        return std::string("cannot be read whole: ") + ArchiveResultText(reader->result);
    PreparedImage prepared;
    if (!PrepareImage(image.data(), static_cast<uint32_t>(image.size()), &prepared))
        return "not a BMP the setup can paint (its header, colour table or pixel bits do not fit its " +
               std::to_string(size) + " bytes)";
    return "";
}

bool IsSafeOutputName(const std::string& name)
{
    // Rejecting empty, ".", "..", any slash and an embedded NUL keeps the name to a single entry
    // inside the chosen directory.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
