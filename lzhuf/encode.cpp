// LZHUF encoder. Matches come from hash chains over the 4096-byte window.
// The default parse is a shortest path per block of input, pricing every
// literal and length by its current depth in the adaptive tree and every
// position by its code length; the greedy parse takes the longest match.
//
// A decoder that follows the format to the letter stops reading once fewer
// than 8 output bytes remain and looks up to 8 bits ahead. The stream is
// finished with that in mind: a padding byte where the look-ahead would
// otherwise run off the end, and a different parse of the tail where the
// last chunk would begin inside the final 8 output bytes.
#include "lzhuf/encode.h"

#include <string.h>

#include <algorithm>
#include <limits>

#include "lzhuf/lzhuf.h"
#include "lzhuf/tree.h"

namespace {

const int32_t CHUNK_BODY = LZHUF_CHUNK_SIZE - LZHUF_HEADER_SIZE;
const size_t BLOCK = 1 << 15;           // input bytes priced with one cost table
const size_t TAIL = 2048;               // output bytes the tail repair may re-parse
const int HASH_BITS = 15;

struct Token {
    uint16_t length;      // 1 for a literal
    uint16_t distance;    // 1..4096 for a match
};

class BitWriter {
public:
    void Put(uint32_t code, int n)
    {
        acc_ = (acc_ << n) | code;
        pending_ += n;
        while (pending_ >= 8) {
            pending_ -= 8;
            bytes_.push_back(static_cast<uint8_t>(acc_ >> pending_));
        }
    }
    uint64_t Bits() const { return bytes_.size() * 8 + pending_; }
    std::vector<uint8_t>& Finish()
    {
        if (pending_) bytes_.push_back(static_cast<uint8_t>(acc_ << (8 - pending_)));
        pending_ = 0;
        return bytes_;
    }
    void Reserve(size_t n) { bytes_.reserve(n); }

    struct Mark {
        size_t size;
        uint64_t acc;
        int pending;
    };
    Mark Save() const { return {bytes_.size(), acc_, pending_}; }
    void Restore(const Mark& m)
    {
        bytes_.resize(m.size);
        acc_ = m.acc;
        pending_ = m.pending;
    }

private:
    std::vector<uint8_t> bytes_;
    uint64_t acc_ = 0;
    int pending_ = 0;
};

struct PositionCode {
    uint8_t code[64];
    uint8_t length[64];     // bits of code; 6 verbatim bits follow
    PositionCode()
    {
        LzhufPositionTable table;
        LzhufPositionTableBuild(table);
        for (int i = 255; i >= 0; i--) {
            int upper = table.upper[i] >> 6;
            length[upper] = static_cast<uint8_t>(table.extra[i] + 2);
            code[upper] = static_cast<uint8_t>(i >> (8 - length[upper]));
        }
    }
};

const PositionCode& Positions()
{
    static const PositionCode positions;
    return positions;
}

// The adaptive coder: the tree the decoder will rebuild, and the bits.
class SymbolCoder {
public:
    SymbolCoder() { LzhufTreeStart(tree_); }

    void Symbol(int s)
    {
        uint32_t code = 0;
        int n = 0;
        unsigned k = tree_.parent[s + LZHUF_NODES];
        do {
            code |= (k & 1u) << n;
            n++;
            k = tree_.parent[k];
        } while (k != LZHUF_ROOT);
        writer_.Put(code, n);
        LzhufTreeUpdate(tree_, s);
    }

    void Position(int p)
    {
        const PositionCode& pc = Positions();
        int upper = p >> 6;
        writer_.Put(pc.code[upper], pc.length[upper]);
        writer_.Put(p & 63, 6);
    }

    int Depth(int s) const
    {
        int n = 0;
        unsigned k = tree_.parent[s + LZHUF_NODES];
        do {
            n++;
            k = tree_.parent[k];
        } while (k != LZHUF_ROOT);
        return n;
    }

    BitWriter& Writer() { return writer_; }
    const LzhufTree& Tree() const { return tree_; }
    void SetTree(const LzhufTree& t) { tree_ = t; }

private:
    LzhufTree tree_;
    BitWriter writer_;
};

struct Match {
    int length;
    int distance;
};

class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size, int depth)
        : data_(data), size_(size), depth_(depth), head_(size_t(1) << HASH_BITS, -1),
          prev_(LZHUF_RING_SIZE, -1)
    {
    }

    void Insert(size_t pos)
    {
        if (pos + 3 > size_) return;
        uint32_t h = Hash(pos);
        prev_[pos & (LZHUF_RING_SIZE - 1)] = head_[h];
        head_[h] = static_cast<int32_t>(pos);
    }

    // Matches at pos in order of growing length (each the nearest of its
    // length); returns how many were stored.
    int Find(size_t pos, int maxLength, Match* out) const
    {
        if (maxLength < LZHUF_MIN_MATCH || pos + 3 > size_) return 0;
        const uint8_t* here = data_ + pos;
        int found = 0;
        int best = LZHUF_MIN_MATCH - 1;
        int32_t candidate = head_[Hash(pos)];
        for (int steps = depth_; candidate >= 0 && steps > 0; steps--) {
            size_t distance = pos - static_cast<size_t>(candidate);
            if (distance > static_cast<size_t>(LZHUF_RING_SIZE)) break;
            const uint8_t* there = data_ + candidate;
            if (there[best] == here[best]) {
                int length = CommonLength(there, here, maxLength);
                if (length > best) {
                    best = length;
                    out[found++] = {length, static_cast<int>(distance)};
                    if (length == maxLength) break;
                }
            }
            candidate = prev_[candidate & (LZHUF_RING_SIZE - 1)];
        }
        return found;
    }

private:
    uint32_t Hash(size_t pos) const
    {
        uint32_t v = data_[pos] | (data_[pos + 1] << 8) | (data_[pos + 2] << 16);
        return (v * 2654435761u) >> (32 - HASH_BITS);
    }

    static int CommonLength(const uint8_t* a, const uint8_t* b, int limit)
    {
        int n = 0;
        while (n + 8 <= limit) {
            uint64_t x, y;
            memcpy(&x, a + n, 8);
            memcpy(&y, b + n, 8);
            if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
            n += 8;
        }
        while (n < limit && a[n] == b[n]) n++;
        return n;
    }

    const uint8_t* data_;
    size_t size_;
    int depth_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
};

class Encoder {
public:
    Encoder(const uint8_t* data, size_t size, LzhufParse parse)
        : data_(data), size_(size), parse_(parse),
          finder_(data, size, parse == LzhufParse::Greedy ? 256 : 48)
    {
        coder_.Writer().Reserve(size / 2 + 64);
    }

    bool Run(std::vector<uint8_t>& body)
    {
        size_t pos = 0;
        while (pos < size_) {
            size_t end = pos + BLOCK;
            if (end >= size_ || size_ - end < BLOCK / 2) end = size_;
            tokens_.clear();
            if (parse_ == LzhufParse::Greedy) {
                ParseGreedy(pos, end);
            } else {
                ParseOptimal(pos, end);
            }
            if (end == size_) return FinishWithTail(pos, body);
            EncodeTokens(pos, tokens_.data(), tokens_.size());
            pos = end;
        }
        body.swap(coder_.Writer().Finish());
        return true;
    }

private:
    void ParseGreedy(size_t begin, size_t end)
    {
        Match matches[LZHUF_MAX_MATCH];
        size_t pos = begin;
        while (pos < end) {
            int maxLength = static_cast<int>(std::min<size_t>(LZHUF_MAX_MATCH, end - pos));
            int found = finder_.Find(pos, maxLength, matches);
            if (found > 0) {
                const Match& m = matches[found - 1];
                tokens_.push_back({static_cast<uint16_t>(m.length), static_cast<uint16_t>(m.distance)});
                for (int k = 0; k < m.length; k++) finder_.Insert(pos + k);
                pos += m.length;
            } else {
                tokens_.push_back({1, 0});
                finder_.Insert(pos);
                pos++;
            }
        }
    }

    void ParseOptimal(size_t begin, size_t end)
    {
        const int NICE = 40;
        uint32_t literalCost[256];
        uint32_t lengthCost[LZHUF_MAX_MATCH + 1];
        uint32_t positionCost[64];
        for (int b = 0; b < 256; b++) literalCost[b] = coder_.Depth(b);
        for (int l = LZHUF_MIN_MATCH; l <= LZHUF_MAX_MATCH; l++)
            lengthCost[l] = coder_.Depth(LzhufLengthSymbol(l));
        for (int u = 0; u < 64; u++) positionCost[u] = Positions().length[u] + 6;

        size_t n = end - begin;
        price_.assign(n + 1, std::numeric_limits<uint32_t>::max());
        step_.resize(n + 1);
        price_[0] = 0;
        Match matches[LZHUF_MAX_MATCH];
        size_t skipUntil = 0;
        for (size_t i = 0; i < n; i++) {
            size_t pos = begin + i;
            uint32_t here = price_[i];
            uint32_t c = here + literalCost[data_[pos]];
            if (c < price_[i + 1]) {
                price_[i + 1] = c;
                step_[i + 1] = {1, 0};
            }
            if (pos < skipUntil) {
                finder_.Insert(pos);
                continue;
            }
            int maxLength = static_cast<int>(std::min<size_t>(LZHUF_MAX_MATCH, n - i));
            int found = finder_.Find(pos, maxLength, matches);
            finder_.Insert(pos);
            int length = LZHUF_MIN_MATCH;
            for (int m = 0; m < found; m++) {
                uint32_t base = here + positionCost[(matches[m].distance - 1) >> 6];
                for (; length <= matches[m].length; length++) {
                    uint32_t total = base + lengthCost[length];
                    if (total < price_[i + length]) {
                        price_[i + length] = total;
                        step_[i + length] = {static_cast<uint16_t>(length),
                                             static_cast<uint16_t>(matches[m].distance)};
                    }
                }
            }
            if (found > 0 && matches[found - 1].length >= NICE) skipUntil = pos + matches[found - 1].length;
        }

        size_t at = n;
        size_t first = tokens_.size();
        while (at > 0) {
            tokens_.push_back(step_[at]);
            at -= step_[at].length;
        }
        std::reverse(tokens_.begin() + first, tokens_.end());
    }

    // Encodes tokens starting at output position pos; returns the end bit of
    // the last symbol that starts at least 8 bytes before the end.
    uint64_t EncodeTokens(size_t pos, const Token* tokens, size_t count)
    {
        uint64_t lastFullEnd = 0;
        for (size_t k = 0; k < count; k++) {
            const Token& t = tokens[k];
            if (t.length == 1) {
                coder_.Symbol(data_[pos]);
            } else {
                coder_.Symbol(LzhufLengthSymbol(t.length));
                coder_.Position(t.distance - 1);
            }
            if (pos + 8 <= size_) lastFullEnd = coder_.Writer().Bits();
            pos += t.length;
        }
        return lastFullEnd;
    }

    // Whether a letter-of-the-format decoder reads the stream: the chunk that
    // holds the last real bits must be read while 8 or more output bytes
    // remain, i.e. the last symbol starting that early must reach it. Also
    // says whether the final look-ahead needs a padding byte.
    static bool Readable(uint64_t lastFullEnd, uint64_t bits, bool& pad)
    {
        uint64_t realBytes = (bits + 7) / 8;
        uint64_t lastChunkStart = (realBytes - 1) / CHUNK_BODY * CHUNK_BODY;
        if (lastChunkStart > 0 && lastFullEnd + 7 < 8 * lastChunkStart) return false;
        pad = lastFullEnd + 7 >= 8 * realBytes;
        return true;
    }

    bool FinishWithTail(size_t blockStart, std::vector<uint8_t>& body)
    {
        // Encode up to the tail, keep the coder state there.
        size_t split = 0;
        size_t pos = blockStart;
        while (split < tokens_.size() && pos + TAIL + LZHUF_MAX_MATCH < size_) pos += tokens_[split++].length;
        EncodeTokens(blockStart, tokens_.data(), split);
        BitWriter::Mark mark = coder_.Writer().Save();
        LzhufTree tree = coder_.Tree();
        uint64_t fullEndBefore = coder_.Writer().Bits();
        const size_t tailStart = pos;

        std::vector<Token> tail(tokens_.begin() + split, tokens_.end());
        size_t literals = 0;
        for (;;) {
            uint64_t lastFullEnd = EncodeTokens(tailStart, tail.data(), tail.size());
            if (lastFullEnd == 0) lastFullEnd = fullEndBefore;
            bool pad = false;
            if (Readable(lastFullEnd, coder_.Writer().Bits(), pad)) {
                body.swap(coder_.Writer().Finish());
                if (pad) body.push_back(0);
                return true;
            }
            // Re-parse: the last bytes as literals, one more each attempt,
            // until the bits move out of the way. Data without matches has
            // no other parse: it is left to be stored.
            coder_.Writer().Restore(mark);
            coder_.SetTree(tree);
            size_t tokens = tail.size();
            do {
                literals = literals == 0 ? 8 : literals + 1;
                if (literals > size_ - tailStart) return false;
                RepairTail(tailStart, size_ - literals, tail);
            } while (tail.size() == tokens);
        }
    }

    // Rebuilds the tail parse so that everything from cut on is literals.
    void RepairTail(size_t tailStart, size_t cut, std::vector<Token>& tail)
    {
        std::vector<Token> original;
        original.swap(tail);
        size_t pos = tailStart;
        for (const Token& t : original) {
            if (pos >= cut) break;
            if (pos + t.length <= cut) {
                tail.push_back(t);
            } else if (t.length > 1 && cut - pos >= static_cast<size_t>(LZHUF_MIN_MATCH)) {
                tail.push_back({static_cast<uint16_t>(cut - pos), t.distance});
            } else {
                for (size_t k = pos; k < cut; k++) tail.push_back({1, 0});
            }
            pos += t.length;
        }
        for (size_t k = cut; k < size_; k++) tail.push_back({1, 0});
    }

    const uint8_t* data_;
    size_t size_;
    LzhufParse parse_;
    MatchFinder finder_;
    SymbolCoder coder_;
    std::vector<Token> tokens_;
    std::vector<uint32_t> price_;
    std::vector<Token> step_;
};

void PutChunk(std::vector<uint8_t>& out, const uint8_t* body, size_t n)
{
    uint32_t sum = LZHUF_CHECKSUM_BASE;
    for (size_t i = 0; i < n; i++) sum += body[i];
    uint32_t length = static_cast<uint32_t>(n + LZHUF_HEADER_SIZE);
    const uint8_t header[LZHUF_HEADER_SIZE] = {
        static_cast<uint8_t>(LZHUF_MAGIC & 0xFF), static_cast<uint8_t>(LZHUF_MAGIC >> 8),
        static_cast<uint8_t>(sum & 0xFF),         static_cast<uint8_t>((sum >> 8) & 0xFF),
        static_cast<uint8_t>(length & 0xFF),      static_cast<uint8_t>(length >> 8),
    };
    out.insert(out.end(), header, header + LZHUF_HEADER_SIZE);
    out.insert(out.end(), body, body + n);
}

}  // namespace

bool LzhufEncode(const uint8_t* data, size_t size, std::vector<uint8_t>& out, LzhufParse parse)
{
    out.clear();
    if ((size > 0 && size < 8) || size > 0x7FFFFFFFu) return false;

    std::vector<uint8_t> body;
    if (size > 0) {
        Encoder encoder(data, size, parse);
        if (!encoder.Run(body)) return false;
    }

    const uint8_t sizeBytes[4] = {
        static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
        static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24),
    };
    out.reserve(LZHUF_FIRST_CHUNK_SIZE + body.size() + body.size() / CHUNK_BODY * LZHUF_HEADER_SIZE + 16);
    PutChunk(out, sizeBytes, 4);
    for (size_t at = 0; at < body.size(); at += CHUNK_BODY) {
        PutChunk(out, body.data() + at, std::min<size_t>(CHUNK_BODY, body.size() - at));
    }
    return true;
}
