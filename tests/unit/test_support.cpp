/*
 * Implements the helpers the unit tests share. These cover a self-removing scratch directory,
 * whole-file reads and writes, directory listings, paths into the known-answer vector folder, hex
 * conversion, seeded random bytes and running the mksetup binary through a shell. They also build
 * a synthetic PE front and configuration blocks. PINEMARSH_VECTORS_DIR and PINEMARSH_MKSETUP are
 * macros supplied by the build. Failures throw std::runtime_error, which makes the calling test
 * fail.
 */
#include "test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

ScratchDir::ScratchDir()
{
    // mkdtemp rewrites the XXXXXX in place, so it needs the string's mutable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "pinemarsh-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(root_, ignored);
}

std::string ScratchDir::Path(const std::string& name) const
{
    return root_ + "/" + name;
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator copies raw bytes and skips nothing, whitespace included.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A single stream check catches both a failed open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::set<std::string> Listing(const std::string& path)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

std::string VectorPath(const std::string& name)
{
    return std::string(PINEMARSH_VECTORS_DIR) + "/" + name;
}

ConfigRecord VectorConfigBlock()
{
    Bytes raw = ReadFileBytes(VectorPath("config-block.bin"));
    // The file must be exactly one struct's size; the bytes are then copied in unchanged.
    if (raw.size() != sizeof(ConfigRecord)) throw std::runtime_error("config-block.bin is not one block");
    ConfigRecord block;
    std::memcpy(&block, raw.data(), sizeof(block));
    return block;
}

Bytes FromHex(const std::string& hex)
{
    Bytes out;
    // Takes two hex digits per byte; a trailing odd digit is dropped, so "abc" yields one byte,
    // 0xab.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes RandomBytes(size_t size, uint32_t seed)
{
    // std::mt19937's sequence is fixed by the standard, so a seed gives the same bytes everywhere;
    // each byte is the low 8 bits of one 32-bit draw.
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

CommandRun RunMksetup(const std::string& arguments, const std::string& launcher)
{
    // popen captures only stdout, so stderr goes to a uniquely named temporary file, which is read
    // back after the run.
    char errPath[] = "/tmp/pinemarsh-test-stderr-XXXXXX";
    int fd = mkstemp(errPath);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    // Only the name is needed; the shell reopens the file through the redirection.
    close(fd);
    std::string command = launcher + " " + PINEMARSH_MKSETUP + " " + arguments + " 2>" + errPath;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    int status = pipe ? pclose(pipe) : -1;
    Bytes err = ReadFileBytes(errPath);
    unlink(errPath);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, std::string(err.begin(), err.end())};
}

int Shell(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes PeFront()
{
    // Random filler makes every byte not set below arbitrary; put writes values low byte first.
    Bytes front = RandomBytes(0xA400, 77);
    auto put = [&](size_t at, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; i++) front[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    front[0] = 'M';
    front[1] = 'Z';
    // The four bytes at 0x3C point to 0x80, where the next header is written.
    put(0x3C, 0x80, 4);
    put(0x80, 0x4550, 4);
    put(0x84 + 2, 1, 2);         // one section
    put(0x84 + 16, 224, 2);      // optional header size
    const size_t optional = 0x98;
    put(optional, 0x10B, 2);
    put(optional + 60, 0x400, 4);  // SizeOfHeaders
    put(optional + 64, 0, 4);      // CheckSum
    put(optional + 92, 16, 4);     // directories
    put(optional + 96 + 32, 0, 8); // no certificate table
    // The section entry sits right after the optional header, whose size of 224 was written above;
    // its raw data starts at 0x400 and spans 0xA000 bytes, ending at 0xA400, the buffer's end.
    const size_t section = optional + 224;
    put(section + 16, 0xA000, 4);
    put(section + 20, 0x400, 4);
    return front;
}

ConfigRecord BlockWithFiles(const std::vector<std::string>& names)
{
    ConfigRecord block;
    std::memset(&block, 0, sizeof(block));
    size_t at = 0;
    for (const std::string& name : names) {
        // Names are packed back to back, each with its NUL.
        std::memcpy(block.FileList + at, name.c_str(), name.size() + 1);
        at += name.size() + 1;
    }
    block.FileCount = (int32_t)names.size();
    return block;
}
