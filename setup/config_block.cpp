/*
 * Deciphers, enciphers and checks the configuration record in place. Encoding and decoding share
 * the 8-byte plain head (marker and BodyLength) and run PC1 over the body that follows it under
 * the default key. ConfigBlockFault and FileListName read an already deciphered record; the latter
 * walks the NUL-ended names of FileList without leaving its 512 bytes.
 */
#include "setup/config_block.h"

#include "crypt/pc1.h"

static uint8_t* BodyOf(ConfigRecord* block)
{
    // The body begins after Marker and BodyLength, 4 bytes each.
    return reinterpret_cast<uint8_t*>(block) + 8;
}

static uint32_t MarkerOf(const ConfigRecord* block)
{
    // Built byte by byte as little-endian, so "3U3G" compares equal to CONFIG_MARKER whatever the
    // host's byte order.
    const uint8_t* m = reinterpret_cast<const uint8_t*>(block->Marker);
    return static_cast<uint32_t>(m[0]) | (static_cast<uint32_t>(m[1]) << 8) |
           (static_cast<uint32_t>(m[2]) << 16) | (static_cast<uint32_t>(m[3]) << 24);
}

int DecodeConfigBlock(ConfigRecord* block)
{
    if (MarkerOf(block) != CONFIG_MARKER) return 0;
    int32_t length = block->BodyLength;
    // The cap is CONFIG_BODY_LENGTH and not CONFIG_MAX_BODY_LENGTH, so the cipher never runs past
    // the record.
    if (length <= 0 || length > CONFIG_BODY_LENGTH) return 0;
    // The key is set before every pass, so each pass starts from the same default key state.
    Pc1SetKey(0);
    Pc1Crypt(BodyOf(block), length, 0);
    return 1;
}

void EncodeConfigBlock(ConfigRecord* block)
{
    uint32_t marker = CONFIG_MARKER;
    for (int i = 0; i < 4; i++) block->Marker[i] = static_cast<char>(marker >> (8 * i));
    block->BodyLength = CONFIG_BODY_LENGTH;
    Pc1SetKey(0);
    // The last argument is 1 here and 0 in DecodeConfigBlock, the two directions of the same
    // cipher.
    Pc1Crypt(BodyOf(block), CONFIG_BODY_LENGTH, 1);
}

const char* FileListName(const ConfigRecord* block, int32_t index)
{
    if (index < 0) return 0;
    int32_t at = 0;
    for (int32_t i = 0;; i++) {
        int32_t end = at;
        while (end < FILE_LIST_SIZE && block->FileList[end]) end++;
        if (end >= FILE_LIST_SIZE) return 0;
        if (i == index) return block->FileList + at;
        at = end + 1;
    }
}

static int Terminated(const char* field, int width)
{
    for (int i = 0; i < width; i++)
        if (!field[i]) return 1;
    return 0;
}

const char* ConfigBlockFault(const ConfigRecord* block)
{
    if (MarkerOf(block) != CONFIG_MARKER || block->BodyLength <= 0 || block->BodyLength > CONFIG_BODY_LENGTH)
        return "no valid head";
    // FileCount is checked by asking for its last name: a count of 3 needs names 0 to 2 to end
    // inside FileList.
    if (block->FileCount < 1 || !FileListName(block, block->FileCount - 1)) return "FileCount does not match FileList";
    struct Text {
        const char* field;
        int width;
    };
    const Text texts[] = {
        {block->ProductName, sizeof(block->ProductName)},
        {block->ProductVersion, sizeof(block->ProductVersion)},
        {block->TitleText, sizeof(block->TitleText)},
        {block->SubtitleText, sizeof(block->SubtitleText)},
        {block->FooterText, sizeof(block->FooterText)},
        {block->FolderName, sizeof(block->FolderName)},
        {block->SubFolderName, sizeof(block->SubFolderName)},
        {block->AppWindowClass, sizeof(block->AppWindowClass)},
        {block->SamplesNoun, sizeof(block->SamplesNoun)},
        {block->StartupArguments, sizeof(block->StartupArguments)},
        {block->UninstallShortcutFormat, sizeof(block->UninstallShortcutFormat)},
        {block->ProgressCaptionFormat, sizeof(block->ProgressCaptionFormat)},
    };
    for (const Text& text : texts)
        if (!Terminated(text.field, text.width)) return "a text runs past its field";
    return 0;
}
