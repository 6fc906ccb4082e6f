#include "crypt/pc1.h"

const char ARCHIVE_KEY[] = "KNOT";
const char DEFAULT_KEY[] = "Quill";

// The key buffer holds 14 bytes; only K[0..9] take part in the cipher.
static uint8_t Pc1Key[14];
static uint16_t Pc1S;
static uint16_t Pc1X;

void Pc1SetKey(const char* key)
{
    if (!key) key = DEFAULT_KEY;
    int length = 0;
    while (length < 14 && key[length]) length++;
    for (int i = 0; i < 14; i++) Pc1Key[i] = 0;
    // A key of 14 or more characters fills the buffer without a terminator;
    // a shorter one leaves zero padding behind it.
    for (int i = 0; i < length; i++) Pc1Key[i] = static_cast<uint8_t>(key[i]);
    Pc1S = 0;
    Pc1X = 0;
}

// The published PC1 key assembly: five 16-bit multiply-and-add steps over
// the key's big-endian word pairs; S and X carry over from byte to byte.
static uint8_t Pc1KeystreamByte()
{
    uint16_t inter = 0;
    uint16_t w = 0;
    for (int i = 0; i < 5; i++) {
        w = static_cast<uint16_t>(w ^ ((Pc1Key[2 * i] << 8) | Pc1Key[2 * i + 1]));
        Pc1X = static_cast<uint16_t>(Pc1X + i);
        uint16_t next = static_cast<uint16_t>(Pc1S + Pc1X * 0x4E35u + w * 0x015Au);
        Pc1S = static_cast<uint16_t>(w * 0x015Au);
        w = static_cast<uint16_t>(w * 0x4E35u + 1u);
        Pc1X = next;
        inter = static_cast<uint16_t>(inter ^ (w ^ Pc1X));
    }
    return static_cast<uint8_t>((inter >> 8) ^ (inter & 0xFF));
}

void Pc1Crypt(uint8_t* buffer, int32_t length, int direction)
{
    for (int32_t n = 0; n < length; n++) {
        uint8_t k = Pc1KeystreamByte();
        uint8_t c = buffer[n];
        if (direction == 0) c = static_cast<uint8_t>(c ^ k);
        // Plaintext feedback into the working key, in both directions.
        for (int j = 0; j < 10; j++) Pc1Key[j] = static_cast<uint8_t>(Pc1Key[j] ^ c);
        if (direction != 0) c = static_cast<uint8_t>(c ^ k);
        buffer[n] = c;
    }
}

void XorBytes(uint8_t* buffer, int32_t length, int32_t key)
{
    uint8_t x = static_cast<uint8_t>(key);
    if (key == 0 || x == 0) return;
    for (int32_t n = 0; n < length; n++) buffer[n] = static_cast<uint8_t>(buffer[n] ^ x);
}
