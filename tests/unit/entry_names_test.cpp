/*
 * Checks the entry names the stub looks up: FormatFileEntryName writes File plus the decimal
 * index, and each fixed name fits the trailer's name field.
 */
#include "setup/entry_names.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "archive/archive.h"

TEST(EntryNames, FileEntryNames)
{
    struct Case {
        int index;
        const char* name;
    } cases[] = {
        {0, "File0"}, {1, "File1"}, {9, "File9"}, {10, "File10"}, {24, "File24"}, {105, "File105"},
        {INT_MAX, "File2147483647"},
    };
    for (const Case& c : cases) {
        char out[FILE_ENTRY_NAME_SIZE];
        // The '#' fill shows the call writes its own NUL; INT_MAX gives the longest name, 14
        // characters.
        std::memset(out, '#', sizeof(out));
        FormatFileEntryName(out, c.index);
        EXPECT_STREQ(out, c.name) << c.index;
    }
}

// Every name the stub looks up fits the trailer's 15-character name field.
TEST(EntryNames, FitTheTrailer)
{
    EXPECT_LT(std::strlen(MAIN_ENTRY_NAME), (size_t)ENTRY_NAME_SIZE);
    for (const char* name : ImageEntryNames) EXPECT_LT(std::strlen(name), (size_t)ENTRY_NAME_SIZE) << name;
    EXPECT_LE(FILE_ENTRY_NAME_SIZE, ENTRY_NAME_SIZE);
}
