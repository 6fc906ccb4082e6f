/*
 * Maps each tag to one scratch path per process, under /dev/shm when writable and /tmp otherwise;
 * repeat calls return the stored path, and every path is unlinked when the program exits normally.
 */
#include "fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>

namespace {

struct ScratchFiles {
    std::map<std::string, std::string> paths;
    ~ScratchFiles()
    {
        for (auto& p : paths) unlink(p.second.c_str());
    }
};

ScratchFiles& Files()
{
    static ScratchFiles files;
    return files;
}

}  // namespace

const std::string& ScratchPath(const char* tag)
{
    auto& paths = Files().paths;
    auto found = paths.find(tag);
    if (found != paths.end()) return found->second;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // The process id keeps parallel fuzzer processes apart.
    std::string path = std::string(base) + "/pinemarsh-fuzz-" + std::to_string(getpid()) + "-" + tag;
    return paths.emplace(tag, path).first->second;
}

const std::string& WriteScratch(const char* tag, const uint8_t* data, size_t size)
{
    const std::string& path = ScratchPath(tag);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    // An empty input leaves an empty file; a short write aborts.
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    return path;
}
