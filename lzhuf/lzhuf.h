// LZHUF decoder: LZSS over a 4096-byte ring with adaptive-Huffman literals
// and lengths, read from a chunked stream:
//
//   first chunk   10 bytes  header (length 10) + expected size, u32 LE
//   next chunks   10240 bytes each, the last may be shorter:
//                 header + the bit stream, continued from chunk to chunk
//   header        "RC" (0x4352) | checksum 0x68A5 + body bytes | length L
//
// All decoding state lives in an LzhufDecoder that the caller owns and passes
// to every call, so two threads with a decoder each can decode at once. A
// decode allocates nothing. Portable: the same source runs in the stub and on
// the host.
#ifndef PINEMARSH_LZHUF_LZHUF_H
#define PINEMARSH_LZHUF_LZHUF_H

#include <stdint.h>

#include "lzhuf/tree.h"
#include "platform/file.h"

const int32_t LZHUF_CHUNK_SIZE = 10240;
const int32_t LZHUF_FIRST_CHUNK_SIZE = 10;
const int32_t LZHUF_HEADER_SIZE = 6;
const uint16_t LZHUF_MAGIC = 0x4352;        // "RC"
const uint16_t LZHUF_CHECKSUM_BASE = 0x68A5;

// Why a decode failed; the first cause met is kept.
enum LzhufResult {
    LZHUF_OK = 0,
    LZHUF_BAD_HEADER,       // the first chunk is missing, damaged or states over 2 GiB
    LZHUF_BAD_CHUNK,        // a symbol needed bits from a chunk that failed its check
    LZHUF_TRUNCATED,        // a symbol used a bit the stream does not hold
    LZHUF_ROOM_EXCEEDED,    // the output does not fit the memory room
    LZHUF_WRITE_ERROR,      // the destination file took fewer bytes than given
    LZHUF_STOPPED,          // a hook called LzhufStop
    LZHUF_SIZE_MISMATCH,    // the last match ran past the stated size
};

// Where the output goes: into memory from memory, at most room bytes, or,
// with memory null, to file.
struct LzhufOutput {
    FileHandle file;
    uint8_t* memory;
    int32_t room;
};

// Progress hooks, each may be null, both given context. tick runs about
// once per 1024 bytes moved and around every block read or written; written
// receives the number of bytes just delivered. Either may call LzhufStop.
struct LzhufHooks {
    void (*tick)(void* context);
    void (*written)(void* context, int32_t bytes);
    void* context;
};

const int32_t LZHUF_COPY_SLACK = 64;

// The bit buffer: the machine's word. The host tests also build the decoder
// with the stub's 32 bits (LZHUF_BITS_TYPE).
#ifdef LZHUF_BITS_TYPE
typedef LZHUF_BITS_TYPE LzhufBits;
#else
typedef uintptr_t LzhufBits;
#endif

// The first LZHUF_TOP_BITS bits of a code are looked up at once: top[i]
// holds the node the walk reaches with prefix i (low 10 bits) and the bits
// that took (above). Nodes with a mark lie above that depth; the table is
// made anew once a swap touches one, or the tree is rebuilt.
const int LZHUF_TOP_BITS = 6;
struct LzhufTopTable {
    uint16_t top[1 << LZHUF_TOP_BITS];
    uint8_t marked[LZHUF_NODES];
    uint16_t list[1 << LZHUF_TOP_BITS];     // the nodes marked
    int32_t listed;
    bool stale;
    void Rebuilt() { stale = true; }
    void Swapped(unsigned c, unsigned l) { stale |= (marked[c] | marked[l]) != 0; }
};

// The whole state of one decode. Complete so that a caller can keep it in
// static storage or on a (large enough: about 29 KB) stack; its fields are
// the decoder's own, except result, which tells why the last decode failed.
struct LzhufDecoder {
    LzhufResult result;

    LzhufTree tree;
    LzhufTopTable top;
    LzhufPositionTable positions;

    FileHandle source;
    LzhufOutput output;
    LzhufHooks hooks;

    uint32_t expected;
    uint32_t delivered;             // bytes of earlier, already written blocks
    int32_t written;                // bytes the destination took
    bool failed;
    bool inputEnded;
    bool lastChunkRead;
    LzhufResult inputEndCause;      // what using a bit past the input means

    // Bits are MSB-first in bits; count of them valid, of which the lowest
    // phantom are zeros standing for input the stream does not hold.
    LzhufBits bits;
    int32_t count;
    int32_t phantom;
    const uint8_t* cursor;
    const uint8_t* end;

    int32_t steps;
    const uint8_t* stepInput;
    const uint8_t* stepOutput;

    uint8_t input[LZHUF_CHUNK_SIZE];
    // [history of 4096 bytes][output block of 10240][slack for 8-byte copies]
    uint8_t work[LZHUF_RING_SIZE + LZHUF_CHUNK_SIZE + LZHUF_COPY_SLACK];
};

// Decodes one stream from source (positioned at its first chunk) into
// output. Returns 1 only when exactly the expected size was delivered from
// bits the stream really holds; otherwise 0 with the cause in
// decoder->result. *delivered (if not null) receives the bytes delivered,
// which on a failure are what was decoded before it. A stream stating more
// than a memory room fails without output; a (damaged) stream whose last
// match runs past the room is cut there and fails.
//
// The decoder reads ahead of the bits it uses. Running out of input, or
// meeting a damaged chunk, only in that read-ahead is not a failure; using
// a bit the stream does not hold is. The last chunk is read whenever bits
// are still wanted, however few output bytes remain.
int LzhufDecodeStream(LzhufDecoder* decoder, FileHandle source, LzhufOutput output,
                      const LzhufHooks* hooks, int32_t* delivered);

// Stops decoder's decode in progress; meant for its hooks, on the decoding
// thread. What is waiting is still delivered, and the decode fails.
void LzhufStop(LzhufDecoder* decoder);

// The one-decode-at-a-time entry points over a single process-wide decoder,
// for callers that predate LzhufDecodeStream.
extern void (*TickHook)();
extern void (*WrittenHook)(int32_t bytes);
// Total bytes delivered by the current (or last) LzhufDecode.
extern int32_t LzhufBytesWritten;
// For the next LzhufDecode only: deliver into memory (null selects the file).
void LzhufSetMemoryDestination(uint8_t* address, int32_t room);
int LzhufDecode(FileHandle source, FileHandle destination);
void LzhufAbort();

#endif
