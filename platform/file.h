// The one platform switch of the portable core: a small file layer with one
// implementation over Win32 (file_win32.cpp) and one over POSIX
// (file_posix.cpp). Nothing else in the core knows which system it runs on.
#ifndef PINEMARSH_PLATFORM_FILE_H
#define PINEMARSH_PLATFORM_FILE_H

#include <stdint.h>

// A file handle: a Win32 HANDLE or a POSIX descriptor, widened to one type.
// The invalid value is -1, which is also INVALID_HANDLE_VALUE on Win32.
typedef intptr_t FileHandle;
const FileHandle INVALID_FILE_HANDLE = -1;

// Opens an existing file for reading, sharing read and write with others.
// Returns INVALID_FILE_HANDLE on failure.
FileHandle FileOpenRead(const char* path);

// Creates a file for writing (and reading back), replacing (truncating) an
// existing one, and sharing nothing. Returns INVALID_FILE_HANDLE on failure.
FileHandle FileCreate(const char* path);

// Reads up to count bytes; returns the number of bytes read, 0 at the end
// of the file or on any error.
int32_t FileRead(FileHandle file, void* buffer, int32_t count);

// Writes count bytes; returns the number of bytes written, which is less
// than count on any error (disk full).
int32_t FileWrite(FileHandle file, const void* buffer, int32_t count);

// Moves the file position to an absolute offset from the start.
// Returns 1 on success, 0 on failure (a negative offset fails).
int FileSeek(FileHandle file, int32_t offset);

// Returns the low 32 bits of the file's size, 0 on failure.
uint32_t FileSize(FileHandle file);

// Closes the handle; the invalid handle is ignored.
void FileClose(FileHandle file);

// Copies the running program's full path into buffer (size bytes, NUL
// included). Returns its length, or 0 with buffer empty when the path cannot
// be read or does not fit whole: a cut path would name another file.
int32_t OwnProgramPath(char* buffer, int32_t size);

#endif
