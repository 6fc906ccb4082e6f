// PC1 (Pukall Cipher 1, 80-bit form) and the one-byte XOR.
//
// One process-wide cipher state: Pc1SetKey starts a stream, every Pc1Crypt
// call continues it. The keystream depends only on the key and on the
// plaintext seen so far, so deciphering a buffer and enciphering the result
// under a freshly set identical key restores the original bytes exactly.
#ifndef PINEMARSH_CRYPT_PC1_H
#define PINEMARSH_CRYPT_PC1_H

#include <stdint.h>

// Key of directory trailers and the key used when none is given.
extern const char ARCHIVE_KEY[];   // "KNOT"
extern const char DEFAULT_KEY[];   // "Quill"

// Sets the working key and clears the carried state. A null key selects
// DEFAULT_KEY; a key of more than 13 characters contributes its first 14
// bytes (only the first 10 influence the cipher); shorter keys are padded
// with zero bytes.
void Pc1SetKey(const char* key);

// Processes length bytes of buffer in place. direction 0 deciphers, any
// other value enciphers. A length of 0 or less changes nothing.
void Pc1Crypt(uint8_t* buffer, int32_t length, int direction);

// XORs every byte with the low 8 bits of key; key 0 leaves the buffer as is.
void XorBytes(uint8_t* buffer, int32_t length, int32_t key);

#endif
