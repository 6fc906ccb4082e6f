// The configuration block: the decode of any head, and walks of FileList
// whatever FileCount and the names say; the search for a head in a program
// and the upgrade's rule of dropped files over what it finds. The same
// bytes are read as a settings entry, the configuration's extension.
#include <stdlib.h>
#include <string.h>

#include "install/upgrade_rules.h"
#include "setup/config_block.h"
#include "setup/settings_entry.h"
#include "text/text.h"

// A record read back is one the writer makes again, field for field; one
// turned down leaves the defaults.
static void CheckSettings(const uint8_t* data, size_t size)
{
    SettingsRecord settings, cleared, again;
    ClearSettings(&cleared);
    const int32_t length = size > SETTINGS_MAX_SIZE + 64 ? SETTINGS_MAX_SIZE + 64 : (int32_t)size;
    if (!ReadSettingsRecord(data, length, &settings)) {
        if (memcmp(&settings, &cleared, sizeof(settings))) abort();
        return;
    }
    uint8_t record[SETTINGS_MAX_SIZE];
    const int32_t written = WriteSettingsRecord(&settings, record, sizeof(record));
    if (written < SETTINGS_HEAD_SIZE || !ReadSettingsRecord(record, written, &again)) abort();
    if (memcmp(&settings, &again, sizeof(settings))) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckSettings(data, size);
    ConfigRecord block;
    memset(&block, 0, sizeof(block));
    if (size > 0) memcpy(&block, data, size < sizeof(block) ? size : sizeof(block));
    // An odd byte after the block marks the input as a plain body, so that
    // the walks see the fuzzer's names rather than deciphered noise.
    if (size > sizeof(block) && (data[sizeof(block)] & 1)) EncodeConfigBlock(&block);
    DecodeConfigBlock(&block);
    // What the stub relies on once a block is found sound.
    if (!ConfigBlockFault(&block)) {
        if (block.FileCount < 1 || !FileListName(&block, block.FileCount - 1)) abort();
        if (strnlen(block.ProductName, sizeof(block.ProductName)) >= sizeof(block.ProductName)) abort();
        if (strnlen(block.ProgressCaptionFormat, sizeof(block.ProgressCaptionFormat)) >= sizeof(block.ProgressCaptionFormat))
            abort();
    }

    // A head found is one; a version never drops a file it ships itself.
    const int32_t at = FindConfigHead(data, size > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)size);
    if (at >= 0) {
        uint32_t marker;
        int32_t length;
        memcpy(&marker, data + at, 4);
        memcpy(&length, data + at + 4, 4);
        if (marker != CONFIG_MARKER || length != CONFIG_BODY_LENGTH) abort();
    }
    for (int32_t i = 0; i < block.FileCount && i < SETTINGS_MAX_FILES; i++)
        if (IsDroppedFile(&block, i, &block)) abort();

    const char* const first = block.FileList;
    const char* const end = block.FileList + FILE_LIST_SIZE;
    int32_t count = block.FileCount < 0 ? 0 : (block.FileCount > 4096 ? 4096 : block.FileCount);
    for (int32_t i = 0; i <= count; i++) {
        const char* name = FileListName(&block, i);
        if (!name) break;
        if (name < first || name >= end || name + strnlen(name, end - name) >= end) abort();
        FindSubstringNoCase(name, "uninst");
        HasSuffixNoCase(name, ".exe");
    }
    return 0;
}
