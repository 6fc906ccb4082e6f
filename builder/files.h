// Whole-file reads and all-or-nothing writes for mksetup's commands: a
// result is written under a partial name beside its target and renamed
// into place only once it is whole, so a failed command leaves no file
// that looks complete.
#ifndef PINEMARSH_BUILDER_FILES_H
#define PINEMARSH_BUILDER_FILES_H

#include <stdint.h>

#include <string>
#include <vector>

// Reads all of path into bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// The name a result for target is written under until it is whole.
std::string PartialName(const std::string& target);

// Renames partial to target. On failure removes partial and throws a
// CommandError naming target.
void PublishPartial(const std::string& partial, const std::string& target);

// Removes a partial result that will not be published.
void DiscardPartial(const std::string& partial);

#endif
