// make_corpus OUTFILE [SIZE_MB]: writes the benchmark corpus as one file, the
// corpus files one after the other (text, binary, incompressible).
// make_corpus --dir DIR [SIZE_MB] [--files N]: writes each corpus file into
// DIR instead; with --files, the same bytes as N files, each kind's files
// joined and cut into a share of N as large as its share of the bytes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/corpus.h"

namespace {

bool WriteAll(const std::string& path, const uint8_t* data, size_t size, const char* mode)
{
    FILE* f = fopen(path.c_str(), mode);
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// Each kind keeps its order, its bytes and its names' suffix; a kind gets
// at least one file, and the counts add up to count by largest remainder.
std::vector<CorpusFile> Regroup(const std::vector<CorpusFile>& corpus, size_t count)
{
    const CorpusKind kinds[] = {CorpusKind::Text, CorpusKind::Binary, CorpusKind::Incompressible};
    std::vector<uint8_t> joined[3];
    std::string suffix[3];
    size_t total = 0;
    for (const CorpusFile& file : corpus) {
        int k = static_cast<int>(file.kind);
        joined[k].insert(joined[k].end(), file.data.begin(), file.data.end());
        suffix[k] = file.name.substr(file.name.rfind('.'));
        total += file.data.size();
    }
    size_t share[3], given = 0;
    double remainder[3];
    for (int k = 0; k < 3; k++) {
        double exact = total ? static_cast<double>(count) * joined[k].size() / total : 0;
        share[k] = std::max<size_t>(1, static_cast<size_t>(exact));
        remainder[k] = exact - static_cast<double>(share[k]);
        given += share[k];
    }
    while (given < count) {
        int best = 0;
        for (int k = 1; k < 3; k++)
            if (remainder[k] > remainder[best]) best = k;
        share[best]++;
        remainder[best] -= 1;
        given++;
    }
    std::vector<CorpusFile> files;
    for (int k = 0; k < 3; k++) {
        size_t offset = 0;
        for (size_t i = 0; i < share[k]; i++) {
            size_t size = i + 1 < share[k] ? joined[k].size() / share[k] : joined[k].size() - offset;
            char name[64];
            snprintf(name, sizeof name, "%s-%02zu%s", CorpusKindName(kinds[k]), i, suffix[k].c_str());
            files.push_back(CorpusFile{kinds[k], name,
                                       std::vector<uint8_t>(joined[k].begin() + offset,
                                                            joined[k].begin() + offset + size)});
            offset += size;
        }
    }
    return files;
}

int Usage()
{
    fprintf(stderr, "usage: make_corpus OUTFILE [SIZE_MB]\n       make_corpus --dir DIR [SIZE_MB] [--files N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool split = argc >= 2 && strcmp(argv[1], "--dir") == 0;
    int first = split ? 2 : 1;
    size_t fileCount = 0;
    if (split && argc >= 4 && strcmp(argv[argc - 2], "--files") == 0) {
        fileCount = strtoul(argv[argc - 1], nullptr, 10);
        if (fileCount < 3) return Usage();
        argc -= 2;
    }
    if (argc < first + 1 || argc > first + 2) return Usage();
    size_t megabytes = argc == first + 2 ? strtoul(argv[first + 1], nullptr, 10) : 20;
    std::vector<CorpusFile> corpus = MakeCorpus(megabytes << 20);
    if (fileCount) corpus = Regroup(corpus, fileCount);
    std::string target = argv[first];
    size_t total = 0;
    for (size_t i = 0; i < corpus.size(); i++) {
        const CorpusFile& file = corpus[i];
        std::string path = split ? target + "/" + file.name : target;
        if (!WriteAll(path, file.data.data(), file.data.size(), split || i == 0 ? "wb" : "ab")) {
            fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
            return 1;
        }
        total += file.data.size();
    }
    printf("%zu bytes in %zu corpus files\n", total, corpus.size());
    return 0;
}
