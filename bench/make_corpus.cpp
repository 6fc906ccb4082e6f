// make_corpus OUTFILE [SIZE_MB]: writes the benchmark corpus as one file, the
// corpus files one after the other (text, binary, incompressible).
// make_corpus --dir DIR [SIZE_MB]: writes each corpus file into DIR instead.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench/corpus.h"

namespace {

bool WriteAll(const std::string& path, const std::vector<uint8_t>& data, const char* mode)
{
    FILE* f = fopen(path.c_str(), mode);
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    bool split = argc >= 2 && strcmp(argv[1], "--dir") == 0;
    int first = split ? 2 : 1;
    if (argc < first + 1 || argc > first + 2) {
        fprintf(stderr, "usage: make_corpus OUTFILE [SIZE_MB]\n       make_corpus --dir DIR [SIZE_MB]\n");
        return 2;
    }
    size_t megabytes = argc == first + 2 ? strtoul(argv[first + 1], nullptr, 10) : 20;
    std::vector<CorpusFile> corpus = MakeCorpus(megabytes << 20);
    std::string target = argv[first];
    size_t total = 0;
    for (size_t i = 0; i < corpus.size(); i++) {
        const CorpusFile& file = corpus[i];
        std::string path = split ? target + "/" + file.name : target;
        if (!WriteAll(path, file.data, split || i == 0 ? "wb" : "ab")) {
            fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
            return 1;
        }
        total += file.data.size();
    }
    printf("%zu bytes in %zu corpus files\n", total, corpus.size());
    return 0;
}
