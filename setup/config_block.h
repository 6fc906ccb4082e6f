// The configuration block: every install parameter a setup stub carries,
// in one fixed-layout record of the stub's initialised data.
//
//   offset  size  field
//        0     4  Marker "3U3G"                          plain
//        4     4  BodyLength (bytes enciphered)          plain
//        8  1052  body, enciphered with PC1 under the default key:
//                 BodyOffset, reserved, FileList, the texts, FileCount,
//                 colours, TotalBytes, DesktopShortcut, reserved
//
// The builder writes the block enciphered into the stub image (EncodeConfigBlock);
// the stub deciphers it in place once at start-up (DecodeConfigBlock).
#ifndef PINEMARSH_SETUP_CONFIG_BLOCK_H
#define PINEMARSH_SETUP_CONFIG_BLOCK_H

#include <stddef.h>
#include <stdint.h>

const int CONFIG_BODY_LENGTH = 1052;        // the body of a configured stub
const int CONFIG_BLOCK_SIZE = 8 + CONFIG_BODY_LENGTH;
const int CONFIG_MAX_BODY_LENGTH = 2047;    // what the head may state at most
const int FILE_LIST_SIZE = 512;
const int SAMPLES_FIRST_INDEX = 10;         // files from here on go to "\Samples"

// Strings end with a NUL inside their field, so each holds one character
// less than its width.
struct ConfigRecord {
    char Marker[4];
    int32_t BodyLength;
    int32_t BodyOffset;
    uint8_t Reserved1[16];
    char FileList[FILE_LIST_SIZE];
    char ProductName[32];
    char ProductVersion[8];
    char TitleText[64];
    char SubtitleText[64];
    char FooterText[64];
    char FolderName[64];
    char SubFolderName[64];
    char AppWindowClass[32];
    char SamplesNoun[40];
    char StartupArguments[16];
    char UninstallShortcutFormat[16];
    char ProgressCaptionFormat[32];
    int32_t FileCount;
    uint32_t BackgroundColor;
    uint32_t GradientEndColor;
    int32_t TotalBytes;
    int32_t DesktopShortcut;
    uint8_t Reserved2[4];
};

static_assert(sizeof(ConfigRecord) == CONFIG_BLOCK_SIZE, "configuration block layout");
static_assert(offsetof(ConfigRecord, FileList) == 28, "configuration block layout");
static_assert(offsetof(ConfigRecord, ProductName) == 540, "configuration block layout");
static_assert(offsetof(ConfigRecord, FolderName) == 772, "configuration block layout");
static_assert(offsetof(ConfigRecord, ProgressCaptionFormat) == 1004, "configuration block layout");
static_assert(offsetof(ConfigRecord, FileCount) == 1036, "configuration block layout");
static_assert(offsetof(ConfigRecord, DesktopShortcut) == 1052, "configuration block layout");

// The stub's own record, enciphered in its image until WinMain deciphers it
// (defined by the entry; only the entry and the two front ends read it, and
// they pass it on to what they call).
extern ConfigRecord ConfigBlock;

// The marker as a little-endian 32-bit word.
const uint32_t CONFIG_MARKER = 0x47335533;

// Deciphers the body in place. Returns 1 when done, 0 when the head is not
// valid (no marker, or a BodyLength outside 1..1052: a longer body would run
// past the record) and nothing was changed.
int DecodeConfigBlock(ConfigRecord* block);

// The builder's inverse: writes the marker and a BodyLength of 1052 into the
// head and enciphers the body in place under the default key.
void EncodeConfigBlock(ConfigRecord* block);

// Why a deciphered block cannot be what a builder wrote, or null when it
// can: FileCount from 1 to the names the list holds, and every text ending
// inside its field. A block damaged in the file deciphers to noise from the
// damaged byte on, which these checks catch unless only the last fields
// (FileCount onwards) were hit.
const char* ConfigBlockFault(const ConfigRecord* block);

// Returns name number index of FileList (0 = the first), or null when the
// list ends before it: a walk never leaves the 512 bytes of the field,
// whatever FileCount says, and a name must end with its NUL inside them.
const char* FileListName(const ConfigRecord* block, int32_t index);

#endif
