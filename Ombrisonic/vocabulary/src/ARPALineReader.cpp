/*
 * Pulls chunks from the file into a buffer until it holds a newline, then cuts one line off the
 * front and leaves the rest for the next call.
 */
#include "ARPALineReader.h"

#include "Utf8Text.h"

#include <ios>

namespace ombrisonic {

ARPALineReader::ARPALineReader(const std::filesystem::path& file) : file_(file, std::ios::binary) {
    // Some platforms let a directory be opened as a stream and fail only on reading, hence the
    // second test.
    if (!file_.is_open() || std::filesystem::is_directory(file))
        throw std::ios_base::failure("cannot open " + file.string());
}

std::optional<ARPALineReader::Line> ARPALineReader::nextLine() {
    for (;;) {
        const auto newline = buffer_.find('\n', scanFrom_);
        if (newline != std::string::npos) {
            std::string raw = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            scanFrom_ = 0;
            if (!vocabtext::isValidUtf8(raw)) return Line{std::move(raw), false};
            return Line{vocabtext::trimWhitespace(raw), true};
        }
        // Bytes searched so far hold no newline, so a line spanning several chunks is not scanned
        // again from its start.
        scanFrom_ = buffer_.size();
        if (eof_) {
            if (buffer_.empty()) return std::nullopt;
            std::string raw;
            // A last line without a newline is handed out once; the swap empties the buffer, so
            // the following call reports the end.
            raw.swap(buffer_);
            scanFrom_ = 0;
            if (!vocabtext::isValidUtf8(raw)) return Line{std::move(raw), false};
            return Line{vocabtext::trimWhitespace(raw), true};
        }
        char chunk[chunkSize];
        file_.read(chunk, chunkSize);
        const auto got = file_.gcount();
        if (got <= 0) {
            eof_ = true;
        } else {
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
}

}  // namespace ombrisonic
