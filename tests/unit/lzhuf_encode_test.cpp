// The encoder: round trips through the product decoder and through a decoder
// that reads the format to the letter, for both parses.
#include <gtest/gtest.h>

#include <string>

#include "lzhuf/encode.h"
#include "lzhuf/lzhuf.h"
#include "lzhuf_reference.h"
#include "test_support.h"

namespace {

Bytes Text(size_t size, uint32_t seed)
{
    static const char* words[] = {"the", "setup", "installs", "a", "program", "into", "its", "folder",
                                  "and", "removes", "it", "again", "Pinemarsh", "window", "file", "of"};
    Bytes rng = RandomBytes(size, seed);
    std::string text;
    for (size_t i = 0; text.size() < size; i++) {
        text += words[rng[i % size] & 15];
        text += (rng[(i * 7) % size] & 31) == 0 ? ".\r\n" : " ";
    }
    return Bytes(text.begin(), text.begin() + size);
}

// Runs of random bytes with random lengths: many symbols, so the tree is
// rebuilt several times.
Bytes Runs(size_t size, uint32_t seed)
{
    Bytes rng = RandomBytes(size, seed);
    Bytes out;
    for (size_t i = 0; out.size() < size; i += 2) out.insert(out.end(), 3 + rng[i % size] % 20, rng[(i + 1) % size]);
    out.resize(size);
    return out;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes DecodeWithProduct(const Bytes& stream, int* result)
{
    ScratchDir dir;
    WriteFileBytes(dir.Path("in"), stream);
    FileHandle source = FileOpenRead(dir.Path("in").c_str());
    FileHandle destination = FileCreate(dir.Path("out").c_str());
    *result = LzhufDecode(source, destination);
    FileClose(source);
    FileClose(destination);
    return ReadFileBytes(dir.Path("out"));
}

void ExpectRoundTrip(const Bytes& data, LzhufParse parse)
{
    Bytes stream;
    ASSERT_TRUE(LzhufEncode(data.data(), data.size(), stream, parse));
    int result = 0;
    Bytes decoded = DecodeWithProduct(stream, &result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(decoded == data) << "product decoder, " << decoded.size() << " bytes";

    LetterResult letter = LetterDecode(stream);
    EXPECT_TRUE(letter.ok);
    EXPECT_TRUE(letter.output == data) << "letter decoder, " << letter.output.size() << " bytes";

    // Every chunk but the last is exactly one read long.
    size_t at = LZHUF_FIRST_CHUNK_SIZE;
    while (at < stream.size()) {
        size_t length = stream[at + 4] | stream[at + 5] << 8;
        ASSERT_GE(length, 7u);
        if (at + length < stream.size()) {
            EXPECT_EQ(length, static_cast<size_t>(LZHUF_CHUNK_SIZE));
        }
        at += length;
    }
    EXPECT_EQ(at, stream.size());
}

TEST(LzhufEncode, RoundTrips)
{
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"8 bytes", RandomBytes(8, 1)},
        {"9 bytes", RandomBytes(9, 2)},
        {"8 spaces", Bytes(8, ' ')},
        {"one output block", Text(10240, 3)},
        {"two output blocks", RandomBytes(20480, 4)},
        {"three output blocks", Text(30720, 5)},
        {"about one full chunk", RandomBytes(10160, 6)},
        {"text", Text(300000, 7)},
        {"random", RandomBytes(100000, 8)},
        {"zeros", Bytes(200000, 0)},
        {"runs", Runs(400000, 9)},
        {"text then random", Concat(Text(50000, 10), RandomBytes(50000, 11))},
        {"ends in a long match", Concat(RandomBytes(5000, 12), Bytes(200, 'x'))},
    };
    for (const Case& c : cases) {
        for (LzhufParse parse : {LzhufParse::Optimal, LzhufParse::Greedy}) {
            SCOPED_TRACE(std::string(c.name) + (parse == LzhufParse::Greedy ? ", greedy" : ", optimal"));
            ExpectRoundTrip(c.data, parse);
        }
    }
}

// The first size of a prefix of data whose stream needs a second chunk.
size_t FirstSizeWithTwoChunks(const Bytes& data)
{
    size_t low = 8, high = data.size();
    while (low < high) {
        size_t mid = (low + high) / 2;
        Bytes stream;
        bool encoded = LzhufEncode(data.data(), mid, stream);
        if (encoded && stream.size() <= LZHUF_FIRST_CHUNK_SIZE + LZHUF_CHUNK_SIZE) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

TEST(LzhufEncode, ChunkBoundariesNearTheEndOfTheOutput)
{
    // Every size around the one where the stream first needs a second chunk:
    // on the way the chunk boundary passes through the final 8 output bytes.
    // Incompressible data has no other parse of its tail, so the encoder may
    // refuse a few sizes; the builder stores those.
    struct Case {
        const char* name;
        Bytes data;
        int maxRefused;
    };
    const Case cases[] = {
        {"random", RandomBytes(12000, 40), 8},
        {"random then text", Concat(RandomBytes(9000, 41), Text(12000, 42)), 0},
        {"text then runs", Concat(Text(30000, 43), Runs(30000, 44)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t crossing = FirstSizeWithTwoChunks(c.data);
        ASSERT_LT(crossing, c.data.size() - 64);
        int refused = 0;
        for (size_t size = crossing - 64; size <= crossing + 64; size++) {
            SCOPED_TRACE(size);
            Bytes data(c.data.begin(), c.data.begin() + size);
            Bytes stream;
            if (!LzhufEncode(data.data(), data.size(), stream)) {
                refused++;
                continue;
            }
            ExpectRoundTrip(data, LzhufParse::Optimal);
        }
        EXPECT_LE(refused, c.maxRefused);
    }
}

TEST(LzhufEncode, StreamsInsideAnArchiveIgnoreWhatFollows)
{
    // In an archive a stream is followed by other entries: the next one may
    // even begin with a sound chunk header. Neither decoder may use it.
    Bytes text = Text(60000, 70);
    Bytes next;
    ASSERT_TRUE(LzhufEncode(text.data(), 5000, next));
    for (size_t size : {9u, 5000u, 30000u, 60000u}) {
        SCOPED_TRACE(size);
        Bytes data(text.begin(), text.begin() + size);
        Bytes stream;
        ASSERT_TRUE(LzhufEncode(data.data(), data.size(), stream));
        for (const Bytes& after : {RandomBytes(20000, 71), next}) {
            Bytes file = Concat(stream, after);
            int result = 0;
            EXPECT_TRUE(DecodeWithProduct(file, &result) == data);
            EXPECT_EQ(result, 1);
            LetterResult letter = LetterDecode(file);
            EXPECT_TRUE(letter.ok);
            EXPECT_TRUE(letter.output == data);
        }
    }
}

TEST(LzhufEncode, RefusesWhatNoStreamCanCarry)
{
    for (size_t size = 1; size < 8; size++) {
        Bytes data = RandomBytes(size, 50);
        Bytes stream = {1, 2, 3};
        EXPECT_FALSE(LzhufEncode(data.data(), data.size(), stream));
        EXPECT_TRUE(stream.empty());
    }
}

TEST(LzhufEncode, OptimalParseBeatsGreedy)
{
    Bytes data = Concat(Text(200000, 60), Runs(100000, 61));
    Bytes greedy, optimal;
    ASSERT_TRUE(LzhufEncode(data.data(), data.size(), greedy, LzhufParse::Greedy));
    ASSERT_TRUE(LzhufEncode(data.data(), data.size(), optimal, LzhufParse::Optimal));
    EXPECT_LT(optimal.size(), greedy.size());
}

}  // namespace
