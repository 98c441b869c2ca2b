/*
 * Reads an ARPA n-gram text file into unigram and bigram tables and scores a word in the context
 * of the one before it. The loader walks the file line by line, remembers the last section header,
 * and files an entry by that header. Scores become natural logs while loading, so scoring just
 * looks up and adds.
 */
#include "ombrisonic/vocabulary/ARPALanguageModel.h"

#include "ARPALineReader.h"
#include "NumberText.h"

#include "ombrisonic/foundation/AppLogger.h"

#include <vector>

namespace ombrisonic {

// Runs of blanks and tabs count as one separator and no empty field is produced, so "-1.2", two
// tabs and "the" give two fields.
static std::vector<std::string> splitArpaFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const auto start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

ARPALanguageModel ARPALanguageModel::load(const std::filesystem::path& file) {
    std::optional<ARPALineReader> reader;
    try {
        reader.emplace(file);
    } catch (const std::exception&) {
        throw ARPAError::cannotOpen(file.string());
    }
    const AppLogger logger("ARPALanguageModel");
    ARPALanguageModel model;
    std::string section;
    while (auto line = reader->nextLine()) {
        if (!line->validUtf8) {
            // Skipped like any other malformed line, so the rest of the file still loads.
            logger.warning("Skipping malformed ARPA line: " + line->text);
            continue;
        }
        const std::string& text = line->text;
        if (text.empty() || text.rfind("\\data\\", 0) == 0) continue;
        // Nothing after the end marker is read, even if more entries follow.
        if (text == "\\end\\") break;
        if (text.front() == '\\') {
            // Headers of higher orders are remembered too. Their entries then match neither branch
            // below and are dropped, instead of landing in the bigram table.
            section = text;
            continue;
        }
        if (text.rfind("ngram ", 0) == 0) continue;
        const auto fields = splitArpaFields(text);
        if (fields.empty()) continue;
        const auto logProb = vocabtext::parseWholeNumber<float>(fields[0]);
        if (!logProb) {
            logger.warning("Skipping malformed ARPA line: " + text);
            continue;
        }
        // ARPA stores base-10 logs; a field of -2 becomes about -4.61 here.
        Entry entry{*logProb * log10ToNat, 0};
        // A missing or unreadable backoff weight counts as 0, a factor of 1, and the entry itself
        // is kept.
        const auto backoffAt = [&](std::size_t index) {
            if (fields.size() <= index) return 0.0f;
            const auto value = vocabtext::parseWholeNumber<float>(fields[index]);
            return value ? *value * log10ToNat : 0.0f;
        };
        if (section == "\\1-grams:" && fields.size() >= 2) {
            entry.backoff = backoffAt(2);
            // A word listed twice keeps its last entry.
            model.unigrams[fields[1]] = entry;
        } else if (section == "\\2-grams:" && fields.size() >= 3) {
            entry.backoff = backoffAt(3);
            model.bigrams[fields[1]][fields[2]] = entry;
        }
    }
    return model;
}

// A known bigram is returned as it stands. Otherwise the previous word's backoff is added to the
// word's unigram score: -0.5 and -3 give -3.5. A previous word without a unigram adds 0, and an
// unlisted word scores unkLogProb.
float ARPALanguageModel::score(const std::string& word, const std::optional<std::string>& previous) const {
    float backoff = 0;
    if (previous) {
        if (const auto followers = bigrams.find(*previous); followers != bigrams.end()) {
            if (const auto entry = followers->second.find(word); entry != followers->second.end())
                return entry->second.logProb;
        }
        if (const auto entry = unigrams.find(*previous); entry != unigrams.end()) backoff = entry->second.backoff;
    }
    const auto entry = unigrams.find(word);
    return backoff + (entry != unigrams.end() ? entry->second.logProb : unkLogProb);
}

}  // namespace ombrisonic
