/*
 * Reads and writes the settings entry: an 8-byte head of marker, version, a zero byte and a
 * little-endian body length, then NUL-ended key and value pairs. ReadSettingsRecord clears the
 * record, checks the head, then passes each pair to TakePair, which fills the field of a known key
 * and skips unknown ones. Any failing pair, or one that runs past the body, clears the whole
 * record again. WriteSettingsRecord emits only fields that differ from a cleared record, through
 * PutText and PutPair advancing one offset, and writes the head last, once the body fits.
 */
#include "setup/settings_entry.h"

#include <string.h>

#include "text/text.h"

namespace {

const char MARKER[4] = {'P', 'M', 'S', 'T'};
const char ALL_USERS[] = "all-users";

// Copies a value into a field when it fits with its NUL.
int TakeText(char* field, int width, const char* value, int length)
{
    // A value must leave room for its NUL: 128 characters into the 128-byte Publisher field are
    // refused.
    if (length >= width) return 0;
    // A key given twice leaves nothing of its first value behind.
    memset(field, 0, (size_t)width);
    memcpy(field, value, (size_t)length);
    return 1;
}

// "3,10,12": each a file index below SETTINGS_MAX_FILES.
int TakeIndexes(uint32_t* bits, const char* value)
{
    uint32_t result = 0;
    const char* p = value;
    for (;;) {
        int index = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            index = index * 10 + (*p++ - '0');
            // At most two digits and below 32: "07" gives 7, while "32" and "100" fail.
            if (++digits > 2 || index >= SETTINGS_MAX_FILES) return 0;
        }
        // An empty item fails the whole value, as in "3,,4" or a trailing comma in "3,".
        if (!digits) return 0;
        // An index named twice only sets the same bit again.
        result |= 1u << index;
        if (!*p) break;
        if (*p++ != ',') return 0;
    }
    *bits = result;
    return 1;
}

int TakePair(SettingsRecord* settings, const char* key, const char* value, int length)
{
    if (SameText(key, "publisher")) return TakeText(settings->Publisher, sizeof(settings->Publisher), value, length);
    if (SameText(key, "url")) return TakeText(settings->Url, sizeof(settings->Url), value, length);
    if (SameText(key, "display_icon"))
        return TakeText(settings->DisplayIcon, sizeof(settings->DisplayIcon), value, length);
    if (SameText(key, "copyright")) return TakeText(settings->Copyright, sizeof(settings->Copyright), value, length);
    if (SameText(key, "shortcut_scope")) {
        // Any value other than "all-users" sets 0, and a later pair overrides an earlier one.
        settings->AllUsersShortcuts = SameText(value, ALL_USERS) ? 1 : 0;
        return 1;
    }
    if (SameText(key, "keep_existing")) return TakeIndexes(&settings->KeepExisting, value);
    // Unknown keys succeed without changing anything, so the reader skips them.
    return 1;
}

// Appends key and value with their NULs at *at; 0 when they do not fit.
int PutPair(uint8_t* out, int32_t size, int32_t* at, const char* key, const char* value)
{
    const int32_t keyLength = TextLength(key) + 1, valueLength = TextLength(value) + 1;
    // Both NULs are counted: "url" with value "x" needs 4 + 2 = 6 bytes.
    if (*at + keyLength + valueLength > size) return 0;
    memcpy(out + *at, key, (size_t)keyLength);
    memcpy(out + *at + keyLength, value, (size_t)valueLength);
    *at += keyLength + valueLength;
    return 1;
}

// A field's text, which need not end inside it in a record filled by hand.
int PutText(uint8_t* out, int32_t size, int32_t* at, const char* key, const char* field, int width)
{
    if (!memchr(field, 0, (size_t)width)) return 0;
    // An empty field writes no pair, because a cleared record reads back as empty. A field without
    // a NUL fails the whole write.
    return !field[0] || PutPair(out, size, at, key, field);
}

}  // namespace

void ClearSettings(SettingsRecord* settings)
{
    memset(settings, 0, sizeof(*settings));
}

int ReadSettingsRecord(const uint8_t* data, int32_t size, SettingsRecord* settings)
{
    ClearSettings(settings);
    // A head with a non-zero byte 5 is refused like one with another version.
    if (!data || size < SETTINGS_HEAD_SIZE || memcmp(data, MARKER, 4) || data[4] != SETTINGS_VERSION || data[5])
        return 0;
    const int32_t body = data[6] | data[7] << 8;
    // The stated body must fit both the format's limit and the bytes actually given.
    if (body > SETTINGS_MAX_BODY || body > size - SETTINGS_HEAD_SIZE) return 0;
    const char* p = (const char*)data + SETTINGS_HEAD_SIZE;
    const char* end = p + body;
    while (p < end) {
        const char* key = p;
        const char* keyEnd = (const char*)memchr(key, 0, (size_t)(end - key));
        // An empty key, or a key without its NUL, stops the walk short of end, which fails the
        // record below. An empty body skips the loop and returns 1 with the record cleared.
        if (!keyEnd || keyEnd == key) break;
        const char* value = keyEnd + 1;
        // A key whose NUL is the body's last byte has no value and fails.
        const char* valueEnd = value < end ? (const char*)memchr(value, 0, (size_t)(end - value)) : 0;
        if (!valueEnd || !TakePair(settings, key, value, (int)(valueEnd - value))) break;
        p = valueEnd + 1;
    }
    // Every early break leaves p before end, so a record is taken whole or not at all.
    if (p != end) {
        ClearSettings(settings);
        return 0;
    }
    return 1;
}

int32_t WriteSettingsRecord(const SettingsRecord* settings, uint8_t* out, int32_t size)
{
    // The cap keeps the body within SETTINGS_MAX_BODY, which is what ReadSettingsRecord accepts.
    if (size > SETTINGS_MAX_SIZE) size = SETTINGS_MAX_SIZE;
    if (size < SETTINGS_HEAD_SIZE) return 0;
    int32_t at = SETTINGS_HEAD_SIZE;
    int ok = PutText(out, size, &at, "publisher", settings->Publisher, sizeof(settings->Publisher)) &&
             PutText(out, size, &at, "url", settings->Url, sizeof(settings->Url)) &&
             PutText(out, size, &at, "display_icon", settings->DisplayIcon, sizeof(settings->DisplayIcon)) &&
             PutText(out, size, &at, "copyright", settings->Copyright, sizeof(settings->Copyright)) &&
             (!settings->AllUsersShortcuts || PutPair(out, size, &at, "shortcut_scope", ALL_USERS));
    if (ok && settings->KeepExisting) {
        // Room for all 32 indexes at two digits and a comma each, plus the NUL. For example, bits
        // 3, 10 and 12 give "3,10,12".
        char indexes[3 * SETTINGS_MAX_FILES + 1];
        int length = 0;
        for (int i = 0; i < SETTINGS_MAX_FILES; i++) {
            if (!(settings->KeepExisting >> i & 1)) continue;
            if (length) indexes[length++] = ',';
            if (i >= 10) indexes[length++] = (char)('0' + i / 10);
            indexes[length++] = (char)('0' + i % 10);
        }
        indexes[length] = 0;
        ok = PutPair(out, size, &at, "keep_existing", indexes);
    }
    if (!ok) return 0;
    // The head is written only after every pair fitted. On failure 0 is returned and bytes from
    // offset 8 on may already hold pairs.
    memcpy(out, MARKER, 4);
    out[4] = SETTINGS_VERSION;
    out[5] = 0;
    const int32_t body = at - SETTINGS_HEAD_SIZE;
    out[6] = (uint8_t)(body & 0xFF);
    out[7] = (uint8_t)(body >> 8);
    // The returned length includes the 8-byte head.
    return at;
}
