#include "builder/inspect.h"

#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "ui/image_rules.h"

namespace {

// Calls found(offset, BodyLength) for every marker followed by a valid
// length whose block lies inside bytes; stops when found returns true.
template <typename Found>
void ScanConfigHeads(const std::vector<uint8_t>& bytes, Found found)
{
    for (size_t at = 0; at + sizeof(ConfigRecord) <= bytes.size(); at++) {
        uint32_t marker;
        int32_t length;
        std::memcpy(&marker, bytes.data() + at, 4);
        if (marker != CONFIG_MARKER) continue;
        std::memcpy(&length, bytes.data() + at + 4, 4);
        if (length <= 0 || length > CONFIG_MAX_BODY_LENGTH) continue;
        if (found(static_cast<long>(at), length)) return;
    }
}

}  // namespace

std::vector<long> FindConfiguredBlocks(const std::vector<uint8_t>& bytes)
{
    std::vector<long> blocks;
    ScanConfigHeads(bytes, [&blocks](long at, int32_t length) {
        if (length == CONFIG_BODY_LENGTH) blocks.push_back(at);
        return false;
    });
    return blocks;
}

long FindConfigBlock(const std::vector<uint8_t>& bytes)
{
    long configured = -1, fallback = -1;
    ScanConfigHeads(bytes, [&](long at, int32_t length) {
        if (length == CONFIG_BODY_LENGTH) configured = at;
        if (fallback < 0) fallback = at;
        return configured >= 0;
    });
    return configured >= 0 ? configured : fallback;
}

static std::string Field(const char* text, size_t width)
{
    return std::string(text, strnlen(text, width));
}

nlohmann::ordered_json ConfigJson(const ConfigRecord& block)
{
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < block.FileCount; i++) {
        const char* name = FileListName(&block, i);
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

std::string VerifyEntry(const std::string& file, const DirRecord& record)
{
    std::string name(record.Name, strnlen(record.Name, sizeof(record.Name)));
    if (record.Kind == ENTRY_VALUE) {
        int8_t length = static_cast<int8_t>(record.Count);
        return (length >= 0 && length <= VALUE_MAX_LENGTH) ? "" : "value length " + std::to_string(length) + " is not 0..16";
    }
    uint64_t size = std::filesystem::file_size(file);
    if (record.DataOffset < 0 || record.StoredSize < 0 || record.UnpackedSize < 0)
        return "negative offset or size in its record";
    if (static_cast<uint64_t>(record.DataOffset) + static_cast<uint64_t>(record.StoredSize) > size)
        return "data runs past the end of the file (offset " + std::to_string(record.DataOffset) + " + " +
               std::to_string(record.StoredSize) + " > " + std::to_string(size) + ")";
    if (record.Kind == ENTRY_STORED && record.StoredSize != record.UnpackedSize)
        return "stored size " + std::to_string(record.StoredSize) + " differs from unpacked size " +
               std::to_string(record.UnpackedSize);

    char scratch[] = "/tmp/mksetup-verify-XXXXXX";
    int fd = mkstemp(scratch);
    if (fd < 0) return "cannot create a scratch file";
    close(fd);
    int ok = ArchiveExtractToFile(name.c_str(), scratch);
    uint64_t delivered = std::filesystem::file_size(scratch);
    std::filesystem::remove(scratch);
    if (ok) return "";
    if (record.Kind == ENTRY_STORED) return "cannot be read whole";
    return "compressed stream is damaged: decoded " + std::to_string(delivered) + " of " +
           std::to_string(record.UnpackedSize) + " bytes";
}

std::string VerifyConfigBlock(const std::vector<uint8_t>& bytes, long at)
{
    if (at < 0 || static_cast<uint64_t>(at) + sizeof(ConfigRecord) > bytes.size())
        return "configuration block at " + std::to_string(at) + " lies outside the file";
    ConfigRecord block;
    std::memcpy(&block, bytes.data() + at, sizeof(block));
    DecodeConfigBlock(&block);
    const char* fault = ConfigBlockFault(&block);
    return fault ? "configuration block at " + std::to_string(at) + " is damaged: " + fault : "";
}

std::string VerifyImageEntry(const DirRecord& record)
{
    std::string name(record.Name, strnlen(record.Name, sizeof(record.Name)));
    int32_t size = ArchiveEntryUnpackedSize(name.c_str());
    if (size < 0) return "not an image entry";
    std::vector<uint8_t> image(static_cast<size_t>(size));
    if (!ArchiveExtractToMemory(name.c_str(), image.data(), size)) return "cannot be read whole";
    PreparedImage prepared;
    if (!PrepareImage(image.data(), static_cast<uint32_t>(image.size()), &prepared))
        return "not a BMP the setup can paint (its header, colour table or pixel bits do not fit its " +
               std::to_string(size) + " bytes)";
    return "";
}

bool IsSafeOutputName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
