#include "talvero/pages/HistorySearch.h"

#include "TextMemo.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace talvero::pages {

namespace {

std::string foldForIndex(const std::string& text) { return searchFolded(text); }

// How common a byte of folded text is, roughly (0: rare): bytes of
// non-ASCII letters, digits and signs are rare, then English letters by
// frequency; the space is the most common. The search anchors on the rarest
// byte of the needle, so few false starts are checked.
int byteCommonness(unsigned char byte) {
    static constexpr const char* kLettersRareFirst = "zqxjkvbpygfwmucldrhsnioate";
    if (byte == ' ') return 100;
    if (const char* at = std::strchr(kLettersRareFirst, byte); byte != 0 && at != nullptr) {
        return 10 + static_cast<int>(at - kLettersRareFirst);
    }
    return byte >= 0x80 ? 0 : 5;
}

// The reference rule, for a needle the buffer cannot answer (one holding '\0').
bool recordContains(const TranscriptRecord& record, const std::string& needle) {
    const auto& appName = record.appName.get();
    return searchFolded(record.text.get()).find(needle) != std::string::npos ||
           searchFolded(record.rawText.get()).find(needle) != std::string::npos ||
           (appName && searchFolded(*appName).find(needle) != std::string::npos);
}

}  // namespace

struct HistorySearchIndex::Folds {
    TextMemo<std::string, std::string (*)(const std::string&)> memo{&foldForIndex};
};

HistorySearchIndex::HistorySearchIndex() : folds_(std::make_unique<Folds>()) {}
HistorySearchIndex::~HistorySearchIndex() = default;

void HistorySearchIndex::setRecords(std::shared_ptr<const RecordList> records) {
    records_ = records ? std::move(records) : std::make_shared<const RecordList>();
    buffer_.clear();
    ends_.clear();
    sources_.clear();
    ends_.reserve(records_->size());
    sources_.reserve(records_->size());
    for (const auto& record : *records_) {
        sources_.push_back(record->source());
        buffer_ += folds_->memo(record->text.get());
        buffer_ += '\0';
        buffer_ += folds_->memo(record->rawText.get());
        buffer_ += '\0';
        // An absent name folds like an empty one: neither holds a non-empty needle.
        if (const auto& appName = record->appName.get()) buffer_ += folds_->memo(*appName);
        buffer_ += '\0';
        ends_.push_back(buffer_.size());
    }
    folds_->memo.endPass();
}

std::vector<std::uint32_t> HistorySearchIndex::matching(std::string_view search,
                                                        std::optional<TranscriptSource> source) const {
    std::vector<std::uint32_t> kept;
    const auto keep = [&](std::size_t position) {
        if (!source || sources_[position] == *source) kept.push_back(static_cast<std::uint32_t>(position));
    };
    if (isBlankSearch(search)) {
        kept.reserve(records_->size());
        for (std::size_t position = 0; position < records_->size(); ++position) keep(position);
        return kept;
    }
    const std::string needle = searchFolded(search);
    if (needle.find('\0') != std::string::npos) {
        for (std::size_t position = 0; position < records_->size(); ++position) {
            if (recordContains(*(*records_)[position], needle)) keep(position);
        }
        return kept;
    }
    // Without '\0' in the needle a match lies inside one field of one record.
    // Candidates are the places of the needle's rarest byte (memchr); hits
    // come in order, so the record holding one is found by walking on.
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
        if (byteCommonness(static_cast<unsigned char>(needle[i])) <
            byteCommonness(static_cast<unsigned char>(needle[anchor])))
            anchor = i;
    }
    const char anchorByte = needle[anchor];
    const char* const begin = buffer_.data();
    const char* const end = begin + buffer_.size();
    const char* scan = begin + anchor;
    std::size_t position = 0;
    while (scan < end) {
        const auto* found = static_cast<const char*>(std::memchr(scan, anchorByte, static_cast<std::size_t>(end - scan)));
        if (found == nullptr) break;
        const char* start = found - anchor;
        if (static_cast<std::size_t>(end - start) < needle.size() ||
            std::memcmp(start, needle.data(), needle.size()) != 0) {
            scan = found + 1;
            continue;
        }
        const auto offset = static_cast<std::size_t>(start - begin);
        while (ends_[position] <= offset) ++position;
        keep(position);
        scan = begin + ends_[position] + anchor;
        ++position;
    }
    return kept;
}

}  // namespace talvero::pages
