/*
 * Implements the portable file layer over Win32 with the ANSI calls. A HANDLE is carried in
 * FileHandle by plain reinterpret casts in both directions, so INVALID_HANDLE_VALUE from a failed
 * CreateFileA comes back as INVALID_FILE_HANDLE with no extra check.
 */
#include "platform/file.h"

#include <windows.h>

static HANDLE ToHandle(FileHandle file)
{
    return reinterpret_cast<HANDLE>(file);
}

static FileHandle FromHandle(HANDLE handle)
{
    return reinterpret_cast<FileHandle>(handle);
}

FileHandle FileOpenRead(const char* path)
{
    return FromHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
}

FileHandle FileCreate(const char* path)
{
    // Share mode 0 keeps other openers out while the handle is held, and CREATE_ALWAYS truncates
    // an existing file.
    return FromHandle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0));
}

int32_t FileRead(FileHandle file, void* buffer, int32_t count)
{
    DWORD got = 0;
    if (file == INVALID_FILE_HANDLE || count <= 0) return 0;
    // On failure the count in got is dropped, and end of file and error both give 0.
    if (!ReadFile(ToHandle(file), buffer, static_cast<DWORD>(count), &got, 0)) return 0;
    return static_cast<int32_t>(got);
}

int32_t FileWrite(FileHandle file, const void* buffer, int32_t count)
{
    DWORD put = 0;
    if (file == INVALID_FILE_HANDLE || count <= 0) return 0;
    // Whether WriteFile fails or not, the bytes it did write are returned, so a short count
    // signals the error.
    if (!WriteFile(ToHandle(file), buffer, static_cast<DWORD>(count), &put, 0)) return static_cast<int32_t>(put);
    return static_cast<int32_t>(put);
}

int FileSeek(FileHandle file, int32_t offset)
{
    if (file == INVALID_FILE_HANDLE || offset < 0) return 0;
    // With no high part passed, SetFilePointer returns the new low 32 bits of the position, and a
    // non-negative int32_t offset always fits there, so equality means the move succeeded.
    return SetFilePointer(ToHandle(file), offset, 0, FILE_BEGIN) == static_cast<DWORD>(offset) ? 1 : 0;
}

uint32_t FileSize(FileHandle file)
{
    if (file == INVALID_FILE_HANDLE) return 0;
    DWORD size = GetFileSize(ToHandle(file), 0);
    // INVALID_FILE_SIZE is also the error result here, since no high part is requested, and it is
    // mapped to 0.
    return size == INVALID_FILE_SIZE ? 0 : size;
}

void FileClose(FileHandle file)
{
    if (file != INVALID_FILE_HANDLE) CloseHandle(ToHandle(file));
}

int32_t OwnProgramPath(char* buffer, int32_t size)
{
    if (size <= 0) return 0;
    DWORD n = GetModuleFileNameA(0, buffer, static_cast<DWORD>(size));
    // When the path does not fit, GetModuleFileNameA returns size and the buffer holds a cut name,
    // so the result is emptied.
    if (n >= static_cast<DWORD>(size)) n = 0;
    buffer[n] = 0;
    return static_cast<int32_t>(n);
}
