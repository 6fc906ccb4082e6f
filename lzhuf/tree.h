// The adaptive Huffman tree and the position code of LZHUF, shared by the
// decoder (stub and host) and the encoder (host), which must evolve the tree
// in exactly the same way. Header-only and portable: no allocation, no STL.
#ifndef PINEMARSH_LZHUF_TREE_H
#define PINEMARSH_LZHUF_TREE_H

#include <stdint.h>
#include <string.h>

const int LZHUF_RING_SIZE = 4096;
const int LZHUF_MAX_MATCH = 60;
const int LZHUF_MIN_MATCH = 3;
const int LZHUF_RING_PREFILL = LZHUF_RING_SIZE - LZHUF_MAX_MATCH;  // spaces in 0..4035
const int LZHUF_SYMBOLS = 314;          // 256 literals, then lengths 3..60
const int LZHUF_NODES = 2 * LZHUF_SYMBOLS - 1;
const int LZHUF_ROOT = LZHUF_NODES - 1;
const uint16_t LZHUF_WEIGHT_LIMIT = 0x8000;

inline int LzhufLengthSymbol(int length) { return length + 253; }

// child[n] of an inner node is its first child (the second is child[n] + 1,
// and first children always have even indices); of a leaf it is the symbol
// plus LZHUF_NODES. parent[LZHUF_NODES + s] is the leaf holding symbol s.
// Weights stay sorted by node index; the entries from weight[LZHUF_NODES]
// on are sentinels that end the upward scans.
const int LZHUF_SENTINELS = 8;

struct LzhufTree {
    uint16_t weight[LZHUF_NODES + LZHUF_SENTINELS];
    uint16_t child[LZHUF_NODES];
    uint16_t parent[LZHUF_NODES + LZHUF_SYMBOLS];
};

inline void LzhufTreeStart(LzhufTree& t)
{
    for (int s = 0; s < LZHUF_SYMBOLS; s++) {
        t.weight[s] = 1;
        t.child[s] = static_cast<uint16_t>(s + LZHUF_NODES);
        t.parent[s + LZHUF_NODES] = static_cast<uint16_t>(s);
    }
    for (int i = 0, j = LZHUF_SYMBOLS; j <= LZHUF_ROOT; i += 2, j++) {
        t.weight[j] = static_cast<uint16_t>(t.weight[i] + t.weight[i + 1]);
        t.child[j] = static_cast<uint16_t>(i);
        t.parent[i] = t.parent[i + 1] = static_cast<uint16_t>(j);
    }
    for (int k = 0; k < LZHUF_SENTINELS; k++) t.weight[LZHUF_NODES + k] = 0xFFFF;
    t.parent[LZHUF_ROOT] = 0;
}

// Halves the leaf weights and builds the tree anew, keeping nodes sorted by
// weight so that the update's scans stay valid.
__attribute__((noinline)) inline void LzhufTreeRebuild(LzhufTree& t)
{
    int j = 0;
    for (int i = 0; i < LZHUF_NODES; i++) {
        if (t.child[i] >= LZHUF_NODES) {
            t.weight[j] = static_cast<uint16_t>((t.weight[i] + 1) / 2);
            t.child[j] = t.child[i];
            j++;
        }
    }
    for (int i = 0, n = LZHUF_SYMBOLS; n < LZHUF_NODES; i += 2, n++) {
        unsigned f = t.weight[i] + t.weight[i + 1];
        int k = n - 1;
        while (f < t.weight[k]) k--;
        k++;
        memmove(&t.weight[k + 1], &t.weight[k], (n - k) * sizeof(uint16_t));
        memmove(&t.child[k + 1], &t.child[k], (n - k) * sizeof(uint16_t));
        t.weight[k] = static_cast<uint16_t>(f);
        t.child[k] = static_cast<uint16_t>(i);
    }
    for (int i = 0; i < LZHUF_NODES; i++) {
        int k = t.child[i];
        if (k >= LZHUF_NODES) {
            t.parent[k] = static_cast<uint16_t>(i);
        } else {
            t.parent[k] = t.parent[k + 1] = static_cast<uint16_t>(i);
        }
    }
}

// Ignores what an update changes; a decoder that caches the top of the tree
// watches instead.
struct LzhufNoWatch {
    void Rebuilt() {}
    void Swapped(unsigned, unsigned) {}
};

// Counts one more occurrence of symbol s, swapping nodes up the path so that
// weights stay in order. This is the hot loop of both coders. watch learns
// of a rebuild and of every pair of nodes whose subtrees were exchanged.
template <class Watch>
inline __attribute__((always_inline)) void LzhufTreeUpdate(LzhufTree& t, int s, Watch& watch)
{
    if (t.weight[LZHUF_ROOT] == LZHUF_WEIGHT_LIMIT) {
        LzhufTreeRebuild(t);
        watch.Rebuilt();
    }
    unsigned c = t.parent[s + LZHUF_NODES];
    do {
        unsigned k = ++t.weight[c];
        if (k > t.weight[c + 1]) {
            // l = the last of the nodes after c that are lighter than k,
            // found eight at a time: the run is usually short and its length
            // varies, which a loop by one would mispredict, but on data that
            // keeps many weights equal it is long. The root stops it.
            unsigned l = c + 1;
            for (;;) {
                const uint16_t* w = t.weight + l;
                unsigned lighter = (k > w[1]) | (k > w[2]) << 1 | (k > w[3]) << 2 | (k > w[4]) << 3 |
                                   (k > w[5]) << 4 | (k > w[6]) << 5 | (k > w[7]) << 6 | (k > w[8]) << 7;
                if (lighter != 0xFF) {
                    l += __builtin_ctz(~lighter);
                    break;
                }
                l += 8;
            }
            t.weight[c] = t.weight[l];
            t.weight[l] = static_cast<uint16_t>(k);

            unsigned i = t.child[c];
            t.parent[i] = static_cast<uint16_t>(l);
            if (i < LZHUF_NODES) t.parent[i + 1] = static_cast<uint16_t>(l);
            unsigned j = t.child[l];
            t.child[l] = static_cast<uint16_t>(i);
            t.parent[j] = static_cast<uint16_t>(c);
            if (j < LZHUF_NODES) t.parent[j + 1] = static_cast<uint16_t>(c);
            t.child[c] = static_cast<uint16_t>(j);
            watch.Swapped(c, l);
            c = l;
        }
        c = t.parent[c];
    } while (c != 0);
}

inline void LzhufTreeUpdate(LzhufTree& t, int s)
{
    LzhufNoWatch none;
    LzhufTreeUpdate(t, s, none);
}

// Position code: the first 8 bits of a position select its upper 6 bits and
// how many more bits follow. upper[i] holds the upper bits shifted into
// place, extra[i] the number of bits still to read after the 8.
struct LzhufPositionTable {
    uint16_t upper[256];
    uint8_t extra[256];
};

inline void LzhufPositionTableBuild(LzhufPositionTable& table)
{
    // (count of upper values, table entries per value, code length)
    static const uint8_t groups[6][3] = {
        {1, 32, 3}, {3, 16, 4}, {8, 8, 5}, {12, 4, 6}, {24, 2, 7}, {16, 1, 8},
    };
    int index = 0;
    int upper = 0;
    for (int g = 0; g < 6; g++) {
        for (int v = 0; v < groups[g][0]; v++, upper++) {
            for (int e = 0; e < groups[g][1]; e++, index++) {
                table.upper[index] = static_cast<uint16_t>(upper << 6);
                table.extra[index] = static_cast<uint8_t>(groups[g][2] - 2);
            }
        }
    }
}

#endif
