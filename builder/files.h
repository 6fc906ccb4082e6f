// Whole-file reads and all-or-nothing writes for mksetup's commands. A
// result is written under a fresh temporary name inside its target's
// directory and renamed into place only once it is whole, so a failed
// command leaves no file that looks complete. Directories are held open
// and nothing below them is reached through a link, so a link planted in
// an output directory cannot send a write outside it.
#ifndef PINEMARSH_BUILDER_FILES_H
#define PINEMARSH_BUILDER_FILES_H

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Sizes and offsets of the setup format are signed 32-bit.
const int64_t FORMAT_LIMIT = 0x7FFFFFFF;

// All of path, which must be a regular file that fits the setup format.
// Refuses with one line "label: path: why" (without label when empty).
std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& label = "");

// A directory held open for writing results into.
class OutputDirectory {
public:
    // path itself, made with its parents first when create is set.
    OutputDirectory(const std::string& path, bool create);
    // The directory name inside parent, made when missing; refused when
    // name is a link or anything but a directory.
    OutputDirectory(const OutputDirectory& parent, const std::string& name);
    ~OutputDirectory();
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;

    int Descriptor() const { return fd_; }
    // For messages: the path of name inside this directory.
    std::string PathOf(const std::string& name) const;

private:
    std::string path_;
    int fd_ = -1;
};

// The directory part and the last name of a path.
std::string ParentDirectory(const std::string& path);
std::string FileNameOf(const std::string& path);

// One result being written: created exclusively, under a temporary name
// beside its target, and removed again unless published.
class PartialFile {
public:
    PartialFile(const OutputDirectory& directory, const std::string& name);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    int Descriptor() const { return fd_; }
    // A path that opens this very file whatever becomes of its name, for
    // code that takes a path.
    std::string ReopenPath() const;
    void Write(const void* data, size_t size);
    // Gives the file mode (less the umask), closes it and renames it to its
    // target, replacing what is there (a link itself, never what it names).
    void Publish(mode_t mode = 0666);

private:
    const OutputDirectory& directory_;
    std::string name_;
    std::string temporary_;
    int fd_ = -1;
};

// data written to path as one all-or-nothing result.
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data);

#endif
