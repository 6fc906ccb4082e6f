// A deterministic benchmark corpus of our own making: text, executable-like
// binary and incompressible bytes in files of varied size, the same on every
// machine and run. Used by the LZHUF benchmark and by make_corpus.
#ifndef PINEMARSH_BENCH_CORPUS_H
#define PINEMARSH_BENCH_CORPUS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum class CorpusKind { Text, Binary, Incompressible };

const char* CorpusKindName(CorpusKind kind);

struct CorpusFile {
    CorpusKind kind;
    std::string name;               // e.g. "text-03.txt"
    std::vector<uint8_t> data;
};

// About totalSize bytes: 40% text, 40% binary, 20% incompressible.
std::vector<CorpusFile> MakeCorpus(size_t totalSize = 20u << 20);

#endif
