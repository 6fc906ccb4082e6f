// LZHUF decoder: LZSS over a 4096-byte ring with adaptive-Huffman literals
// and lengths, read from a chunked stream:
//
//   first chunk   10 bytes  header (length 10) + expected size, u32 LE
//   next chunks   10240 bytes each, the last may be shorter:
//                 header + the bit stream, continued from chunk to chunk
//   header        "RC" (0x4352) | checksum 0x68A5 + body bytes | length L
//
// One decode runs at a time over process-wide state; a decode allocates
// nothing. Portable: the same source runs in the stub and on the host.
#ifndef PINEMARSH_LZHUF_LZHUF_H
#define PINEMARSH_LZHUF_LZHUF_H

#include <stdint.h>

#include "platform/file.h"

const int32_t LZHUF_CHUNK_SIZE = 10240;
const int32_t LZHUF_FIRST_CHUNK_SIZE = 10;
const int32_t LZHUF_HEADER_SIZE = 6;
const uint16_t LZHUF_MAGIC = 0x4352;        // "RC"
const uint16_t LZHUF_CHECKSUM_BASE = 0x68A5;

// Progress hooks, each may be null. TickHook runs about once per 1024 bytes
// moved and around every block read or written; WrittenHook receives the
// number of bytes just delivered. Either may call LzhufAbort.
extern void (*TickHook)();
extern void (*WrittenHook)(int32_t bytes);

// Total bytes delivered to the destination by the current (or last) decode.
extern int32_t LzhufBytesWritten;

// For the next decode only: deliver into memory from address, at most room
// bytes, instead of writing to the destination file. Null selects the file.
// A stream stating more than room bytes fails without output; a (damaged)
// stream whose last match runs past room is cut there and fails.
void LzhufSetMemoryDestination(uint8_t* address, int32_t room);

// Decodes one stream from source (positioned at its first chunk) into
// destination (ignored while a memory destination is set). Returns 1 only
// when exactly the expected size was delivered from bits the stream really
// holds; 0 on a damaged or short stream, on output that does not fit the
// memory room or the file, and on abort. What was decoded before the
// failure has been delivered.
//
// The decoder reads ahead of the bits it uses. Running out of input, or
// meeting a damaged chunk, only in that read-ahead is not a failure; using
// a bit the stream does not hold is. The last chunk is read whenever bits
// are still wanted, however few output bytes remain.
int LzhufDecode(FileHandle source, FileHandle destination);

// Stops the decode in progress; meant for the hooks, on the decoding thread.
void LzhufAbort();

#endif
