// LZHUF decoder over the chunked stream described in lzhuf.h.
//
// Output is decoded straight into a block buffer that is preceded by the
// last 4096 bytes of output, so a match is a plain backward copy and the
// ring buffer of the format needs no separate store. Bits are taken from a
// 64-bit buffer topped up once per symbol.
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

const int32_t STEPS_PER_TICK = 1024;
const int BIT_BUFFER_LOW = 56;   // below this the buffer is topped up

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
void WriteOut(LzhufDecoder* d, int32_t n)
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
void FlushBlock(LzhufDecoder* d)
{
    d->steps += static_cast<int32_t>(OutEnd(d) - d->stepOutput);
    d->stepOutput = OutStart(d);
    WriteOut(d, LZHUF_CHUNK_SIZE);
    d->delivered += LZHUF_CHUNK_SIZE;
    memcpy(d->work, OutEnd(d) - LZHUF_RING_SIZE, LZHUF_RING_SIZE);
}

// Reads the next chunk into the input buffer. False once the stream has no
// more (readable) input; from then on only phantom bits are supplied.
bool ReadChunk(LzhufDecoder* d, uint32_t produced)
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
void FillBitsSlow(LzhufDecoder* d, uint32_t produced)
{
    while (d->count <= BIT_BUFFER_LOW) {
        uint64_t byte = 0;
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

bool ReadExpectedSize(LzhufDecoder* d)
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
uint8_t* CopyAcrossBlock(LzhufDecoder* d, uint8_t* op, int32_t distance, int32_t length)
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

inline void TopUpBits(uint64_t& bits, int32_t& count, const uint8_t*& cursor)
{
    uint64_t word;
    memcpy(&word, cursor, 8);
    bits |= __builtin_bswap64(word) >> count;
    cursor += (63 - count) >> 3;
    count |= BIT_BUFFER_LOW;
}

// Walks the tree by the bits and counts the symbol found. The tree stays a
// Huffman tree of weights summing to at most 0x8000, so no code is longer
// than 21 bits; with a position (at most 14) a symbol never needs more bits
// than one top-up leaves in the buffer.
inline unsigned DecodeSymbol(LzhufTree& t, uint64_t& bits, int32_t& count)
{
    unsigned c = t.child[LZHUF_ROOT];
    while (c < static_cast<unsigned>(LZHUF_NODES)) {
        c = t.child[c + static_cast<unsigned>(bits >> 63)];
        bits <<= 1;
        count--;
    }
    c -= LZHUF_NODES;
    LzhufTreeUpdate(t, c);
    return c;
}

// Returns the match distance, 1..4096.
inline int32_t DecodeDistance(const LzhufPositionTable& positions, uint64_t& bits, int32_t& count)
{
    unsigned i = static_cast<unsigned>(bits >> 56);
    int extra = positions.extra[i];
    unsigned low = static_cast<unsigned>(bits >> (56 - extra)) & 63;
    bits <<= 8 + extra;
    count -= 8 + extra;
    return static_cast<int32_t>((positions.upper[i] | low) + 1);
}

inline void CopyMatch(uint8_t* op, int32_t distance, int32_t length)
{
    const uint8_t* from = op - distance;
    if (distance >= 8) {
        for (int32_t k = 0; k < length; k += 8) memcpy(op + k, from + k, 8);
    } else {
        for (int32_t k = 0; k < length; k++) op[k] = from[k];
    }
}

// The symbol loop keeps the bit reader in locals. Most symbols are decoded
// in runs that are known in advance to need no input chunk, no block write,
// no tick and no end test; the symbols between runs take every check.
void DecodeSymbols(LzhufDecoder* d)
{
    uint8_t* const outStart = OutStart(d);
    uint8_t* const outEnd = OutEnd(d);
    LzhufTree& tree = d->tree;
    const LzhufPositionTable& positions = d->positions;
    uint8_t* op = outStart;
    uint64_t bits = d->bits;
    int32_t count = d->count;
    const uint8_t* cursor = d->cursor;
    const uint8_t* end = d->end;
    for (;;) {
        uint32_t produced = d->delivered + static_cast<uint32_t>(op - outStart);
        if (d->failed || produced >= d->expected) break;

        int32_t moved = d->steps + static_cast<int32_t>(op - d->stepOutput) +
                        static_cast<int32_t>(cursor - d->stepInput);
        if (moved >= STEPS_PER_TICK) {
            d->steps = 0;
            d->stepOutput = op;
            d->stepInput = cursor;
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
        int32_t inRoom = static_cast<int32_t>(end - cursor) - 8;
        if (inRoom > share) inRoom = share;
        if (outRoom > 0 && inRoom > 0) {
            uint8_t* const opLimit = op + outRoom;
            const uint8_t* const inLimit = cursor + inRoom;
            do {
                TopUpBits(bits, count, cursor);
                unsigned c = DecodeSymbol(tree, bits, count);
                if (c < 256) {
                    *op++ = static_cast<uint8_t>(c);
                } else {
                    int32_t distance = DecodeDistance(positions, bits, count);
                    int32_t length = static_cast<int32_t>(c) - 253;
                    CopyMatch(op, distance, length);
                    op += length;
                }
            } while (op < opLimit && cursor < inLimit);
            continue;
        }

        if (end - cursor >= 8) {
            TopUpBits(bits, count, cursor);
        } else {
            d->bits = bits;
            d->count = count;
            d->cursor = cursor;
            FillBitsSlow(d, produced);
            bits = d->bits;
            count = d->count;
            cursor = d->cursor;
            end = d->end;
        }

        unsigned c = DecodeSymbol(tree, bits, count);
        if (c < 256) {
            if (count < d->phantom) break;
            *op++ = static_cast<uint8_t>(c);
            if (op == outEnd) {
                FlushBlock(d);
                op = outStart;
            }
            continue;
        }
        int32_t distance = DecodeDistance(positions, bits, count);
        if (count < d->phantom) break;
        int32_t length = static_cast<int32_t>(c) - 253;
        if (op + length < outEnd) {
            CopyMatch(op, distance, length);
            op += length;
        } else {
            op = CopyAcrossBlock(d, op, distance, length);
        }
    }
    d->bits = bits;
    d->count = count;
    d->cursor = cursor;
    if (count < d->phantom) Fail(d, d->inputEndCause);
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
