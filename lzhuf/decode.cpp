// LZHUF decoder over the chunked stream described in lzhuf.h.
//
// Output is decoded straight into a block buffer that is preceded by the
// last 4096 bytes of output, so a match is a plain backward copy and the
// ring buffer of the format needs no separate store. Bits are taken from a
// buffer of the machine's word, topped up once per symbol (64 bits) or
// once more before a position (32 bits). The first bits of a symbol are
// looked up in a table of the top of the tree; the walk goes on from there.
//
// Soundness over the letter of the format: bits past the end of the stream
// (a missing chunk, a damaged one, or the bytes after a short last chunk)
// are supplied as zeros but counted; the decode fails as soon as a symbol
// uses one of them, and never merely because the look-ahead went there.
// The last chunk is read whenever bits are still wanted, so short streams
// and streams whose last chunk starts in their final 8 output bytes decode
// from their real bits.
#include "lzhuf/lzhuf.h"

#include <string.h>

namespace {

// What runs once per block, chunk or run of symbols stays out of the symbol
// loop, which needs every register it can get (a 32-bit stub has few).
#define OUT_OF_LINE __attribute__((noinline))
#define HOT inline __attribute__((always_inline))

const int32_t STEPS_PER_TICK = 1024;
const int WORD_BITS = static_cast<int>(sizeof(LzhufBits)) * 8;
const int BIT_BUFFER_LOW = WORD_BITS - 8;   // at or below this the buffer is topped up
// A symbol takes at most 21 bits, its position at most 14.
const bool TOP_UP_FOR_POSITION = BIT_BUFFER_LOW < 21 + 14;

inline uint8_t* OutStart(LzhufDecoder* d) { return d->work + LZHUF_RING_SIZE; }
inline uint8_t* OutEnd(LzhufDecoder* d) { return d->work + LZHUF_RING_SIZE + LZHUF_CHUNK_SIZE; }

inline uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

void Fail(LzhufDecoder* d, LzhufResult cause)
{
    if (!d->failed) d->result = cause;
    d->failed = true;
}

void CallTick(LzhufDecoder* d)
{
    if (d->hooks.tick) d->hooks.tick(d->hooks.context);
}

// A block of n bytes holds a sound chunk: magic, a length that fits, and
// the checksum of the body. Returns the chunk length, or -1 when the block
// is damaged and -2 when the file ends inside it.
int32_t CheckChunk(const uint8_t* block, int32_t n)
{
    if (n < LZHUF_HEADER_SIZE) return -2;
    if (Le16(block) != LZHUF_MAGIC) return -1;
    int32_t length = static_cast<int32_t>(Le16(block + 4));
    if (length < LZHUF_HEADER_SIZE || length > LZHUF_CHUNK_SIZE) return -1;
    if (length > n) return -2;
    uint32_t sum = LZHUF_CHECKSUM_BASE;
    for (int32_t i = LZHUF_HEADER_SIZE; i < length; i++) sum += block[i];
    if ((sum & 0xFFFF) != Le16(block + 2)) return -1;
    return length;
}

// Delivers n bytes from the start of the output block.
OUT_OF_LINE void WriteOut(LzhufDecoder* d, int32_t n)
{
    CallTick(d);
    LzhufOutput& out = d->output;
    if (out.memory) {
        int32_t take = n < out.room ? n : out.room;
        if (take < n) Fail(d, LZHUF_ROOM_EXCEEDED);
        memcpy(out.memory, OutStart(d), take);
        out.memory += take;
        out.room -= take;
        n = take;
    } else {
        int32_t written = FileWrite(out.file, OutStart(d), n);
        if (written != n) Fail(d, LZHUF_WRITE_ERROR);
        n = written;
    }
    d->written += n;
    if (d->hooks.written) d->hooks.written(d->hooks.context, n);
}

// The output block is full: write it and keep its tail as history.
OUT_OF_LINE void FlushBlock(LzhufDecoder* d)
{
    d->steps += static_cast<int32_t>(OutEnd(d) - d->stepOutput);
    d->stepOutput = OutStart(d);
    WriteOut(d, LZHUF_CHUNK_SIZE);
    d->delivered += LZHUF_CHUNK_SIZE;
    memcpy(d->work, OutEnd(d) - LZHUF_RING_SIZE, LZHUF_RING_SIZE);
}

// Reads the next chunk into the input buffer. False once the stream has no
// more (readable) input; from then on only phantom bits are supplied.
OUT_OF_LINE bool ReadChunk(LzhufDecoder* d, uint32_t produced)
{
    if (d->inputEnded) return false;
    d->steps += static_cast<int32_t>(d->cursor - d->stepInput);
    d->stepInput = d->cursor;
    if (d->lastChunkRead || d->failed || produced >= d->expected) {
        d->inputEnded = true;
        return false;
    }
    // A read that returns nothing must not find the previous header here.
    memcpy(d->input, "\x78\x56\x34\x12", 4);
    int32_t n = FileRead(d->source, d->input, LZHUF_CHUNK_SIZE);
    int32_t length = CheckChunk(d->input, n);
    if (length < 0) {
        d->inputEnded = true;
        d->inputEndCause = length == -2 ? LZHUF_TRUNCATED : LZHUF_BAD_CHUNK;
    } else {
        // Only a full chunk can be followed by another one.
        d->lastChunkRead = length < LZHUF_CHUNK_SIZE;
        d->cursor = d->input + LZHUF_HEADER_SIZE;
        d->end = d->input + length;
        d->stepInput = d->cursor;
    }
    CallTick(d);
    return !d->inputEnded;
}

// Tops the bit buffer up to more than BIT_BUFFER_LOW bits, byte by byte,
// across chunk boundaries and past the end of the input.
OUT_OF_LINE void FillBitsSlow(LzhufDecoder* d, uint32_t produced)
{
    while (d->count <= BIT_BUFFER_LOW) {
        LzhufBits byte = 0;
        if (d->cursor < d->end) {
            byte = *d->cursor++;
        } else if (ReadChunk(d, produced)) {
            continue;
        } else {
            d->phantom += 8;
        }
        d->bits |= byte << (BIT_BUFFER_LOW - d->count);
        d->count += 8;
    }
}

OUT_OF_LINE bool ReadExpectedSize(LzhufDecoder* d)
{
    int32_t n = FileRead(d->source, d->input, LZHUF_FIRST_CHUNK_SIZE);
    bool sound = CheckChunk(d->input, n) == LZHUF_FIRST_CHUNK_SIZE;
    if (sound) {
        const uint8_t* p = d->input + LZHUF_HEADER_SIZE;
        d->expected = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    CallTick(d);
    return sound;
}

// Copies a match whose end would pass the output block, flushing on the way.
OUT_OF_LINE uint8_t* CopyAcrossBlock(LzhufDecoder* d, uint8_t* op, int32_t distance, int32_t length)
{
    uint8_t* const outEnd = OutEnd(d);
    while (length-- > 0) {
        *op = *(op - distance);
        if (++op == outEnd) {
            FlushBlock(d);
            op = OutStart(d);
        }
    }
    return op;
}

// Reads a word at cursor, which has at least 8 bytes behind it.
HOT void TopUpBits(LzhufBits& bits, int32_t& count, const uint8_t*& cursor)
{
    LzhufBits word;
    memcpy(&word, cursor, sizeof(word));
    word = sizeof(word) == 8 ? static_cast<LzhufBits>(__builtin_bswap64(word))
                             : static_cast<LzhufBits>(__builtin_bswap32(static_cast<uint32_t>(word)));
    bits |= word >> count;
    cursor += (WORD_BITS - 1 - count) >> 3;
    count |= BIT_BUFFER_LOW;
}

// Fills the entries of prefixes that reach node at depth (prefix the bits
// taken so far) and marks the nodes above the table's depth.
OUT_OF_LINE void FillTop(LzhufTopTable& table, const LzhufTree& t, unsigned node, int depth, unsigned prefix)
{
    unsigned c = t.child[node];
    if (depth == LZHUF_TOP_BITS || c >= static_cast<unsigned>(LZHUF_NODES)) {
        int spread = LZHUF_TOP_BITS - depth;
        uint16_t entry = static_cast<uint16_t>(node | depth << 10);
        for (unsigned i = prefix << spread, n = 1u << spread; n > 0; i++, n--) table.top[i] = entry;
        if (depth == LZHUF_TOP_BITS) return;
    } else {
        FillTop(table, t, c, depth + 1, prefix << 1);
        FillTop(table, t, c + 1, depth + 1, prefix << 1 | 1);
    }
    table.marked[node] = 1;
    table.list[table.listed++] = static_cast<uint16_t>(node);
}

OUT_OF_LINE void RefreshTop(LzhufTopTable& table, const LzhufTree& t)
{
    while (table.listed > 0) table.marked[table.list[--table.listed]] = 0;
    FillTop(table, t, LZHUF_ROOT, 0, 0);
    table.stale = false;
}

// Walks the tree by the bits, the first few at once, and counts the symbol
// found. The tree stays a Huffman tree of weights summing to at most
// 0x8000, so no code is longer than 21 bits, which one top-up provides.
HOT unsigned DecodeSymbol(LzhufTree& t, LzhufTopTable& table, LzhufBits& bits, int32_t& count)
{
    if (table.stale) RefreshTop(table, t);
    unsigned entry = table.top[bits >> (WORD_BITS - LZHUF_TOP_BITS)];
    unsigned taken = entry >> 10;
    bits <<= taken;
    count -= static_cast<int32_t>(taken);
    unsigned c = t.child[entry & 1023];
    while (c < static_cast<unsigned>(LZHUF_NODES)) {
        c = t.child[c + static_cast<unsigned>(bits >> (WORD_BITS - 1))];
        bits <<= 1;
        count--;
    }
    c -= LZHUF_NODES;
    LzhufTreeUpdate(t, c, table);
    return c;
}

// Returns the match distance, 1..4096.
HOT int32_t DecodeDistance(const LzhufPositionTable& positions, LzhufBits& bits, int32_t& count)
{
    unsigned i = static_cast<unsigned>(bits >> (WORD_BITS - 8));
    int extra = positions.extra[i];
    unsigned low = static_cast<unsigned>(bits >> (WORD_BITS - 8 - extra)) & 63;
    bits <<= 8 + extra;
    count -= 8 + extra;
    return static_cast<int32_t>((positions.upper[i] | low) + 1);
}

HOT void CopyMatch(uint8_t* op, int32_t distance, int32_t length)
{
    const uint8_t* from = op - distance;
    if (distance >= 8) {
        for (int32_t k = 0; k < length; k += 8) memcpy(op + k, from + k, 8);
    } else {
        for (int32_t k = 0; k < length; k++) op[k] = from[k];
    }
}

void TopUpChecked(LzhufDecoder* d, uint32_t produced)
{
    if (d->end - d->cursor >= 8) {
        TopUpBits(d->bits, d->count, d->cursor);
    } else {
        FillBitsSlow(d, produced);
    }
}

// One symbol with every check: input across chunks and past the end, the
// block end and the use of phantom bits, which fails the decode. Returns
// the new output position.
OUT_OF_LINE uint8_t* DecodeCheckedSymbol(LzhufDecoder* d, uint8_t* op, uint32_t produced)
{
    TopUpChecked(d, produced);
    unsigned c = DecodeSymbol(d->tree, d->top, d->bits, d->count);
    int32_t distance = 0;
    if (c >= 256) {
        if (TOP_UP_FOR_POSITION) TopUpChecked(d, produced);
        distance = DecodeDistance(d->positions, d->bits, d->count);
    }
    if (d->count < d->phantom) {
        Fail(d, d->inputEndCause);
        return op;
    }
    if (c < 256) {
        *op++ = static_cast<uint8_t>(c);
        if (op == OutEnd(d)) {
            FlushBlock(d);
            op = OutStart(d);
        }
        return op;
    }
    int32_t length = static_cast<int32_t>(c) - 253;
    if (op + length < OutEnd(d)) {
        CopyMatch(op, distance, length);
        return op + length;
    }
    return CopyAcrossBlock(d, op, distance, length);
}

// The symbol loop keeps the bit reader in locals. Most symbols are decoded
// in runs that are known in advance to need no input chunk, no block write,
// no tick and no end test; the symbols between runs take every check.
OUT_OF_LINE void DecodeSymbols(LzhufDecoder* d)
{
    uint8_t* const outStart = OutStart(d);
    uint8_t* const outEnd = OutEnd(d);
    LzhufTree& tree = d->tree;
    LzhufTopTable& top = d->top;
    const LzhufPositionTable& positions = d->positions;
    uint8_t* op = outStart;
    for (;;) {
        uint32_t produced = d->delivered + static_cast<uint32_t>(op - outStart);
        if (d->failed || produced >= d->expected) break;

        int32_t moved = d->steps + static_cast<int32_t>(op - d->stepOutput) +
                        static_cast<int32_t>(d->cursor - d->stepInput);
        if (moved >= STEPS_PER_TICK) {
            d->steps = 0;
            d->stepOutput = op;
            d->stepInput = d->cursor;
            moved = 0;
            CallTick(d);
            if (d->failed) break;
        }

        // A run may move half the bytes left before the next tick on each
        // side, stays a whole match clear of the block end and stops short
        // of the expected size.
        int32_t share = (STEPS_PER_TICK - moved) / 2;
        int32_t outRoom = static_cast<int32_t>(outEnd - op) - LZHUF_MAX_MATCH;
        uint32_t remaining = d->expected - produced;
        if (outRoom > share) outRoom = share;
        if (outRoom > 0 && static_cast<uint32_t>(outRoom) > remaining) outRoom = static_cast<int32_t>(remaining);
        int32_t inRoom = static_cast<int32_t>(d->end - d->cursor) - 8;
        if (inRoom > share) inRoom = share;
        if (outRoom > 0 && inRoom > 0) {
            uint8_t* const opLimit = op + outRoom;
            const uint8_t* cursor = d->cursor;
            const uint8_t* const inLimit = cursor + inRoom;
            LzhufBits bits = d->bits;
            int32_t count = d->count;
            do {
                TopUpBits(bits, count, cursor);
                unsigned c = DecodeSymbol(tree, top, bits, count);
                if (c < 256) {
                    *op++ = static_cast<uint8_t>(c);
                } else {
                    if (TOP_UP_FOR_POSITION) TopUpBits(bits, count, cursor);
                    int32_t distance = DecodeDistance(positions, bits, count);
                    int32_t length = static_cast<int32_t>(c) - 253;
                    CopyMatch(op, distance, length);
                    op += length;
                }
            } while (op < opLimit && cursor < inLimit);
            d->bits = bits;
            d->count = count;
            d->cursor = cursor;
            continue;
        }

        op = DecodeCheckedSymbol(d, op, produced);
    }
    d->steps += static_cast<int32_t>(op - d->stepOutput);
    d->stepOutput = op;
    d->delivered += static_cast<uint32_t>(op - outStart);
    WriteOut(d, static_cast<int32_t>(op - outStart));
}

}  // namespace

int LzhufDecodeStream(LzhufDecoder* d, FileHandle source, LzhufOutput output, const LzhufHooks* hooks,
                      int32_t* delivered)
{
    static const LzhufHooks noHooks = {0, 0, 0};
    d->source = source;
    d->output = output;
    if (d->output.room < 0) d->output.room = 0;
    d->hooks = hooks ? *hooks : noHooks;

    d->result = LZHUF_OK;
    d->written = 0;
    d->expected = 0;
    d->delivered = 0;
    d->failed = false;
    d->inputEnded = false;
    d->lastChunkRead = false;
    d->inputEndCause = LZHUF_TRUNCATED;
    d->bits = 0;
    d->count = 0;
    d->phantom = 0;
    d->cursor = d->end = d->input;
    d->steps = 0;
    d->stepInput = d->cursor;
    d->stepOutput = OutStart(d);

    if (!ReadExpectedSize(d) || d->expected > 0x7FFFFFFFu) {
        Fail(d, LZHUF_BAD_HEADER);
        d->expected = 0;
    } else if (d->output.memory && d->expected > static_cast<uint32_t>(d->output.room)) {
        Fail(d, LZHUF_ROOM_EXCEEDED);
        d->expected = 0;
    }

    if (d->expected > 0 && !d->failed) {
        LzhufPositionTableBuild(d->positions);
        LzhufTreeStart(d->tree);
        memset(d->top.marked, 0, sizeof(d->top.marked));
        d->top.listed = 0;
        d->top.stale = true;
        // The ring starts as spaces with its last 60 places unwritten; those
        // read as zeros here, whatever an earlier decode left.
        memset(d->work, 0, LZHUF_MAX_MATCH);
        memset(d->work + LZHUF_MAX_MATCH, ' ', LZHUF_RING_PREFILL);
        DecodeSymbols(d);
    } else {
        WriteOut(d, 0);
    }

    if (!d->failed && d->written != static_cast<int32_t>(d->expected)) Fail(d, LZHUF_SIZE_MISMATCH);
    if (delivered) *delivered = d->written;
    return d->failed ? 0 : 1;
}

void LzhufStop(LzhufDecoder* d)
{
    Fail(d, LZHUF_STOPPED);
    d->inputEnded = true;
}

// The process-wide decoder behind the one-at-a-time entry points.

void (*TickHook)() = 0;
void (*WrittenHook)(int32_t) = 0;
int32_t LzhufBytesWritten = 0;

namespace {

LzhufDecoder SharedDecoder;
uint8_t* PendingMemory = 0;
int32_t PendingRoom = 0;

void SharedTick(void*)
{
    if (TickHook) TickHook();
}

void SharedWritten(void*, int32_t bytes)
{
    LzhufBytesWritten += bytes;
    if (WrittenHook) WrittenHook(bytes);
}

}  // namespace

void LzhufSetMemoryDestination(uint8_t* address, int32_t room)
{
    PendingMemory = address;
    PendingRoom = room > 0 ? room : 0;
}

int LzhufDecode(FileHandle source, FileHandle destination)
{
    LzhufOutput output = {destination, PendingMemory, PendingRoom};
    PendingMemory = 0;
    PendingRoom = 0;
    static const LzhufHooks hooks = {SharedTick, SharedWritten, 0};
    LzhufBytesWritten = 0;
    return LzhufDecodeStream(&SharedDecoder, source, output, &hooks, &LzhufBytesWritten);
}

void LzhufAbort()
{
    LzhufStop(&SharedDecoder);
}
