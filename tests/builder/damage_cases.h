// Damaged setup programs made from an intact one: the cases shared by the
// host test of mksetup (damage_test.cpp) and the end-to-end scenarios, which
// make them with the damage_setup tool; and setups mksetup would not make.
#ifndef PINEMARSH_TESTS_BUILDER_DAMAGE_CASES_H
#define PINEMARSH_TESTS_BUILDER_DAMAGE_CASES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "archive/archive.h"

typedef std::vector<uint8_t> Bytes;

struct DamageCase {
    const char* name;
    const char* what;
    // What `mksetup verify` says: a part of its output, or null when the
    // damage lies where verify cannot see it (verify then passes).
    const char* verify;
    // What the archive reader reports: the cause of the failed open when
    // entry is null, else of the failed extraction of entry; ARCHIVE_OK
    // when the file opens and every entry extracts.
    ArchiveResult cause;
    const char* entry;
    // Whether the file's integrity value still holds (a trailer rewritten
    // by the writer gets a fresh one).
    int intact;
};

extern const std::vector<DamageCase> DamageCases;

// The setup program setup (an intact one, as mksetup builds it) with the
// damage of case name; writes scratch files next to scratchPath. Throws
// std::runtime_error for an unknown case or a setup that lacks what the
// case needs.
Bytes MakeDamaged(const std::string& name, const Bytes& setup, const std::string& scratchPath);

// The setup program setup with image entry name cut to one white pixel (an
// 8-bit image keeps its header and colour table), stored, under a fresh
// integrity value: a tile mksetup refuses, as a builder that let it
// through made it.
Bytes WithOnePixelImage(const std::string& name, const Bytes& setup, const std::string& scratchPath);

#endif
