// The decoder: known-answer vectors, damaged streams and their causes,
// hooks, stopping, memory room, decoders side by side, the one-at-a-time
// entry points, and the streams a literal reading of the format gets wrong.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "lzhuf/lzhuf.h"
#include "lzhuf_reference.h"
#include "test_support.h"

namespace {

struct Decoded {
    int result;
    LzhufResult cause;   // not told by the one-at-a-time entry points
    Bytes output;
    int32_t bytesWritten;
};

// A decoder as a caller may find its storage: full of leftovers.
std::unique_ptr<LzhufDecoder> DirtyDecoder()
{
    std::unique_ptr<LzhufDecoder> decoder(new LzhufDecoder);
    memset(decoder.get(), 0xCD, sizeof(LzhufDecoder));
    return decoder;
}

// Decodes stream from a file, into a file or (room >= 0) into memory with
// guard bytes behind the room. shared: through the one-at-a-time entry
// points instead of a decoder of the test's own.
Decoded Decode(const Bytes& stream, int32_t room = -1, const LzhufHooks* hooks = nullptr, bool shared = false,
               LzhufDecoder* decoder = nullptr)
{
    std::unique_ptr<LzhufDecoder> own = DirtyDecoder();
    if (!decoder) decoder = own.get();
    ScratchDir dir;
    WriteFileBytes(dir.Path("in.lzh"), stream);
    FileHandle source = FileOpenRead(dir.Path("in.lzh").c_str());
    EXPECT_NE(source, INVALID_FILE_HANDLE);
    Decoded d{};
    Bytes memory;
    LzhufOutput output = {INVALID_FILE_HANDLE, nullptr, 0};
    if (room >= 0) {
        memory.assign(room + 64, 0xEE);
        output.memory = memory.data();
        output.room = room;
    } else {
        output.file = FileCreate(dir.Path("out").c_str());
    }
    if (shared) {
        LzhufSetMemoryDestination(output.memory, output.room);
        d.result = LzhufDecode(source, output.file);
        d.bytesWritten = LzhufBytesWritten;
    } else {
        d.bytesWritten = -7;
        d.result = LzhufDecodeStream(decoder, source, output, hooks, &d.bytesWritten);
        d.cause = decoder->result;
    }
    if (room >= 0) {
        for (int32_t i = room; i < room + 64; i++) EXPECT_EQ(memory[i], 0xEE) << "written past the room at " << i;
        d.output.assign(memory.begin(), memory.begin() + std::min(room, std::max(d.bytesWritten, 0)));
    } else {
        FileClose(output.file);
        d.output = ReadFileBytes(dir.Path("out"));
    }
    FileClose(source);
    if (!shared) {
        EXPECT_EQ(d.result == 1, d.cause == LZHUF_OK);
    }
    return d;
}

bool IsPrefix(const Bytes& part, const Bytes& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Hooks that record their calls in their context; an optional action runs
// inside the written hook.
struct HookLog {
    int ticks = 0;
    std::vector<int32_t> written;
    std::function<void()> onWritten;

    LzhufHooks Hooks()
    {
        LzhufHooks hooks;
        hooks.tick = [](void* context) { static_cast<HookLog*>(context)->ticks++; };
        hooks.written = [](void* context, int32_t n) {
            HookLog* log = static_cast<HookLog*>(context);
            log->written.push_back(n);
            if (log->onWritten) log->onWritten();
        };
        hooks.context = this;
        return hooks;
    }
};

// The process-wide hooks of the one-at-a-time entry points, for one test.
HookLog* SharedLog = nullptr;
class SharedHooks {
public:
    explicit SharedHooks(HookLog& log)
    {
        SharedLog = &log;
        TickHook = [] { SharedLog->ticks++; };
        WrittenHook = [](int32_t n) {
            SharedLog->written.push_back(n);
            if (SharedLog->onWritten) SharedLog->onWritten();
        };
    }
    ~SharedHooks()
    {
        TickHook = nullptr;
        WrittenHook = nullptr;
        SharedLog = nullptr;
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

        for (int32_t room : {-1, static_cast<int32_t>(expected.size())}) {
            Decoded shared = Decode(stream, room, nullptr, true);
            EXPECT_EQ(shared.result, 1);
            EXPECT_EQ(shared.bytesWritten, static_cast<int32_t>(expected.size()));
            EXPECT_TRUE(shared.output == expected);
        }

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
        LzhufResult cause;
    };
    const Case cases[] = {
        {"bad magic in the first chunk", [](Bytes& s) { s[0] = 'X'; }, 0, LZHUF_BAD_HEADER},
        {"bad size checksum", [](Bytes& s) { s[6] ^= 1; }, 0, LZHUF_BAD_HEADER},
        {"first chunk cut short", [](Bytes& s) { s.resize(9); }, 0, LZHUF_BAD_HEADER},
        {"size over 2 GiB", [](Bytes& s) {
             s[9] = 0x80;
             uint32_t sum = LZHUF_CHECKSUM_BASE + s[6] + s[7] + s[8] + s[9];
             s[2] = static_cast<uint8_t>(sum);
             s[3] = static_cast<uint8_t>(sum >> 8);
         }, 0, LZHUF_BAD_HEADER},
        {"bad magic in the second chunk", [](Bytes& s) { s[11] = 'X'; }, 0, LZHUF_BAD_CHUNK},
        {"bad checksum in the third chunk", [&](Bytes& s) { s[third + 100] ^= 0x40; }, 20000, LZHUF_BAD_CHUNK},
        {"bad length in the third chunk", [&](Bytes& s) { s[third + 5] = 0x30; }, 20000, LZHUF_BAD_CHUNK},
        {"length under a header in the third chunk", [&](Bytes& s) { s[third + 4] = 5, s[third + 5] = 0; }, 20000,
         LZHUF_BAD_CHUNK},
        {"short read inside the third chunk", [&](Bytes& s) { s.resize(third + 5000); }, 20000, LZHUF_TRUNCATED},
        {"file ends inside a chunk header", [&](Bytes& s) { s.resize(third + 3); }, 20000, LZHUF_TRUNCATED},
        {"file ends after two chunks", [&](Bytes& s) { s.resize(third); }, 20000, LZHUF_TRUNCATED},
        {"only the first chunk", [](Bytes& s) { s.resize(10); }, 0, LZHUF_TRUNCATED},
        {"empty file", [](Bytes& s) { s.clear(); }, 0, LZHUF_BAD_HEADER},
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
            EXPECT_EQ(d.cause, c.cause);

            Decoded shared = Decode(stream, room, nullptr, true);
            EXPECT_EQ(shared.result, 0);
            EXPECT_TRUE(shared.output == d.output);
            EXPECT_EQ(shared.bytesWritten, d.bytesWritten);
        }
    }
}

TEST(LzhufDecode, WriteErrorFails)
{
    Fixture f;
    ScratchDir dir;
    WriteFileBytes(dir.Path("in.lzh"), f.stream);
    FileHandle source = FileOpenRead(dir.Path("in.lzh").c_str());
    FileHandle full = FileCreate("/dev/full");
    ASSERT_NE(full, INVALID_FILE_HANDLE);
    std::unique_ptr<LzhufDecoder> decoder = DirtyDecoder();
    int32_t delivered = -1;
    LzhufOutput output = {full, nullptr, 0};
    EXPECT_EQ(LzhufDecodeStream(decoder.get(), source, output, nullptr, &delivered), 0);
    EXPECT_EQ(decoder->result, LZHUF_WRITE_ERROR);
    EXPECT_EQ(delivered, 0);
    FileClose(full);
    FileClose(source);
}

TEST(LzhufDecode, StopFromWrittenHookStopsAfterThatBlock)
{
    Fixture f;
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "LzhufAbort" : "LzhufStop");
        std::unique_ptr<LzhufDecoder> decoder = DirtyDecoder();
        HookLog log;
        if (shared) {
            log.onWritten = [] { LzhufAbort(); };
        } else {
            LzhufDecoder* stopped = decoder.get();
            log.onWritten = [stopped] { LzhufStop(stopped); };
        }
        LzhufHooks hooks = log.Hooks();
        SharedHooks sharedHooks(log);
        Decoded d = shared ? Decode(f.stream, -1, nullptr, true) : Decode(f.stream, -1, &hooks, false, decoder.get());
        EXPECT_EQ(d.result, 0);
        if (!shared) {
            EXPECT_EQ(d.cause, LZHUF_STOPPED);
        }
        ASSERT_EQ(log.written.size(), 2u);     // the full block, then what was waiting
        EXPECT_EQ(log.written[0], LZHUF_CHUNK_SIZE);
        EXPECT_LE(log.written[1], LZHUF_MAX_MATCH);
        EXPECT_EQ(d.bytesWritten, log.written[0] + log.written[1]);
        EXPECT_TRUE(IsPrefix(d.output, f.data));
    }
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
        LzhufHooks hooks = log.Hooks();
        Decoded d = Decode(stream, -1, &hooks);
        EXPECT_EQ(d.result, 1);
        EXPECT_TRUE(d.output == c.data);
        EXPECT_EQ(log.written, c.writes);

        HookLog sharedLog;
        SharedHooks sharedHooks(sharedLog);
        Decoded shared = Decode(stream, -1, nullptr, true);
        EXPECT_EQ(shared.result, 1);
        EXPECT_EQ(sharedLog.written, log.written);
        EXPECT_EQ(sharedLog.ticks, log.ticks);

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
    EXPECT_EQ(tight.cause, LZHUF_ROOM_EXCEEDED);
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
        EXPECT_EQ(d.cause, LZHUF_ROOM_EXCEEDED);
        EXPECT_EQ(d.bytesWritten, room);
        EXPECT_EQ(d.output[9], 'b');
    }
    Decoded toFile = Decode(overrun);
    EXPECT_EQ(toFile.result, 0);
    EXPECT_EQ(toFile.cause, LZHUF_SIZE_MISMATCH);
    EXPECT_EQ(toFile.output.size(), 68u);
}

TEST(LzhufDecode, StatedSizeMustBeDeliveredFromRealBits)
{
    // The stream states more than its bits hold: decoding runs into bits
    // that are not there and fails instead of inventing output.
    Bytes data = RandomBytes(3000, 12);
    Decoded d = Decode(TokenStream(Literals(data), 3100));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.cause, LZHUF_TRUNCATED);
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

// Two decodes in progress at once must not touch each other's state: one
// runs whole inside the other's hooks, then both run on threads of their own.
TEST(LzhufDecode, DecodersWorkSideBySide)
{
    Bytes textStream = ReadFileBytes(VectorPath("lzhuf/text-50k.lzh"));
    Bytes text = ReadFileBytes(VectorPath("lzhuf/text-50k.out"));
    Fixture f;

    std::unique_ptr<LzhufDecoder> outer = DirtyDecoder();
    std::vector<Decoded> inner;
    HookLog log;
    log.onWritten = [&] { inner.push_back(Decode(f.stream, static_cast<int32_t>(f.data.size()))); };
    LzhufHooks hooks = log.Hooks();
    Decoded d = Decode(textStream, -1, &hooks, false, outer.get());
    EXPECT_EQ(d.result, 1);
    EXPECT_TRUE(d.output == text);
    ASSERT_GE(inner.size(), 5u);
    for (const Decoded& i : inner) {
        EXPECT_EQ(i.result, 1);
        EXPECT_TRUE(i.output == f.data);
    }

    struct Job {
        const Bytes* stream;
        const Bytes* expected;
        int32_t room;
        int failures = 0;
    };
    Job jobs[] = {{&textStream, &text, -1}, {&f.stream, &f.data, static_cast<int32_t>(f.data.size())},
                  {&textStream, &text, static_cast<int32_t>(text.size())}, {&f.stream, &f.data, -1}};
    std::vector<std::thread> threads;
    for (Job& job : jobs) {
        threads.emplace_back([&job] {
            std::unique_ptr<LzhufDecoder> decoder = DirtyDecoder();
            for (int round = 0; round < 20; round++) {
                Decoded d = Decode(*job.stream, job.room, nullptr, false, decoder.get());
                if (d.result != 1 || d.output != *job.expected) job.failures++;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (const Job& job : jobs) EXPECT_EQ(job.failures, 0);
}

}  // namespace
