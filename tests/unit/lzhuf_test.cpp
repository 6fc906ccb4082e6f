// The decoder: known-answer vectors, damaged streams, hooks, abort, memory
// room, and the streams a literal reading of the format gets wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "lzhuf/lzhuf.h"
#include "lzhuf_reference.h"
#include "test_support.h"

namespace {

struct Decoded {
    int result;
    Bytes output;
    int32_t bytesWritten;
};

// Decodes stream from a file, into a file or (room >= 0) into memory with
// guard bytes behind the room.
Decoded Decode(const Bytes& stream, int32_t room = -1)
{
    ScratchDir dir;
    WriteFileBytes(dir.Path("in.lzh"), stream);
    FileHandle source = FileOpenRead(dir.Path("in.lzh").c_str());
    EXPECT_NE(source, INVALID_FILE_HANDLE);
    Decoded d{};
    if (room >= 0) {
        Bytes memory(room + 64, 0xEE);
        LzhufSetMemoryDestination(memory.data(), room);
        d.result = LzhufDecode(source, INVALID_FILE_HANDLE);
        d.bytesWritten = LzhufBytesWritten;
        for (int32_t i = room; i < room + 64; i++) EXPECT_EQ(memory[i], 0xEE) << "written past the room at " << i;
        d.output.assign(memory.begin(), memory.begin() + std::min(room, std::max(d.bytesWritten, 0)));
    } else {
        FileHandle destination = FileCreate(dir.Path("out").c_str());
        d.result = LzhufDecode(source, destination);
        d.bytesWritten = LzhufBytesWritten;
        FileClose(destination);
        d.output = ReadFileBytes(dir.Path("out"));
    }
    FileClose(source);
    return d;
}

bool IsPrefix(const Bytes& part, const Bytes& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Hooks that record their calls; an optional action runs inside WrittenHook.
struct HookLog {
    int ticks = 0;
    std::vector<int32_t> written;
    std::function<void()> onWritten;
};
HookLog* CurrentLog = nullptr;

class Hooks {
public:
    explicit Hooks(HookLog& log)
    {
        CurrentLog = &log;
        TickHook = [] { CurrentLog->ticks++; };
        WrittenHook = [](int32_t n) {
            CurrentLog->written.push_back(n);
            if (CurrentLog->onWritten) CurrentLog->onWritten();
        };
    }
    ~Hooks()
    {
        TickHook = nullptr;
        WrittenHook = nullptr;
        CurrentLog = nullptr;
    }
};

TEST(LzhufDecode, VectorsDecodeToTheirOutputs)
{
    for (const char* name : {"empty", "random-5k", "text-10240", "text-50k", "zeros-100k"}) {
        SCOPED_TRACE(name);
        Bytes stream = ReadFileBytes(VectorPath(std::string("lzhuf/") + name + ".lzh"));
        Bytes expected = ReadFileBytes(VectorPath(std::string("lzhuf/") + name + ".out"));

        Decoded toFile = Decode(stream);
        EXPECT_EQ(toFile.result, 1);
        EXPECT_EQ(toFile.bytesWritten, static_cast<int32_t>(expected.size()));
        EXPECT_TRUE(toFile.output == expected);

        Decoded toMemory = Decode(stream, static_cast<int32_t>(expected.size()));
        EXPECT_EQ(toMemory.result, 1);
        EXPECT_TRUE(toMemory.output == expected);

        // The test's letter-of-the-format decoder agrees with the vectors too.
        LetterResult letter = LetterDecode(stream);
        EXPECT_TRUE(letter.ok);
        EXPECT_TRUE(letter.output == expected);
    }
}

// A stream of literals only, long enough for four chunks.
struct Fixture {
    Bytes data = RandomBytes(40000, 7);
    Bytes stream = TokenStream(Literals(data), static_cast<uint32_t>(data.size()));
};

TEST(LzhufDecode, DamagedStreamsFailAndKeepTheOutputUpToTheDamage)
{
    Fixture f;
    ASSERT_GT(f.stream.size(), 10u + 3 * 10240u);
    const size_t third = 10 + 2 * 10240;   // offset of the third stream chunk

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        size_t minimumOutput;
    };
    const Case cases[] = {
        {"bad magic in the first chunk", [](Bytes& s) { s[0] = 'X'; }, 0},
        {"bad size checksum", [](Bytes& s) { s[6] ^= 1; }, 0},
        {"bad magic in the second chunk", [](Bytes& s) { s[11] = 'X'; }, 0},
        {"bad checksum in the third chunk", [&](Bytes& s) { s[third + 100] ^= 0x40; }, 20000},
        {"bad length in the third chunk", [&](Bytes& s) { s[third + 5] = 0x30; }, 20000},
        {"short read inside the third chunk", [&](Bytes& s) { s.resize(third + 5000); }, 20000},
        {"file ends after two chunks", [&](Bytes& s) { s.resize(third); }, 20000},
        {"only the first chunk", [](Bytes& s) { s.resize(10); }, 0},
        {"empty file", [](Bytes& s) { s.clear(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = f.stream;
        c.damage(stream);
        for (int32_t room : {-1, 50000}) {
            Decoded d = Decode(stream, room);
            EXPECT_EQ(d.result, 0);
            EXPECT_TRUE(IsPrefix(d.output, f.data));
            EXPECT_GE(d.output.size(), c.minimumOutput);
            EXPECT_LT(d.output.size(), f.data.size());
            EXPECT_EQ(d.bytesWritten, static_cast<int32_t>(d.output.size()));
        }
    }
}

TEST(LzhufDecode, AbortFromWrittenHookStopsAfterThatBlock)
{
    Fixture f;
    HookLog log;
    log.onWritten = [] { LzhufAbort(); };
    Hooks hooks(log);
    Decoded d = Decode(f.stream);
    EXPECT_EQ(d.result, 0);
    ASSERT_EQ(log.written.size(), 2u);     // the full block, then what was waiting
    EXPECT_EQ(log.written[0], LZHUF_CHUNK_SIZE);
    EXPECT_LE(log.written[1], LZHUF_MAX_MATCH);
    EXPECT_EQ(d.bytesWritten, log.written[0] + log.written[1]);
    EXPECT_TRUE(IsPrefix(d.output, f.data));
}

TEST(LzhufDecode, HooksAreCalledAsOutputMoves)
{
    struct Case {
        const char* name;
        Bytes data;
        std::vector<int32_t> writes;
    };
    const Case cases[] = {
        {"empty", {}, {0}},
        {"one partial block", RandomBytes(5000, 3), {5000}},
        {"two exact blocks", RandomBytes(20480, 4), {10240, 10240, 0}},
        {"two and a bit", RandomBytes(25000, 5), {10240, 10240, 4520}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = TokenStream(Literals(c.data), static_cast<uint32_t>(c.data.size()));
        HookLog log;
        Hooks hooks(log);
        Decoded d = Decode(stream);
        EXPECT_EQ(d.result, 1);
        EXPECT_TRUE(d.output == c.data);
        EXPECT_EQ(log.written, c.writes);
        // One tick per 1024 bytes moved (in and out), plus one around every
        // block read or written.
        int moved = static_cast<int>(c.data.size() + stream.size());
        int blocks = static_cast<int>(stream.size() / LZHUF_CHUNK_SIZE + 2 + c.writes.size());
        EXPECT_GE(log.ticks, moved / 1024 + 1);
        EXPECT_LE(log.ticks, moved / 1024 + blocks + 1);
    }
}

TEST(LzhufDecode, MemoryOutputStaysWithinTheRoom)
{
    Bytes data = RandomBytes(30000, 11);
    Bytes stream = TokenStream(Literals(data), static_cast<uint32_t>(data.size()));

    Decoded exact = Decode(stream, 30000);
    EXPECT_EQ(exact.result, 1);
    EXPECT_TRUE(exact.output == data);

    Decoded roomy = Decode(stream, 30256);
    EXPECT_EQ(roomy.result, 1);
    EXPECT_EQ(roomy.bytesWritten, 30000);

    // A stated size beyond the room is refused before anything is written.
    Decoded tight = Decode(stream, 29999);
    EXPECT_EQ(tight.result, 0);
    EXPECT_EQ(tight.bytesWritten, 0);

    // A match running past the stated size (a damaged stream) is cut at the
    // room and fails; into a file it is written whole and fails as well.
    Bytes head = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    std::vector<TestToken> tokens = Literals(head);
    tokens.push_back({60, 8});
    Bytes overrun = TokenStream(tokens, 10);
    for (int32_t room : {10, 12}) {
        SCOPED_TRACE(room);
        Decoded d = Decode(overrun, room);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.bytesWritten, room);
        EXPECT_EQ(d.output[9], 'b');
    }
    Decoded toFile = Decode(overrun);
    EXPECT_EQ(toFile.result, 0);
    EXPECT_EQ(toFile.output.size(), 68u);
}

TEST(LzhufDecode, StatedSizeMustBeDeliveredFromRealBits)
{
    // The stream states more than its bits hold: decoding runs into bits
    // that are not there and fails instead of inventing output.
    Bytes data = RandomBytes(3000, 12);
    Decoded d = Decode(TokenStream(Literals(data), 3100));
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(IsPrefix(data, d.output));
    EXPECT_LT(d.output.size(), 3100u);
}

// Streams that a decoder reading the format to the letter gets wrong while
// reporting success: output under 8 bytes, and a last chunk that begins in
// the final 8 output bytes. The near-end rule stops its reading there.
TEST(LzhufDecode, ReadsTheFinalChunkTheNearEndRuleWouldSkip)
{
    for (size_t size = 1; size < 8; size++) {
        SCOPED_TRACE(size);
        Bytes data = RandomBytes(size, 20 + static_cast<uint32_t>(size));
        Bytes stream = TokenStream(Literals(data), static_cast<uint32_t>(size));
        Decoded d = Decode(stream);
        EXPECT_EQ(d.result, 1);
        EXPECT_TRUE(d.output == data);
        EXPECT_FALSE(LetterDecode(stream).output == data);
    }

    // Random literals cost about 8 bits each, so some size near one chunk's
    // worth puts the chunk boundary among the last 8 output bytes.
    int found = 0;
    for (size_t size = 10100; size < 10300; size++) {
        Bytes data = RandomBytes(size, 99);
        Bytes stream = TokenStream(Literals(data), static_cast<uint32_t>(size));
        LetterResult letter = LetterDecode(stream);
        if (letter.ok && letter.output == data) continue;
        found++;
        SCOPED_TRACE(size);
        Decoded d = Decode(stream);
        EXPECT_EQ(d.result, 1);
        EXPECT_TRUE(d.output == data);
    }
    EXPECT_GT(found, 0);
}

TEST(LzhufDecode, EndsWithinTheFinalLookAheadWithoutFailing)
{
    // A stream ending in a long match: its look-ahead goes past the last
    // byte while more than 8 output bytes remain, which a file ending there
    // cannot serve. That is not a failure of the stream.
    Bytes head = RandomBytes(100, 30);
    std::vector<TestToken> tokens = Literals(head);
    tokens.push_back({60, 100});
    Bytes data = head;
    data.insert(data.end(), head.begin(), head.begin() + 60);
    Bytes stream = TokenStream(tokens, static_cast<uint32_t>(data.size()));
    Decoded d = Decode(stream);
    EXPECT_EQ(d.result, 1);
    EXPECT_TRUE(d.output == data);
    EXPECT_FALSE(LetterDecode(stream).ok);
}

}  // namespace
