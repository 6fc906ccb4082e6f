// A reader of a PE image's resources for the builder tests, written apart
// from mksetup's own so that each checks the other: where a resource lies,
// and the strings and numbers of a version resource.
#ifndef PINEMARSH_TESTS_BUILDER_PE_RESOURCES_H
#define PINEMARSH_TESTS_BUILDER_PE_RESOURCES_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

struct PeResource {
    bool found = false;
    size_t sizeField = 0;   // file offset of the data entry's size
    size_t data = 0;        // file offset of the data
    uint32_t size = 0;
};

// The first language of resource id of the given type in a 32-bit PE image.
PeResource FindPeResource(const std::vector<uint8_t>& image, uint32_t type, uint32_t id);

struct VersionResource {
    bool valid = false;
    uint16_t fileVersion[4] = {};
    uint16_t productVersion[4] = {};
    std::map<std::string, std::string> strings;   // of the first string table, ASCII
    std::string table;                            // its language and code page, "040904B0"
};

VersionResource ParseVersionResource(const uint8_t* data, size_t size);

#endif
