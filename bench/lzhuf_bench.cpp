// LZHUF throughput and ratio on the deterministic corpus (bench/corpus.h):
//   decode/<kind>           MB/s of output, streams read from a file into memory
//   encode/<parse>/<kind>   MB/s of input; ratio_pct = compressed / original
// Kinds: text, binary, incompressible and all (the whole corpus). Each corpus
// file is one stream, as an archive entry would be. Rates are per CPU second
// of the (single) benchmark thread, so that other work on the machine
// disturbs them less.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/corpus.h"
#include "lzhuf/encode.h"
#include "lzhuf/lzhuf.h"
#include "platform/file.h"

namespace {

struct Group {
    std::string name;
    std::vector<size_t> files;
    size_t bytes = 0;
};

std::vector<CorpusFile> Corpus;
std::vector<std::vector<uint8_t>> Streams;   // default parse, for decoding
std::vector<int32_t> StreamOffsets;
std::string StreamPath;
std::vector<uint8_t> Output;

void Decode(benchmark::State& state, const Group& group)
{
    FileHandle source = FileOpenRead(StreamPath.c_str());
    for (auto _ : state) {
        for (size_t i : group.files) {
            FileSeek(source, StreamOffsets[i]);
            int32_t size = static_cast<int32_t>(Corpus[i].data.size());
            LzhufSetMemoryDestination(Output.data(), size);
            if (!LzhufDecode(source, INVALID_FILE_HANDLE) || LzhufBytesWritten != size) {
                state.SkipWithError("decode failed");
                break;
            }
        }
    }
    FileClose(source);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * group.bytes));
}

void Encode(benchmark::State& state, const Group& group, LzhufParse parse)
{
    size_t compressed = 0;
    std::vector<uint8_t> stream;
    for (auto _ : state) {
        compressed = 0;
        for (size_t i : group.files) {
            const std::vector<uint8_t>& data = Corpus[i].data;
            if (!LzhufEncode(data.data(), data.size(), stream, parse)) {
                compressed += data.size();  // stored
            } else {
                compressed += stream.size();
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * group.bytes));
    state.counters["ratio_pct"] = 100.0 * compressed / group.bytes;
    state.counters["out_MB"] = compressed / 1048576.0;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Corpus = MakeCorpus();

    std::vector<Group> groups;
    for (CorpusKind kind : {CorpusKind::Text, CorpusKind::Binary, CorpusKind::Incompressible}) {
        Group g;
        g.name = CorpusKindName(kind);
        for (size_t i = 0; i < Corpus.size(); i++) {
            if (Corpus[i].kind == kind) {
                g.files.push_back(i);
                g.bytes += Corpus[i].data.size();
            }
        }
        groups.push_back(g);
    }
    Group all;
    all.name = "all";
    size_t largest = 0;
    for (size_t i = 0; i < Corpus.size(); i++) {
        all.files.push_back(i);
        all.bytes += Corpus[i].data.size();
        largest = std::max(largest, Corpus[i].data.size());
    }
    groups.push_back(all);
    Output.resize(largest);

    // The decode benchmarks read every stream from one scratch file.
    char path[] = "/tmp/lzhuf-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 1;
    close(fd);
    StreamPath = path;
    FILE* f = fopen(path, "wb");
    int32_t offset = 0;
    for (const CorpusFile& file : Corpus) {
        std::vector<uint8_t> stream;
        if (!LzhufEncode(file.data.data(), file.data.size(), stream)) {
            fprintf(stderr, "%s: not compressible as a stream\n", file.name.c_str());
            return 1;
        }
        fwrite(stream.data(), 1, stream.size(), f);
        StreamOffsets.push_back(offset);
        offset += static_cast<int32_t>(stream.size());
    }
    fclose(f);
    fprintf(stderr, "corpus: %zu files, %zu bytes\n", Corpus.size(), all.bytes);

    for (const Group& g : groups) {
        benchmark::RegisterBenchmark(("decode/" + g.name).c_str(), Decode, g)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Group& g : groups) {
        benchmark::RegisterBenchmark(("encode/optimal/" + g.name).c_str(), Encode, g, LzhufParse::Optimal)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode/greedy/" + g.name).c_str(), Encode, g, LzhufParse::Greedy)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(path);
    return 0;
}
