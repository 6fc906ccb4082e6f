// Shared by the fuzz targets: the core reads files through the platform
// layer, so each input is put in a scratch file first.
#ifndef PINEMARSH_TESTS_FUZZ_FUZZ_SUPPORT_H
#define PINEMARSH_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// A per-process scratch path in /dev/shm (or /tmp), removed at exit.
const std::string& ScratchPath(const char* tag);

// Writes data to the scratch path of tag and returns that path.
const std::string& WriteScratch(const char* tag, const uint8_t* data, size_t size);

#endif
