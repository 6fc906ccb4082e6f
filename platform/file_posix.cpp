/*
 * Implements the portable file layer over POSIX descriptors. Each handle is an int descriptor
 * widened to FileHandle, and every call turns the invalid handle or a non-positive count into a
 * failure result before touching the system. Reads and writes loop until the whole count moves, so
 * a caller sees the same full-transfer behaviour on both platforms.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <errno.h>

FileHandle FileOpenRead(const char* path)
{
    // O_CLOEXEC keeps the descriptor from passing into any program this process later starts with
    // exec.
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    return fd < 0 ? INVALID_FILE_HANDLE : fd;
}

FileHandle FileCreate(const char* path)
{
    // The 0644 mode applies only when the file is newly created, and the process umask still
    // narrows it.
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? INVALID_FILE_HANDLE : fd;
}

int32_t FileRead(FileHandle file, void* buffer, int32_t count)
{
    if (file == INVALID_FILE_HANDLE || count <= 0) return 0;
    char* out = static_cast<char*>(buffer);
    int32_t total = 0;
    // ReadFile on a disk file returns everything asked for up to the end;
    // POSIX read may return less, so loop to give callers the same contract.
    while (total < count) {
        ssize_t n = read(static_cast<int>(file), out + total, static_cast<size_t>(count - total));
        // A signal that interrupts the call before any data moved restarts it rather than ending
        // the transfer early.
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of file, and any other error also stops the loop: a 100-byte read that
        // starts 60 bytes before the end returns 60.
        if (n <= 0) break;
        total += static_cast<int32_t>(n);
    }
    return total;
}

int32_t FileWrite(FileHandle file, const void* buffer, int32_t count)
{
    if (file == INVALID_FILE_HANDLE || count <= 0) return 0;
    const char* in = static_cast<const char*>(buffer);
    int32_t total = 0;
    while (total < count) {
        ssize_t n = write(static_cast<int>(file), in + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<int32_t>(n);
    }
    return total;
}

int FileSeek(FileHandle file, int32_t offset)
{
    if (file == INVALID_FILE_HANDLE || offset < 0) return 0;
    // lseek returns the resulting offset, so success means it equals the requested non-negative
    // offset.
    return lseek(static_cast<int>(file), offset, SEEK_SET) == offset ? 1 : 0;
}

uint32_t FileSize(FileHandle file)
{
    struct stat st;
    if (file == INVALID_FILE_HANDLE || fstat(static_cast<int>(file), &st) != 0) return 0;
    // Sizes of 4 GiB and over keep only their low 32 bits, as the header promises.
    return static_cast<uint32_t>(st.st_size);
}

void FileClose(FileHandle file)
{
    if (file != INVALID_FILE_HANDLE) close(static_cast<int>(file));
}

int32_t OwnProgramPath(char* buffer, int32_t size)
{
    if (size <= 0) return 0;
    // readlink writes no terminating NUL and silently cuts a long target, so a result that fills
    // the buffer is treated as cut, and a shorter one leaves room for the NUL.
    ssize_t n = readlink("/proc/self/exe", buffer, static_cast<size_t>(size));
    if (n < 0 || n >= size) {
        buffer[0] = 0;
        return 0;
    }
    buffer[n] = 0;
    return static_cast<int32_t>(n);
}
