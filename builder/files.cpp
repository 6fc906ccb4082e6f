#include "builder/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "builder/commands.h"

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string PartialName(const std::string& target)
{
    return target + ".part";
}

void PublishPartial(const std::string& partial, const std::string& target)
{
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        DiscardPartial(partial);
        throw CommandError{target + ": cannot write (" + error.message() + ")"};
    }
}

void DiscardPartial(const std::string& partial)
{
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
}
