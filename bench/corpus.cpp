/*
 * Generates the benchmark corpus from one fixed-seed generator, so the same bytes come out every
 * time. MakeCorpus builds a 5000-word made-up vocabulary, then splits each kind's share of the
 * total into files of random size. It fills each file with text, x86-like binary or noise. Every
 * draw comes from one shared stream in a fixed order, so changing any generator, or the order of
 * calls, shifts every file made after it.
 */
#include "bench/corpus.h"

#include <ctype.h>
#include <stdio.h>

#include <algorithm>

namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be nonzero; the modulo maps the 64-bit draw onto 0..n-1.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // Log-uniform over 0..n-1: small indexes far more often than large ones.
    uint32_t Skewed(uint32_t n)
    {
        // Bit length of n. For example, 600 has 10 bits, so the exponent is 0..9 and the bound is
        // 1, 2, ..., 512; index 0 comes back at least whenever the bound is 1, one draw in ten,
        // and results stay below 512.
        uint32_t width = 32 - __builtin_clz(n);
        return Below(1u << Below(width));
    }

private:
    uint64_t state_;
};

std::vector<std::string> MakeVocabulary(Random& rng, size_t count)
{
    static const char* onsets[] = {"", "b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t",
                                   "v", "w", "br", "ch", "st", "th", "pr", "sh", "tr", "gl"};
    static const char* vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "ie", "y"};
    // The two empty codas make a syllable without a coda twice as likely as any one coda.
    static const char* codas[] = {"", "", "n", "r", "s", "t", "l", "nd", "st", "ng", "rk", "ss"};
    std::vector<std::string> words;
    for (size_t i = 0; i < count; i++) {
        std::string w;
        // One to three syllables, each an optional onset, a vowel and an optional coda; no vowel
        // is empty, so no word is, and nothing rejects duplicate words.
        int syllables = 1 + rng.Below(3);
        for (int s = 0; s < syllables; s++) {
            w += onsets[rng.Below(24)];
            w += vowels[rng.Below(10)];
            w += codas[rng.Below(12)];
        }
        words.push_back(w);
    }
    return words;
}

void AppendText(std::vector<uint8_t>& out, size_t size, Random& rng, const std::vector<std::string>& words)
{
    std::string text;
    // Whole blocks are added until the text reaches size, and the cut at the end drops the
    // overshoot, so the last block is usually truncated.
    while (text.size() < size) {
        int style = rng.Below(10);
        if (style < 7) {        // prose paragraph
            int sentences = 2 + rng.Below(6);
            for (int s = 0; s < sentences; s++) {
                int n = 4 + rng.Below(14);
                for (int k = 0; k < n; k++) {
                    // Prose picks from the whole vocabulary, skewed toward its first words, so a
                    // few words recur often.
                    std::string w = words[rng.Skewed(static_cast<uint32_t>(words.size()))];
                    if (k == 0) w[0] = static_cast<char>(toupper(w[0]));
                    text += w;
                    text += k + 1 < n ? (rng.Below(12) == 0 ? ", " : " ") : (rng.Below(8) == 0 ? "? " : ". ");
                }
            }
            text += "\r\n\r\n";
        } else if (style < 9) { // settings file
            // Settings blocks and markup draw only from the first few hundred words, so they
            // repeat names more than prose does.
            text += "[" + words[rng.Skewed(200)] + "]\r\n";
            int n = 3 + rng.Below(10);
            for (int k = 0; k < n; k++) {
                text += words[rng.Skewed(400)] + words[rng.Skewed(400)] + "=";
                if (rng.Below(2)) {
                    text += std::to_string(rng.Below(rng.Below(2) ? 10 : 100000));
                } else {
                    text += "C:\\Program Files\\" + words[rng.Skewed(50)] + "\\" + words[rng.Skewed(300)] + ".dat";
                }
                text += "\r\n";
            }
            text += "\r\n";
        } else {                // markup
            int n = 3 + rng.Below(8);
            text += "<table class=\"" + words[rng.Skewed(100)] + "\">\r\n";
            for (int k = 0; k < n; k++) {
                text += "  <tr><td>" + words[rng.Skewed(1000)] + "</td><td align=\"right\">" +
                        std::to_string(rng.Below(5000)) + "</td></tr>\r\n";
            }
            text += "</table>\r\n";
        }
    }
    out.insert(out.end(), text.begin(), text.begin() + size);
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Code that looks like compiled 32-bit x86: prologues, frame accesses,
// calls to a set of functions, short branches, padding between functions;
// and data: pointer tables, strings, UTF-16 resources and zero fill.
void AppendBinary(std::vector<uint8_t>& out, size_t size, Random& rng, const std::vector<std::string>& words)
{
    // end is measured from out's current length, so appending to a non-empty vector still adds
    // exactly size bytes once the resize below has run.
    const size_t end = out.size() + size;
    std::vector<uint32_t> functions;
    // 600 made-up call targets, fixed for this call, that the call instructions below aim at.
    for (int i = 0; i < 600; i++) functions.push_back(0x401000 + rng.Below(0x80000));
    while (out.size() < end) {
        int part = rng.Below(20);
        if (part < 13) {        // one function
            out.insert(out.end(), {0x55, 0x8B, 0xEC});
            if (rng.Below(2)) out.insert(out.end(), {0x83, 0xEC, static_cast<uint8_t>(4 * (1 + rng.Below(16)))});
            int n = 5 + rng.Below(40);
            for (int k = 0; k < n; k++) {
                uint8_t disp = static_cast<uint8_t>(rng.Below(2) ? 8 + 4 * rng.Below(6) : 0xFC - 4 * rng.Below(8));
                switch (rng.Skewed(12)) {
                case 0: out.insert(out.end(), {0x8B, 0x45, disp}); break;
                case 1: out.insert(out.end(), {0x89, 0x45, disp}); break;
                case 2:
                    out.push_back(0xE8);
                    // The displacement is the target minus the output length just after the opcode
                    // byte, so the same target yields different bytes at each position.
                    Put32(out, functions[rng.Skewed(600)] - static_cast<uint32_t>(out.size()));
                    break;
                case 3: out.insert(out.end(), {0x85, 0xC0, static_cast<uint8_t>(0x74 + rng.Below(2)),
                                               static_cast<uint8_t>(rng.Below(60))}); break;
                case 4: out.insert(out.end(), {0x50}); break;
                case 5:
                    out.push_back(0x68);
                    Put32(out, 0x410000 + 4 * rng.Skewed(4096));
                    break;
                case 6: out.insert(out.end(), {0x33, 0xC0}); break;
                case 7: out.insert(out.end(), {0x8B, static_cast<uint8_t>(0xC0 + rng.Below(64))}); break;
                case 8: out.insert(out.end(), {0x83, 0xC4, static_cast<uint8_t>(4 * rng.Below(8))}); break;
                case 9: out.insert(out.end(), {0xFF, 0x15}); Put32(out, 0x40F000 + 4 * rng.Skewed(200)); break;
                case 10: out.insert(out.end(), {0xEB, static_cast<uint8_t>(rng.Below(128))}); break;
                default: out.insert(out.end(), {0x8D, 0x4D, disp}); break;
                }
            }
            out.insert(out.end(), {0x8B, 0xE5, 0x5D, 0xC3});
            out.insert(out.end(), rng.Below(12), 0xCC);
        } else if (part < 15) { // pointer table
            uint32_t base = 0x401000 + rng.Below(0x40000);
            int n = 8 + rng.Below(120);
            // Entries rise in steps of 16 plus 0, 4 or 8, like a table of nearby addresses.
            for (int k = 0; k < n; k++) Put32(out, base + 16 * k + 4 * rng.Below(3));
        } else if (part < 17) { // strings
            int n = 4 + rng.Below(30);
            for (int k = 0; k < n; k++) {
                const std::string& w = words[rng.Skewed(static_cast<uint32_t>(words.size()))];
                out.insert(out.end(), w.begin(), w.end());
                out.push_back(0);
            }
        } else if (part < 19) { // UTF-16 resource strings
            int n = 4 + rng.Below(20);
            for (int k = 0; k < n; k++) {
                const std::string& w = words[rng.Skewed(static_cast<uint32_t>(words.size()))];
                // Each string is a 16-bit little-endian length followed by each character widened
                // to two bytes; words have at most 18 characters, so the length fits in its low
                // byte.
                out.push_back(static_cast<uint8_t>(w.size()));
                out.push_back(0);
                for (char ch : w) {
                    out.push_back(static_cast<uint8_t>(ch));
                    out.push_back(0);
                }
            }
        } else {                // section alignment
            out.insert(out.end(), 64 + rng.Below(2048), 0);
        }
    }
    // The last part usually overshoots end; resizing trims it.
    out.resize(end);
}

void AppendNoise(std::vector<uint8_t>& out, size_t size, Random& rng)
{
    // Each byte is the top 8 bits of a fresh 64-bit draw.
    for (size_t i = 0; i < size; i++) out.push_back(static_cast<uint8_t>(rng.Next() >> 56));
}

}  // namespace

const char* CorpusKindName(CorpusKind kind)
{
    switch (kind) {
    case CorpusKind::Text: return "text";
    case CorpusKind::Binary: return "binary";
    case CorpusKind::Incompressible: return "incompressible";
    }
    // Reached only for a value outside the three named kinds.
    return "?";
}

std::vector<CorpusFile> MakeCorpus(size_t totalSize)
{
    Random rng(0x50494E454D415253ull);
    std::vector<std::string> words = MakeVocabulary(rng, 5000);
    struct Share {
        CorpusKind kind;
        double part;
        const char* suffix;
    };
    const Share shares[] = {
        {CorpusKind::Text, 0.4, ".txt"},
        {CorpusKind::Binary, 0.4, ".dll"},
        {CorpusKind::Incompressible, 0.2, ".cab"},
    };
    std::vector<CorpusFile> files;
    for (const Share& share : shares) {
        // Each share is truncated to whole bytes, so the three kinds together can come to a few
        // bytes under totalSize.
        size_t budget = static_cast<size_t>(totalSize * share.part);
        for (int index = 0; budget > 0; index++) {
            // Sizes are 64 KiB plus up to 2 MiB, and a remainder under 16 KiB is folded into the
            // current file; e.g. a budget of 100000 with a draw of 90000 leaves 10000, so this
            // file takes all 100000.
            size_t size = std::min<size_t>(budget, 64 * 1024 + rng.Below(2 * 1024 * 1024));
            if (budget - size < 16 * 1024) size = budget;
            budget -= size;
            CorpusFile file;
            file.kind = share.kind;
            char name[64];
            // Files are numbered per kind from 00, e.g. binary-03.dll.
            snprintf(name, sizeof name, "%s-%02d%s", CorpusKindName(share.kind), index, share.suffix);
            file.name = name;
            file.data.reserve(size);
            if (share.kind == CorpusKind::Text) {
                AppendText(file.data, size, rng, words);
            } else if (share.kind == CorpusKind::Binary) {
                AppendBinary(file.data, size, rng, words);
            } else {
                AppendNoise(file.data, size, rng);
            }
            files.push_back(std::move(file));
        }
    }
    return files;
}
