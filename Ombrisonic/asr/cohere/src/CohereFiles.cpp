/*
 * Loads a whole file into a string byte for byte, in binary mode so no line endings are
 * translated.
 */
#include "CohereFiles.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ombrisonic::detail {

std::string cohereReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A failed open need not set errno, so zero falls back to ENOENT and the exception does not
    // carry a success code.
    if (!file)
        throw std::filesystem::filesystem_error("cannot read", path,
                                                std::error_code(errno ? errno : ENOENT, std::generic_category()));
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad())
        throw std::filesystem::filesystem_error("cannot read", path, std::make_error_code(std::errc::io_error));
    return bytes.str();
}

}  // namespace ombrisonic::detail
