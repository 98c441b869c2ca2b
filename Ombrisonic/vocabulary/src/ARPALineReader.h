#pragma once
// Reads a file in fixed-size chunks and hands out trimmed lines, so a large
// model file is never held in memory as one string.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace ombrisonic {

class ARPALineReader {
public:
    // Throws std::ios_base::failure when the file cannot be opened.
    explicit ARPALineReader(const std::filesystem::path& file);

    struct Line {
        std::string text;
        bool validUtf8 = true;  // false: text holds the raw (trimmed) bytes
    };
    // The next line, or nothing at the end of the file.
    std::optional<Line> nextLine();

    static constexpr std::int64_t chunkSize = 65536;

private:
    std::ifstream file_;
    std::string buffer_;
    std::size_t scanFrom_ = 0;
    bool eof_ = false;
};

}  // namespace ombrisonic
