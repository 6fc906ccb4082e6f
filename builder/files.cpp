/*
 * Reads input files whole, with size and type checks, and writes results through a temporary file
 * that is renamed over its target only when complete. OutputDirectory holds a directory descriptor
 * against which the later openat, renameat and unlinkat calls resolve names. A PartialFile keeps
 * only a reference to its OutputDirectory, so it must not outlive it. A PartialFile is filled with
 * Write and finished with Publish; if Publish is never reached, its destructor closes and unlinks
 * the temporary. Every failure ends the command through Refuse, with the path and the system's
 * reason.
 */
#include "builder/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "builder/commands.h"

namespace {

// Text for the current errno; it must be called before any other system call can overwrite errno.
std::string Reason()
{
    return strerror(errno);
}

// Longest stem of a temporary name, so that a target name near the system's
// limit still leaves room for the suffix.
const size_t TEMPORARY_STEM = 200;

std::string TemporaryName(const std::string& name)
{
    // There is one generator per process, seeded once from the system's random device; eight
    // characters drawn from 62 make a clash with an existing name unlikely, and PartialFile
    // retries when one happens.
    static std::random_device seed;
    static std::mt19937 random(seed());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix = ".";
    for (int i = 0; i < 8; ++i) suffix += letters[random() % (sizeof letters - 1)];
    // Example: target "setup.exe" gives "setup.exe.aB3x9Qz0.part", with a 14-character suffix
    // after a stem cut to at most 200 characters.
    return name.substr(0, TEMPORARY_STEM) + suffix + ".part";
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& label)
{
    // Every message starts with this prefix; for example, label "manifest" and path "a.json" give
    // "manifest: a.json".
    const std::string prefix = label.empty() ? path : label + ": " + path;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Refuse(prefix + ": cannot read: " + Reason());
    struct stat status;
    std::string problem;
    // The checks run on the open descriptor, so they describe the file that is actually read, not
    // whatever the path names later.
    if (fstat(fd, &status) != 0)
        problem = "cannot read: " + Reason();
    else if (S_ISDIR(status.st_mode))
        problem = "cannot read: it is a directory";
    else if (!S_ISREG(status.st_mode))
        problem = "cannot read: not a regular file";
    else if (int64_t(status.st_size) > FORMAT_LIMIT)
        problem = std::to_string(status.st_size) + " bytes; the setup format ends at 2 GiB";
    // The descriptor is closed first because Refuse throws and nothing else would close it.
    if (!problem.empty()) {
        close(fd);
        Refuse(prefix + ": " + problem);
    }
    std::vector<uint8_t> data(size_t(status.st_size));
    size_t done = 0;
    // read may return fewer bytes than asked, so the loop carries on from done; EINTR is retried,
    // and a zero return before the stat size is reached means the file shrank.
    while (done < data.size()) {
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? Reason() : "it became shorter while read";
            close(fd);
            Refuse(prefix + ": cannot read: " + reason);
        }
        done += size_t(n);
    }
    close(fd);
    return data;
}

OutputDirectory::OutputDirectory(const std::string& path, bool create) : path_(path)
{
    if (create) {
        // Each missing level in turn, as mkdir -p does; what exists already
        // is the user's own and is taken as it is.
        for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
            // The search for '/' starts at index 1, so "/a/b" makes "/a" and then "/a/b" rather
            // than an empty level; the last pass uses the whole path.
            const std::string level = path.substr(0, at);
            if (!level.empty() && mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
                Refuse(path + ": cannot create directory: " + Reason());
            if (at == std::string::npos) break;
        }
    }
    // Later names are resolved against this descriptor, not by building paths from path_.
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) Refuse(path + ": cannot " + std::string(create ? "create" : "open") + " directory: " + Reason());
}

OutputDirectory::OutputDirectory(const OutputDirectory& parent, const std::string& name)
    : path_(parent.PathOf(name))
{
    // EEXIST is accepted here; the openat below, with O_DIRECTORY and O_NOFOLLOW, then refuses
    // anything that is not a real directory, a link included.
    if (mkdirat(parent.fd_, name.c_str(), 0777) != 0 && errno != EEXIST)
        Refuse(path_ + ": cannot create directory: " + Reason());
    fd_ = openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) Refuse(path_ + ": cannot open directory: " + Reason());
}

OutputDirectory::~OutputDirectory()
{
    if (fd_ >= 0) close(fd_);
}

std::string OutputDirectory::PathOf(const std::string& name) const
{
    // This avoids a doubled slash when path_ is "/" or already ends in one.
    return path_.empty() || path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

std::string ParentDirectory(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // Examples: "a.txt" gives ".", "/a" gives "/", and "x/y/z" gives "x/y".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    // With no slash, npos + 1 wraps to 0 and the whole path is the name.
    return path.substr(path.find_last_of('/') + 1);
}

PartialFile::PartialFile(const OutputDirectory& directory, const std::string& name)
    : directory_(directory), name_(name)
{
    // O_EXCL and O_NOFOLLOW: never an existing file, never through a link.
    for (int attempt = 0; fd_ < 0; ++attempt) {
        // The loop ends once fd_ is no longer -1; an EEXIST clash draws a fresh name, for up to
        // 101 attempts, and any other error refuses at once.
        temporary_ = TemporaryName(name);
        fd_ = openat(directory.Descriptor(), temporary_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100))
            Refuse(directory.PathOf(name) + ": cannot write: " + Reason());
    }
}

PartialFile::~PartialFile()
{
    // fd_ is -1 after Publish, so a published file is not removed.
    if (fd_ < 0) return;
    close(fd_);
    unlinkat(directory_.Descriptor(), temporary_.c_str(), 0);
}

std::string PartialFile::ReopenPath() const
{
    // This procfs path names the descriptor itself, so it keeps working while fd_ is open,
    // whatever happens to the temporary name.
    return "/proc/self/fd/" + std::to_string(fd_);
}

void PartialFile::Write(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // write may be partial, so the loop advances bytes and retries on EINTR; a zero return or an
    // error refuses.
    while (size > 0) {
        const ssize_t n = write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Refuse(directory_.PathOf(name_) + ": cannot write: " + Reason());
        bytes += n;
        size -= size_t(n);
    }
}

void PartialFile::Publish(mode_t mode)
{
    // umask can only be read by setting it, so it is set to 0 and restored at once; for example,
    // mode 0666 with umask 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, mode & ~mask) != 0 || close(fd_) != 0) {
        // fd_ is cleared before Refuse, so the destructor does not close or unlink a second time.
        fd_ = -1;
        unlinkat(directory_.Descriptor(), temporary_.c_str(), 0);
        Refuse(directory_.PathOf(name_) + ": cannot write: " + Reason());
    }
    fd_ = -1;
    if (renameat(directory_.Descriptor(), temporary_.c_str(), directory_.Descriptor(), name_.c_str()) != 0) {
        // errno is saved before unlinkat, which could replace it.
        const std::string reason = Reason();
        unlinkat(directory_.Descriptor(), temporary_.c_str(), 0);
        Refuse(directory_.PathOf(name_) + ": cannot write: " + reason);
    }
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data)
{
    // The parent directory is opened, not created, and the temporary lies beside the target, so
    // the rename stays within one directory.
    const OutputDirectory directory(ParentDirectory(path), false);
    PartialFile file(directory, FileNameOf(path));
    file.Write(data.data(), data.size());
    file.Publish();
}
