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

#include "lzhuf/tree.h"

void (*TickHook)() = 0;
void (*WrittenHook)(int32_t) = 0;
int32_t LzhufBytesWritten = 0;

namespace {

const int32_t STEPS_PER_TICK = 1024;
const int32_t COPY_SLACK = 64;
const int BIT_BUFFER_LOW = 56;   // below this the buffer is topped up

struct Decoder {
    LzhufTree tree;
    LzhufPositionTable positions;
    bool positionsBuilt;

    FileHandle source;
    FileHandle destination;
    uint8_t* memory;                // 0: output goes to destination
    int32_t memoryRoom;

    uint32_t expected;
    uint32_t delivered;             // bytes of earlier, already written blocks
    bool failed;
    bool inputEnded;
    bool lastChunkRead;

    // Bits are MSB-first in bits; count of them valid, of which the lowest
    // phantom are zeros standing for input the stream does not hold.
    uint64_t bits;
    int32_t count;
    int32_t phantom;
    const uint8_t* cursor;
    const uint8_t* end;

    int32_t steps;
    const uint8_t* stepInput;
    const uint8_t* stepOutput;

    uint8_t input[LZHUF_CHUNK_SIZE];
    // [history of 4096 bytes][output block of 10240][slack for 8-byte copies]
    uint8_t work[LZHUF_RING_SIZE + LZHUF_CHUNK_SIZE + COPY_SLACK];
};

Decoder D;
uint8_t* PendingMemory = 0;
int32_t PendingRoom = 0;

uint8_t* const OutStart = D.work + LZHUF_RING_SIZE;
uint8_t* const OutEnd = D.work + LZHUF_RING_SIZE + LZHUF_CHUNK_SIZE;

inline uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

void CallTick()
{
    if (TickHook) TickHook();
}

// A block of n bytes holds a sound chunk: magic, a length that fits, and
// the checksum of the body. Returns the chunk length or -1.
int32_t CheckChunk(const uint8_t* block, int32_t n)
{
    if (n < LZHUF_HEADER_SIZE || Le16(block) != LZHUF_MAGIC) return -1;
    int32_t length = static_cast<int32_t>(Le16(block + 4));
    if (length < LZHUF_HEADER_SIZE || length > n) return -1;
    uint32_t sum = LZHUF_CHECKSUM_BASE;
    for (int32_t i = LZHUF_HEADER_SIZE; i < length; i++) sum += block[i];
    if ((sum & 0xFFFF) != Le16(block + 2)) return -1;
    return length;
}

// Delivers n bytes from the start of the output block.
void WriteOut(int32_t n)
{
    CallTick();
    if (D.memory) {
        int32_t take = n < D.memoryRoom ? n : D.memoryRoom;
        if (take < n) D.failed = true;
        memcpy(D.memory, OutStart, take);
        D.memory += take;
        D.memoryRoom -= take;
        n = take;
    } else {
        int32_t written = FileWrite(D.destination, OutStart, n);
        if (written != n) D.failed = true;
        n = written;
    }
    LzhufBytesWritten += n;
    if (WrittenHook) WrittenHook(n);
}

// The output block is full: write it and keep its tail as history.
void FlushBlock()
{
    D.steps += static_cast<int32_t>(OutEnd - D.stepOutput);
    D.stepOutput = OutStart;
    WriteOut(LZHUF_CHUNK_SIZE);
    D.delivered += LZHUF_CHUNK_SIZE;
    memcpy(D.work, OutEnd - LZHUF_RING_SIZE, LZHUF_RING_SIZE);
}

// Reads the next chunk into the input buffer. False once the stream has no
// more (readable) input; from then on only phantom bits are supplied.
bool ReadChunk(uint32_t produced)
{
    if (D.inputEnded) return false;
    D.steps += static_cast<int32_t>(D.cursor - D.stepInput);
    D.stepInput = D.cursor;
    if (D.lastChunkRead || D.failed || produced >= D.expected) {
        D.inputEnded = true;
        return false;
    }
    // A read that returns nothing must not find the previous header here.
    memcpy(D.input, "\x78\x56\x34\x12", 4);
    int32_t n = FileRead(D.source, D.input, LZHUF_CHUNK_SIZE);
    int32_t length = CheckChunk(D.input, n);
    if (length < 0) {
        D.inputEnded = true;
    } else {
        // Only a full chunk can be followed by another one.
        D.lastChunkRead = length < LZHUF_CHUNK_SIZE;
        D.cursor = D.input + LZHUF_HEADER_SIZE;
        D.end = D.input + length;
        D.stepInput = D.cursor;
    }
    CallTick();
    return !D.inputEnded;
}

// Tops the bit buffer up to more than BIT_BUFFER_LOW bits, byte by byte,
// across chunk boundaries and past the end of the input.
void FillBitsSlow(uint32_t produced)
{
    while (D.count <= BIT_BUFFER_LOW) {
        uint64_t byte = 0;
        if (D.cursor < D.end) {
            byte = *D.cursor++;
        } else if (ReadChunk(produced)) {
            continue;
        } else {
            D.phantom += 8;
        }
        D.bits |= byte << (BIT_BUFFER_LOW - D.count);
        D.count += 8;
    }
}

bool ReadExpectedSize()
{
    int32_t n = FileRead(D.source, D.input, LZHUF_FIRST_CHUNK_SIZE);
    bool sound = CheckChunk(D.input, n) == LZHUF_FIRST_CHUNK_SIZE;
    if (sound) {
        const uint8_t* p = D.input + LZHUF_HEADER_SIZE;
        D.expected = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    CallTick();
    return sound;
}

// Copies a match whose end would pass the output block, flushing on the way.
uint8_t* CopyAcrossBlock(uint8_t* op, int32_t distance, int32_t length)
{
    while (length-- > 0) {
        *op = *(op - distance);
        if (++op == OutEnd) {
            FlushBlock();
            op = OutStart;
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
inline unsigned DecodeSymbol(uint64_t& bits, int32_t& count)
{
    LzhufTree& t = D.tree;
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
inline int32_t DecodeDistance(uint64_t& bits, int32_t& count)
{
    unsigned i = static_cast<unsigned>(bits >> 56);
    int extra = D.positions.extra[i];
    unsigned low = static_cast<unsigned>(bits >> (56 - extra)) & 63;
    bits <<= 8 + extra;
    count -= 8 + extra;
    return static_cast<int32_t>((D.positions.upper[i] | low) + 1);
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
void DecodeSymbols()
{
    uint8_t* op = OutStart;
    uint64_t bits = D.bits;
    int32_t count = D.count;
    const uint8_t* cursor = D.cursor;
    const uint8_t* end = D.end;
    for (;;) {
        uint32_t produced = D.delivered + static_cast<uint32_t>(op - OutStart);
        if (D.failed || produced >= D.expected) break;

        int32_t moved = D.steps + static_cast<int32_t>(op - D.stepOutput) +
                        static_cast<int32_t>(cursor - D.stepInput);
        if (moved >= STEPS_PER_TICK) {
            D.steps = 0;
            D.stepOutput = op;
            D.stepInput = cursor;
            moved = 0;
            CallTick();
            if (D.failed) break;
        }

        // A run may move half the bytes left before the next tick on each
        // side, stays a whole match clear of the block end and stops short
        // of the expected size.
        int32_t share = (STEPS_PER_TICK - moved) / 2;
        int32_t outRoom = static_cast<int32_t>(OutEnd - op) - LZHUF_MAX_MATCH;
        uint32_t remaining = D.expected - produced;
        if (outRoom > share) outRoom = share;
        if (outRoom > 0 && static_cast<uint32_t>(outRoom) > remaining) outRoom = static_cast<int32_t>(remaining);
        int32_t inRoom = static_cast<int32_t>(end - cursor) - 8;
        if (inRoom > share) inRoom = share;
        if (outRoom > 0 && inRoom > 0) {
            uint8_t* const opLimit = op + outRoom;
            const uint8_t* const inLimit = cursor + inRoom;
            do {
                TopUpBits(bits, count, cursor);
                unsigned c = DecodeSymbol(bits, count);
                if (c < 256) {
                    *op++ = static_cast<uint8_t>(c);
                } else {
                    int32_t distance = DecodeDistance(bits, count);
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
            D.bits = bits;
            D.count = count;
            D.cursor = cursor;
            FillBitsSlow(produced);
            bits = D.bits;
            count = D.count;
            cursor = D.cursor;
            end = D.end;
        }

        unsigned c = DecodeSymbol(bits, count);
        if (c < 256) {
            if (count < D.phantom) break;
            *op++ = static_cast<uint8_t>(c);
            if (op == OutEnd) {
                FlushBlock();
                op = OutStart;
            }
            continue;
        }
        int32_t distance = DecodeDistance(bits, count);
        if (count < D.phantom) break;
        int32_t length = static_cast<int32_t>(c) - 253;
        if (op + length < OutEnd) {
            CopyMatch(op, distance, length);
            op += length;
        } else {
            op = CopyAcrossBlock(op, distance, length);
        }
    }
    D.bits = bits;
    D.count = count;
    D.cursor = cursor;
    if (count < D.phantom) D.failed = true;
    D.steps += static_cast<int32_t>(op - D.stepOutput);
    D.stepOutput = op;
    D.delivered += static_cast<uint32_t>(op - OutStart);
    WriteOut(static_cast<int32_t>(op - OutStart));
}

}  // namespace

void LzhufSetMemoryDestination(uint8_t* address, int32_t room)
{
    PendingMemory = address;
    PendingRoom = room > 0 ? room : 0;
}

int LzhufDecode(FileHandle source, FileHandle destination)
{
    if (!D.positionsBuilt) {
        LzhufPositionTableBuild(D.positions);
        D.positionsBuilt = true;
    }
    D.source = source;
    D.destination = destination;
    D.memory = PendingMemory;
    D.memoryRoom = PendingRoom;
    PendingMemory = 0;
    PendingRoom = 0;

    LzhufBytesWritten = 0;
    D.expected = 0;
    D.delivered = 0;
    D.failed = false;
    D.inputEnded = false;
    D.lastChunkRead = false;
    D.bits = 0;
    D.count = 0;
    D.phantom = 0;
    D.cursor = D.end = D.input;
    D.steps = 0;
    D.stepInput = D.cursor;
    D.stepOutput = OutStart;

    if (!ReadExpectedSize() || D.expected > 0x7FFFFFFFu ||
        (D.memory && D.expected > static_cast<uint32_t>(D.memoryRoom))) {
        D.failed = true;
        D.expected = 0;
    }

    if (D.expected > 0 && !D.failed) {
        LzhufTreeStart(D.tree);
        // The ring starts as spaces with its last 60 places unwritten; those
        // read as zeros here, whatever an earlier decode left.
        memset(D.work, 0, LZHUF_MAX_MATCH);
        memset(D.work + LZHUF_MAX_MATCH, ' ', LZHUF_RING_PREFILL);
        DecodeSymbols();
    } else {
        WriteOut(0);
    }

    D.memory = 0;
    if (D.failed || LzhufBytesWritten != static_cast<int32_t>(D.expected)) return 0;
    return 1;
}

void LzhufAbort()
{
    D.failed = true;
    D.inputEnded = true;
}
