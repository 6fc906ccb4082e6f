/*
 * Tests a keyed stream cipher driven by Pc1SetKey and Pc1Crypt, where direction 1 enciphers and 0
 * deciphers, plus the XorBytes helper. Known-answer vectors come from a JSON file and are checked
 * in both directions. The remaining tests pin down behaviour the vectors do not show. A missing
 * key equals "Quill", and only ten key characters count. Cipher state carries from one Pc1Crypt
 * call to the next until Pc1SetKey resets it, and a zero-length call advances nothing.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "crypt/pc1.h"
#include "test_support.h"

namespace {

// Sets the key before every run, so each result starts from a fresh stream; data arrives by value,
// so the caller's buffer is left unchanged.
Bytes Crypt(const char* key, Bytes data, int direction)
{
    Pc1SetKey(key);
    Pc1Crypt(data.data(), static_cast<int32_t>(data.size()), direction);
    return data;
}

TEST(Pc1, MatchesKnownAnswerVectors)
{
    auto vectors = nlohmann::json::parse(ReadFileBytes(VectorPath("pc1.json")));
    ASSERT_FALSE(vectors.empty());
    for (const auto& v : vectors) {
        std::string keyText = v["key"].is_null() ? "" : v["key"].get<std::string>();
        // A JSON null key becomes nullptr rather than an empty string; keyText keeps the text
        // alive for as long as c_str is used.
        const char* key = v["key"].is_null() ? nullptr : keyText.c_str();
        Bytes plain = FromHex(v["encipher_plaintext_hex"]);
        Bytes cipher = FromHex(v["ciphertext_hex"]);
        SCOPED_TRACE(v["key"].dump());
        EXPECT_EQ(ToHex(Crypt(key, plain, 1)), ToHex(cipher));
        EXPECT_EQ(ToHex(Crypt(key, cipher, 0)), ToHex(plain));
    }
}

TEST(Pc1, NoKeyIsTheDefaultKey)
{
    Bytes data = RandomBytes(64, 1);
    // The seed differs per test so each test works on its own data.
    EXPECT_EQ(Crypt(nullptr, data, 1), Crypt("Quill", data, 1));
}

TEST(Pc1, OnlyTheFirstTenKeyCharactersCount)
{
    Bytes data = RandomBytes(64, 2);
    // The keys agree in their first ten characters and differ only after them, so the outputs must
    // match; the next line changes only the tenth character.
    EXPECT_EQ(Crypt("ABCDEFGHIJklmnopq", data, 1), Crypt("ABCDEFGHIJxyzuvwr", data, 1));
    EXPECT_NE(Crypt("ABCDEFGHIJ", data, 1), Crypt("ABCDEFGHIK", data, 1));
}

TEST(Pc1, StreamContinuesAcrossCalls)
{
    Bytes data = RandomBytes(80, 3);
    Bytes whole = Crypt("KNOT", data, 1);

    Bytes split = data;
    Pc1SetKey("KNOT");
    // Two 40-byte calls with no rekey must equal one 80-byte call, which shows the stream position
    // persists between calls.
    Pc1Crypt(split.data(), 40, 1);
    Pc1Crypt(split.data() + 40, 40, 1);
    EXPECT_EQ(split, whole);

    Bytes rekeyed = data;
    Pc1SetKey("KNOT");
    Pc1Crypt(rekeyed.data(), 40, 1);
    // Rekeying restarts the stream, so the second half gets the same keystream as the first and
    // differs from the one-call result.
    Pc1SetKey("KNOT");
    Pc1Crypt(rekeyed.data() + 40, 40, 1);
    EXPECT_TRUE(std::equal(rekeyed.begin(), rekeyed.begin() + 40, whole.begin()));
    EXPECT_FALSE(std::equal(rekeyed.begin() + 40, rekeyed.end(), whole.begin() + 40));
}

TEST(Pc1, ZeroLengthChangesNothing)
{
    Bytes data = RandomBytes(16, 4);
    Pc1SetKey("KNOT");
    uint8_t probe = 0x55;
    // A zero length must neither write the probe nor advance the stream; the next 16 bytes must
    // still match a freshly keyed run.
    Pc1Crypt(&probe, 0, 1);
    EXPECT_EQ(probe, 0x55);
    Pc1Crypt(data.data(), static_cast<int32_t>(data.size()), 1);
    EXPECT_EQ(data, Crypt("KNOT", RandomBytes(16, 4), 1));
}

TEST(Pc1, DecipherThenEncipherRestoresAnyBuffer)
{
    for (uint32_t seed = 10; seed < 20; seed++) {
        Bytes data = RandomBytes(100 + seed, seed);
        // Deciphering first and then enciphering must restore the data, for lengths 110 to 119.
        EXPECT_EQ(Crypt("KNOT", Crypt("KNOT", data, 0), 1), data);
    }
}

TEST(XorBytes, AppliesLowByteAndZeroIsIdentity)
{
    Bytes data = RandomBytes(32, 5);
    struct Case {
        int32_t key;
        uint8_t effective;
    } cases[] = {{0, 0}, {0x100, 0}, {0x5A, 0x5A}, {0x1234, 0x34}, {-1, 0xFF}};
    for (const Case& c : cases) {
        Bytes out = data;
        XorBytes(out.data(), static_cast<int32_t>(out.size()), c.key);
        for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], data[i] ^ c.effective) << c.key;
    }
}

}  // namespace
