// Small helpers shared by the unit tests: scratch files and vector files.
#ifndef PINEMARSH_TESTS_UNIT_TEST_SUPPORT_H
#define PINEMARSH_TESTS_UNIT_TEST_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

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

// A file of the known-answer vectors.
std::string VectorPath(const std::string& name);

Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& data);

// Deterministic pseudo-random bytes.
Bytes RandomBytes(size_t size, uint32_t seed);

#endif
