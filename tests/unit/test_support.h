// Small helpers shared by the unit tests: scratch files and vector files.
#ifndef PINEMARSH_TESTS_UNIT_TEST_SUPPORT_H
#define PINEMARSH_TESTS_UNIT_TEST_SUPPORT_H

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "setup/config_block.h"

typedef std::vector<uint8_t> Bytes;

// A fresh directory for one test, removed with its contents at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string Path(const std::string& name) const;
    const std::string& Root() const { return root_; }

private:
    std::string root_;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& data);
bool FileExists(const std::string& path);
// The names in a directory, "." and ".." left out; empty when it cannot be read.
std::set<std::string> Listing(const std::string& path);

// A file of the known-answer vectors.
std::string VectorPath(const std::string& name);

// The known-answer configuration block, still enciphered.
ConfigRecord VectorConfigBlock();

// A cleared block whose FileList holds names, FileCount their number.
ConfigRecord BlockWithFiles(const std::vector<std::string>& names);

Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& data);

// Deterministic pseudo-random bytes.
Bytes RandomBytes(size_t size, uint32_t seed);

// A PE front of the shape the stub has: headers up to 0x400, one section of
// raw data up to 0xA400 (longer than any read buffer), nothing after it; its
// CheckSum field at 0x98 + 64, its certificate-table entry at 0x98 + 128.
Bytes PeFront();

// What a run of the mksetup under test printed; status is its exit status,
// -1 when it did not exit normally.
struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Runs mksetup with arguments (shell words) in the current directory, after
// launcher (shell words, such as a command that drops privileges) if given.
CommandRun RunMksetup(const std::string& arguments, const std::string& launcher = "");

// A shell command's exit status (-1 when it did not exit), its output
// discarded.
int Shell(const std::string& command);

#endif
