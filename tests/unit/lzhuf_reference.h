// Test-only LZHUF helpers:
//  - LetterDecode: a decoder that follows the stream format to the letter,
//    near-end rule and 16-bit look-ahead included, with none of the
//    product decoder's safeguards. Streams from the encoder must satisfy it.
//  - TokenStream: writes a stream of chosen literals and matches, packed
//    naively (no padding, no tail care, any stated size), to build streams
//    the encoder would never emit.
// Both use ReferenceTree, a plain transcription of the published adaptive
// tree kept apart from lzhuf/tree.h, so that the product's tree (rebuild
// included) is checked against it by every round trip.
#ifndef PINEMARSH_TESTS_UNIT_LZHUF_REFERENCE_H
#define PINEMARSH_TESTS_UNIT_LZHUF_REFERENCE_H

#include <string.h>

#include <vector>

#include "lzhuf/lzhuf.h"
#include "lzhuf/tree.h"   // constants and the position table only
#include "test_support.h"

// An adaptive Huffman tree. Leaves and internal nodes share the index range 0..R, and R is the
// root. For each node, son holds either its left child's index, with the right child at son+1, or
// a symbol code plus T when the node is a leaf. prnt is indexed by node and by symbol+T. Nodes
// stay ordered by nondecreasing freq, and freq[T] = 0xFFFF is a sentinel that ends Update's scan.
struct ReferenceTree {
    enum { T = 627, R = 626, N_CHAR = 314, MAX_FREQ = 0x8000 };
    unsigned freq[T + 1], son[T], prnt[T + N_CHAR];

    // Each symbol starts as a leaf with count 1. Internal node j joins nodes i and i+1, so node
    // 314 joins leaves 0 and 1 with count 2, and the root, node 626, joins nodes 624 and 625 with
    // count 314. prnt[R] = 0 ends Update's climb at the root.
    void Start()
    {
        for (unsigned i = 0; i < N_CHAR; i++) {
            freq[i] = 1;
            son[i] = i + T;
            prnt[i + T] = i;
        }
        for (unsigned i = 0, j = N_CHAR; j <= R; i += 2, j++) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
        }
        freq[T] = 0xFFFF;
        prnt[R] = 0;
    }
    // Runs when the root count reaches MAX_FREQ. It packs the N_CHAR leaves to the front with
    // their counts halved and rounded up, so 3 becomes 2 and 1 stays 1. It then rebuilds the
    // internal nodes pairwise and recomputes every parent link.
    void Reconstruct()
    {
        unsigned j = 0;
        for (unsigned i = 0; i < T; i++) {
            if (son[i] >= T) {
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                j++;
            }
        }
        for (unsigned i = 0, j2 = N_CHAR; j2 < T; i += 2, j2++) {
            unsigned f = freq[j2] = freq[i] + freq[i + 1];
            // Searches back for the last node whose count is not above f and inserts the new node
            // after it, shifting the others up, so the counts stay sorted.
            unsigned k = j2 - 1;
            while (f < freq[k]) k--;
            k++;
            for (unsigned m = j2; m > k; m--) {
                freq[m] = freq[m - 1];
                son[m] = son[m - 1];
            }
            freq[k] = f;
            son[k] = i;
        }
        for (unsigned i = 0; i < T; i++) {
            unsigned k = son[i];
            if (k >= T) {
                prnt[k] = i;
            } else {
                prnt[k] = prnt[k + 1] = i;
            }
        }
    }
    // Walks from the symbol's leaf to the root, adding one to each count. When a count now exceeds
    // its neighbour's, the node trades places with the last node still below that count, and the
    // walk continues from the new place. This keeps the counts sorted.
    void Update(unsigned c)
    {
        if (freq[R] == MAX_FREQ) Reconstruct();
        c = prnt[c + T];
        do {
            unsigned k = ++freq[c];
            unsigned l = c + 1;
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                l--;
                freq[c] = freq[l];
                freq[l] = k;
                unsigned i = son[c];
                prnt[i] = l;
                if (i < T) prnt[i + 1] = l;
                unsigned j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < T) prnt[j + 1] = c;
                son[c] = j;
                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }
};

struct LetterResult {
    bool ok;
    Bytes output;
};

// Reads the size chunk, a 4-byte little-endian stated size, then chunks of LZHUF_CHUNK_SIZE. It
// decodes symbols until the output reaches the stated size.
inline LetterResult LetterDecode(const Bytes& file)
{
    struct State {
        const Bytes& file;
        size_t filePos = 0;
        uint8_t in[LZHUF_CHUNK_SIZE] = {};
        int32_t cursor = 0, end = 0, readSize = LZHUF_FIRST_CHUNK_SIZE;
        bool endOfInput = false, failed = false;
        uint16_t bitBuffer = 0;
        uint8_t bitCount = 0;
        uint32_t expected = 0;
        // stillToFlush is the output not yet counted off in full blocks; waiting is the output
        // since the last full block.
        int32_t stillToFlush = 0x7FFFFFFF;
        int32_t waiting = 0;

        void Refill()
        {
            memcpy(in, "\x78\x56\x34\x12", 4);
            // The near-end rule. Once 8 or fewer output bytes remain beyond those waiting, no
            // further chunk is read. With a stated size of 5, 5 - 8 < 0 holds before the first
            // body chunk, so every bit reads as zero.
            if (stillToFlush - 8 < waiting) stillToFlush = 0;
            if (stillToFlush <= 0 || failed) {
                endOfInput = true;
                return;
            }
            int32_t n = static_cast<int32_t>(std::min<size_t>(readSize, file.size() - filePos));
            memcpy(in, file.data() + filePos, n);
            filePos += n;
            cursor = 0;
            end = n;
            bool sound = n >= 6 && (in[0] | in[1] << 8) == LZHUF_MAGIC;
            int32_t length = in[4] | in[5] << 8;
            // A chunk is sound when its magic matches, its length lies in 6..n, and the base plus
            // the sum of bytes 6..length-1 matches the 16-bit checksum in bytes 2..3.
            sound = sound && length >= 6 && length <= n;
            if (sound) {
                uint32_t sum = LZHUF_CHECKSUM_BASE;
                for (int32_t i = 6; i < length; i++) sum += in[i];
                sound = (sum & 0xFFFF) == static_cast<uint32_t>(in[2] | in[3] << 8);
            }
            // Zeroing expected ends the decode loop, and ok then reports the failure.
            if (!sound) {
                failed = true;
                stillToFlush = 0;
                expected = 0;
                return;
            }
            cursor = 6;
        }
        unsigned Byte()
        {
            if (cursor >= end) Refill();
            if (endOfInput || failed) return 0xFFFF;
            return in[cursor++];
        }
        // Keeps at least 9 bits buffered, most significant bit first. This 16-bit look-ahead can
        // pull in a byte that the remaining bits do not need. Missing bytes count as zero bits.
        void Fill()
        {
            while (bitCount <= 8) {
                unsigned b = Byte();
                if (b == 0xFFFF) b = 0;
                bitBuffer = static_cast<uint16_t>(bitBuffer | (b << (8 - bitCount)));
                bitCount = static_cast<uint8_t>(bitCount + 8);
            }
        }
        unsigned Bit()
        {
            Fill();
            unsigned bit = bitBuffer >> 15;
            bitBuffer = static_cast<uint16_t>(bitBuffer << 1);
            bitCount--;
            return bit;
        }
        unsigned Byte8()
        {
            Fill();
            unsigned v = bitBuffer >> 8;
            bitBuffer = static_cast<uint16_t>(bitBuffer << 8);
            bitCount = static_cast<uint8_t>(bitCount - 8);
            return v;
        }
    };
    State s{file};
    uint32_t size = 0;
    for (int i = 0; i < 4; i++) size |= (s.Byte() & 0xFF) << (8 * i);
    // A failed size chunk leaves nothing to decode.
    if (s.failed) size = 0;
    s.expected = size;
    s.stillToFlush = static_cast<int32_t>(size);
    s.readSize = LZHUF_CHUNK_SIZE;

    LetterResult result{false, {}};
    static ReferenceTree tree;
    LzhufPositionTable positions;
    LzhufPositionTableBuild(positions);
    uint8_t ring[LZHUF_RING_SIZE] = {};
    // Counts off each full LZHUF_CHUNK_SIZE of output from stillToFlush, which drives the near-end
    // rule.
    auto put = [&](uint8_t b, unsigned& r) {
        result.output.push_back(b);
        ring[r] = b;
        r = (r + 1) & (LZHUF_RING_SIZE - 1);
        if (++s.waiting == LZHUF_CHUNK_SIZE) {
            s.stillToFlush -= s.waiting;
            s.waiting = 0;
        }
    };
    if (s.expected > 0) {
        tree.Start();
        memset(ring, ' ', LZHUF_RING_PREFILL);
        unsigned r = LZHUF_RING_PREFILL;
        while (result.output.size() < s.expected) {
            // Descends from the root, choosing between son and son+1 by each bit, until it reaches
            // a leaf code of T or more.
            unsigned c = tree.son[ReferenceTree::R];
            while (c < ReferenceTree::T) c = tree.son[c + s.Bit()];
            c -= ReferenceTree::T;
            tree.Update(c);
            // Symbols from 256 up are matches of length c - 253: 256 gives 3 and 313 gives 60.
            if (c < 256) {
                put(static_cast<uint8_t>(c), r);
                continue;
            }
            // The first 8 bits index the position tables, extra bits are shifted in, and the low 6
            // bits join upper to give p, the distance minus one.
            unsigned i = s.Byte8();
            unsigned upper = positions.upper[i];
            for (int k = positions.extra[i]; k > 0; k--) i = (i << 1) + s.Bit();
            unsigned p = upper | (i & 63);
            unsigned from = (r - p - 1) & (LZHUF_RING_SIZE - 1);
            // Copying one byte at a time lets a match overlap its own output: at distance 1,
            // length 5 repeats the last byte five times.
            for (unsigned k = 0; k < c - 253; k++) put(ring[(from + k) & (LZHUF_RING_SIZE - 1)], r);
        }
    }
    result.ok = !s.failed;
    return result;
}

// A literal (length 1) or a match of length 3..60 at distance 1..4096.
struct TestToken {
    int length;
    int value;      // the byte of a literal, the distance of a match
};

// Codes each token with the reference tree's current code and updates the tree as the decoder
// would. The bits are packed into chunks, and statedSize is written as given, whatever the tokens
// produce.
inline Bytes TokenStream(const std::vector<TestToken>& tokens, uint32_t statedSize)
{
    static ReferenceTree tree;
    tree.Start();
    LzhufPositionTable positions;
    LzhufPositionTableBuild(positions);
    std::vector<bool> bits;
    auto symbol = [&](int s) {
        std::vector<bool> path;
        // Climbs from the leaf to the root. Left children sit at even indices, so k & 1 is the bit
        // that picks k. The bits are then reversed into top-down order.
        for (unsigned k = tree.prnt[s + ReferenceTree::T]; k != ReferenceTree::R; k = tree.prnt[k]) path.push_back(k & 1);
        bits.insert(bits.end(), path.rbegin(), path.rend());
        tree.Update(s);
    };
    for (const TestToken& t : tokens) {
        if (t.length == 1) {
            symbol(t.value);
            continue;
        }
        symbol(LzhufLengthSymbol(t.length));
        int p = t.value - 1;
        int first = 0;
        while (static_cast<int>(positions.upper[first] >> 6) != p >> 6) first++;
        // The decoder reads 8 bits plus extra more. codeLength bits of the table index followed by
        // the 6 low bits of p make up that count.
        int codeLength = positions.extra[first] + 2;
        for (int k = 7; k >= 8 - codeLength; k--) bits.push_back((first >> k) & 1);
        for (int k = 5; k >= 0; k--) bits.push_back((p >> k) & 1);
    }
    // The bits are packed most significant bit first, and the last byte is padded with zeros.
    Bytes body((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); i++)
        if (bits[i]) body[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));

    Bytes out;
    // Each chunk header holds the magic, the 16-bit sum of the base and the data, and a length
    // that includes the 6 header bytes.
    auto chunk = [&](const uint8_t* data, size_t n) {
        uint32_t sum = LZHUF_CHECKSUM_BASE;
        for (size_t i = 0; i < n; i++) sum += data[i];
        size_t length = n + 6;
        Bytes header = {0x52, 0x43, static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
                        static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data, data + n);
    };
    uint8_t sizeBytes[4] = {static_cast<uint8_t>(statedSize), static_cast<uint8_t>(statedSize >> 8),
                            static_cast<uint8_t>(statedSize >> 16), static_cast<uint8_t>(statedSize >> 24)};
    chunk(sizeBytes, 4);
    // Every full chunk is exactly LZHUF_CHUNK_SIZE long and only the last is shorter. An empty
    // body adds no chunk after the 10-byte size chunk.
    const size_t body_per_chunk = LZHUF_CHUNK_SIZE - 6;
    for (size_t at = 0; at < body.size(); at += body_per_chunk)
        chunk(body.data() + at, std::min(body_per_chunk, body.size() - at));
    return out;
}

inline std::vector<TestToken> Literals(const Bytes& data)
{
    std::vector<TestToken> tokens;
    for (uint8_t b : data) tokens.push_back({1, b});
    return tokens;
}

#endif
