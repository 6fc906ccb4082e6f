// Pure helpers behind mksetup's inspection commands.
#ifndef PINEMARSH_BUILDER_INSPECT_H
#define PINEMARSH_BUILDER_INSPECT_H

#include <stdint.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "setup/config_block.h"

// Offsets of the configuration blocks in bytes whose head is the one a
// configured stub carries (marker "3U3G", BodyLength 1052) and which lie
// wholly inside bytes, in file order.
std::vector<long> FindConfiguredBlocks(const std::vector<uint8_t>& bytes);

// Offset of the configuration block in a file's bytes: the first configured
// block; failing that, the first marker with any valid length whose block
// lies inside the file. -1 when none.
long FindConfigBlock(const std::vector<uint8_t>& bytes);

// The deciphered block's fields, keyed by their snake_case names.
nlohmann::ordered_json ConfigJson(const ConfigRecord& block);

// What an archive failure means, for messages.
const char* ArchiveResultText(ArchiveResult result);

// Empty when the entry of the open reader reads back whole (and, when
// compressed, decodes to exactly its UnpackedSize); else what is wrong.
std::string VerifyEntry(ArchiveReader* reader, const DirRecord& record);

// Empty when the configuration block at offset at of bytes deciphers to a
// record a builder could have written; else what is wrong.
std::string VerifyConfigBlock(const std::vector<uint8_t>& bytes, long at);

// Empty when the bytes before the open reader's trailer still give its
// integrity value (or when it has none: *present is then false); else which
// regions are damaged.
std::string VerifyIntegrity(ArchiveReader* reader, bool* present);

// What the file's PE headers say about a code signature: "" for none, else
// where its certificate table lies.
std::string SignatureText(ArchiveReader* reader);

// Empty when main, a "MAIN" stored whole (a signed uninstaller), opens as
// an archive-bearing file of its own whose integrity value holds; else what
// is wrong. *signature gets what SignatureText says of it.
std::string VerifyWholeUninstaller(const std::vector<uint8_t>& main, std::string* signature);

// Empty when the start-up image entry of the open reader is a BMP the stub
// paints; else what is wrong. The entry must already verify.
std::string VerifyImageEntry(ArchiveReader* reader, const DirRecord& record);

// Whether an entry name can be used as a file name inside a directory.
bool IsSafeOutputName(const std::string& name);

#endif
