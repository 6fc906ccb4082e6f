// LZHUF encoder (host only: mksetup and tests, never linked into the stub).
// Produces the chunked stream that lzhuf.h decodes, readable by a decoder
// that follows the format to the letter, near-end rule and look-ahead
// included.
#ifndef PINEMARSH_LZHUF_ENCODE_H
#define PINEMARSH_LZHUF_ENCODE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

enum class LzhufParse {
    Greedy,     // longest match at every position (the reference figure)
    Optimal,    // the default: a better parse for a smaller stream
};

// Compresses size bytes into out (replaced). Returns false, leaving out
// empty, when no stream of this data can be read back faithfully (for
// example under 8 bytes): the caller then stores the data instead.
bool LzhufEncode(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                 LzhufParse parse = LzhufParse::Optimal);

#endif
