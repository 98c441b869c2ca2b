/*
 * Turns token timings into words, looks for spans of them that resemble a vocabulary term, and
 * lets CTC scores decide whether the term takes the span's place. An entry point hands the words
 * and an Acoustics value to one of two passes, which gathers candidates as pending replacements;
 * overlaps are then resolved and the survivors applied to the pass's word list. The same passes
 * serve a rescoring, an evidence listing filled through a collector, and a yes/no probe that stops
 * early. Term forms and the term index are held in the object and shared by these steps.
 */
#pragma once
// Replaces transcript words by vocabulary terms when CTC evidence from the
// audio favours the term. An immutable value: every operation is const and
// may run from several threads at once; copies share the tokenizer.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/vocabulary/BKTree.h"
#include "ombrisonic/vocabulary/CtcDecoding.h"
#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"
#include "ombrisonic/vocabulary/CtcTokenizer.h"
#include "ombrisonic/vocabulary/CustomVocabularyContext.h"
#include "ombrisonic/vocabulary/VocabularyRescorerRecords.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ombrisonic {

// Text operations of the rescorer that other components share.
float stringSimilarity(const std::string& a, const std::string& b);  // 1 - edits / longer length
// Marks where a word begins in a token sequence: of " key", "board", " map", the first and third
// start words and "board" continues the one before it.
bool isWordBoundary(const std::string& token);                      // starts with U+2581 or a space
std::string stripWordBoundaryPrefix(const std::string& token);
bool containsAlphanumeric(const std::string& text);

class VocabularyRescorer {
public:
    using Config = rescoring::Config;
    using WordTiming = rescoring::WordTiming;
    using IndexRange = rescoring::IndexRange;
    using RescoreOutput = rescoring::RescoreOutput;
    using CandidateOrigin = rescoring::CandidateOrigin;
    using LegacyApplicationOutcome = rescoring::LegacyApplicationOutcome;
    using CandidateEvidence = rescoring::CandidateEvidence;
    using CandidateEvidenceOutput = rescoring::CandidateEvidenceOutput;
    using CTCMatchCandidate = rescoring::CTCMatchCandidate;
    using CTCMatchResult = rescoring::CTCMatchResult;
    using PendingReplacement = rescoring::PendingReplacement;
    using NormalizedForm = rescoring::NormalizedForm;
    using TermFormKey = rescoring::TermFormKey;
    using CandidateMatch = rescoring::CandidateMatch;
    using TermForms = std::unordered_map<TermFormKey, std::vector<NormalizedForm>, rescoring::TermFormKeyHash>;

    struct Options {
        bool debugMode = false;
        bool useBKTree = ContextBiasingConstants::useBkTree;  // builds the term index; selects the word-centric pass
        std::int64_t bkTreeMaxDistance = ContextBiasingConstants::bkTreeMaxDistance;
    };

    // spotterBlankId is the keyword spotter's blank; tokenizer may be null (no comparison then).
    VocabularyRescorer(std::int64_t spotterBlankId, CustomVocabularyContext vocabulary, Config config,
                       std::shared_ptr<const CtcTokenizer> tokenizer, Options options);
    // A separate overload because a default argument of Options{} is rejected by common compilers:
    // the member initialisers of a nested struct are not usable there until the enclosing class is
    // complete.
    VocabularyRescorer(std::int64_t spotterBlankId, CustomVocabularyContext vocabulary, Config config,
                       std::shared_ptr<const CtcTokenizer> tokenizer)
        : VocabularyRescorer(spotterBlankId, std::move(vocabulary), config, std::move(tokenizer), Options{}) {}

    // Keeps the spotter for its rescue searches and its blank for the scoring.
    VocabularyRescorer(const CtcKeywordSpotter& spotter, CustomVocabularyContext vocabulary, Config config,
                       std::shared_ptr<const CtcTokenizer> tokenizer, Options options);

    // Loads the tokenizer from ctcModelDirectory, else CtcTokenizer::defaultModelDirectory();
    // its errors are thrown and no rescorer is made.
    static VocabularyRescorer create(const CtcKeywordSpotter& spotter, const CustomVocabularyContext& vocabulary,
                                     const Config& config,
                                     const std::optional<std::filesystem::path>& ctcModelDirectory = std::nullopt);
    // The same for a spotter known only by its blank id (no models at hand).
    static VocabularyRescorer create(std::int64_t spotterBlankId, const CustomVocabularyContext& vocabulary,
                                     const Config& config,
                                     const std::optional<std::filesystem::path>& ctcModelDirectory = std::nullopt);

    // ---- entry points ----
    // Rescoring arguments: CTC log-probabilities, seconds per frame, base boost, margin around a
    // span (seconds), default similarity threshold.
    struct Acoustics {
        // Held by reference, so the matrix must outlive this struct. The reference member also
        // means that an Acoustics value cannot be assigned to.
        const CtcLogProbs& logProbs;
        // Ties seconds to rows of logProbs: at 0.08 s per frame, 0.4 s is five frames. The default
        // of 0 describes no time axis, so callers have to set it.
        double frameDuration = 0;
        // A base value: compareCTCScores takes its boost as an argument of its own, so the boost
        // used for one candidate can differ from this.
        float cbw = 0;
        double marginSeconds = 0;
        float minSimilarity = 0;
    };
    RescoreOutput ctcTokenRescore(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
                                  const Acoustics& acoustics) const;
    CandidateEvidenceOutput ctcTokenEvaluateCandidates(const std::string& transcript,
                                                       const std::vector<TokenTiming>& tokenTimings,
                                                       const Acoustics& acoustics) const;
    // False means a rescoring cannot change the transcript. Needs no audio.
    bool hasCTCRescoringCandidates(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
                                   float minSimilarity) const;

    // ---- passes ----
    // probe: absent for a rescoring; a false value makes the pass stop (setting it true) at
    // the first candidate past every text gate.
    RescoreOutput ctcTokenRescoreTermCentric(const std::string& transcript, const std::vector<WordTiming>& wordTimings,
                                             const Acoustics& acoustics, rescoring::EvidenceCollector* evidence,
                                             std::optional<bool>* probe) const;
    // Takes the same arguments as the term-centric pass, so the two are interchangeable to a
    // caller. The probe is written back through the pointer: if it went in as false and is still
    // false afterwards, no candidate got past the text gates.
    RescoreOutput ctcTokenRescoreWordCentric(const std::string& transcript, const std::vector<WordTiming>& wordTimings,
                                             const Acoustics& acoustics, rescoring::EvidenceCollector* evidence,
                                             std::optional<bool>* probe) const;

    // Needs no log-probabilities, which is what lets the probe work on words before any audio has
    // been processed.
    static std::vector<WordTiming> wordTimingsFromTokens(const std::vector<TokenTiming>& tokens);

    // ---- term forms ----
    static std::vector<NormalizedForm> buildNormalizedForms(const std::string& text,
                                                            const std::vector<std::string>& aliases);
    static TermForms buildNormalizedTermForms(const std::vector<CustomVocabularyTerm>& terms);
    std::vector<NormalizedForm> normalizedForms(const CustomVocabularyTerm& term) const;

    // ---- candidate search ----
    std::vector<CandidateMatch> findCandidateTerms(const std::string& word, const std::vector<std::string>& followingWords,
                                                   std::optional<float> searchThreshold, float minSimilarity) const;

    // ---- text forms, spans and filters ----
    static std::string normalizeForMatching(const std::string& text);
    static std::optional<std::string> trimWordPunctuation(const std::string& word);
    static std::string stripWordPunctuation(const std::string& phrase);
    static std::string transferPossessive(const std::string& replacement, const std::string& originalPhrase);
    static bool isPossessiveVariant(const std::string& phrase, const std::string& form);
    static std::string preservePunctuation(const std::string& replacement, const std::vector<std::string>& originalWords);
    // Sees the first word of the span alone, so the capitals of later words cannot influence the
    // result; preservePunctuation gets the whole span.
    static std::string matchLeadingCapital(const std::string& firstOriginalWord, const std::string& replacement);

    // Two views of the words that already spell a term. The flat list is the form
    // respectsExactTermOccurrences takes, and byText has the OccurrencesByText type that the
    // acoustic comparison takes.
    struct ExactOccurrences {
        std::vector<IndexRange> ranges;  // by lower bound, then upper bound
        std::map<std::string, std::vector<IndexRange>> byText;
    };
    static ExactOccurrences findExactTermOccurrences(const std::vector<WordTiming>& words,
                                                     const std::vector<CustomVocabularyTerm>& terms);
    // Needs the ranges from findExactTermOccurrences for the same word list, because they are
    // positions in words; after a change to that list they would point at other words.
    static bool respectsExactTermOccurrences(const CTCMatchCandidate& candidate, const std::vector<IndexRange>& ranges,
                                             const std::vector<WordTiming>& words);
    // The one function in this group that is not static, so its result may depend on the
    // rescorer's own settings as well as on the arguments.
    float lengthAdjustedThreshold(const std::string& word, const std::string& form, float similarity,
                                  float threshold) const;
    static std::string stopwordSpanMessage(const std::vector<std::string>& spanWords, float threshold);
    static std::string joinedPhrase(const std::vector<std::string>& words, const std::vector<std::int64_t>& indices);
    static std::vector<std::string> wordsAtIndices(const std::vector<std::int64_t>& indices,
                                                   const std::vector<WordTiming>& words);
    // omitEmpty matters when separators are doubled: two spaces in a row enclose an empty piece,
    // which is dropped by default and would otherwise shift the positions of the pieces after it.
    static std::vector<std::string> splitOnSpaceOrHyphen(const std::string& text,
                                                         std::optional<std::size_t> maxSplits = std::nullopt,
                                                         bool omitEmpty = true);
    static bool hasSimilarForm(const std::vector<NormalizedForm>& forms, const std::string& a, const std::string& b);
    static bool isContiguous(std::int64_t lower, std::int64_t upper, const std::vector<std::int64_t>& indices);
    static const std::unordered_set<std::string>& singleWordStopwords();
    static const std::unordered_set<std::string>& spanStopwords();

    // ---- word alignment ----
    // One UTF-8 byte range per word, all absent unless exactly one alignment covers the text.
    static std::vector<std::optional<IndexRange>> alignWordsToText(const std::string& text,
                                                                   const std::vector<std::string>& words);
    // Offsets count bytes, not characters. In "café bar" the é takes bytes 3 and 4, so "bar"
    // starts at byte 6 although it starts at character 5.
    static std::optional<IndexRange> trimmedUTF8Range(const std::string& text, std::size_t lowerByte,
                                                      std::size_t upperByte);
    // Takes a string because one character can occupy several UTF-8 bytes; a char could not hold
    // it.
    static bool isTokenCharacter(const std::string& character);
    static std::optional<std::string> substringForUTF8Range(const std::string& text, std::int64_t lower,
                                                            std::int64_t upper);

    // ---- CTC-vs-CTC comparison ----
    struct FrameWindow {
        // Both bounds index frames of the log-probabilities. Equal bounds, as in a default value,
        // mean an empty window, and the ordering lets upper - lower serve as a length.
        std::int64_t lower = 0;
        std::int64_t upper = 0;  // never below lower
        bool protectedNeighbourAdjacent = false;
        bool operator==(const FrameWindow&) const = default;
    };
    using OccurrencesByText = std::map<std::string, std::vector<IndexRange>>;
    // Works on one candidate at a time. Without a tokenizer there are no token sequences to score,
    // so callers must allow for a result in which no comparison took place.
    CTCMatchResult compareCTCScores(const CTCMatchCandidate& candidate, const std::vector<WordTiming>& words,
                                    const OccurrencesByText& occurrencesByText, const CtcLogProbs& logProbs,
                                    double frameDuration, float boost, double margin) const;
    // Margin and word times are in seconds while the result is in frames, so frameDuration must
    // belong to the same matrix as totalFrames.
    static FrameWindow acousticFrameWindow(const CTCMatchCandidate& candidate, const std::vector<WordTiming>& words,
                                           const OccurrencesByText& occurrencesByText, std::int64_t totalFrames,
                                           double frameDuration, double margin);
    // Static, like the two checks after it, so it cannot see config_: its limits come from the
    // candidate or from constants, and changing a rescorer's Config does not move them.
    static bool isNearExactMatch(const CTCMatchCandidate& candidate);
    static bool isHighSimilarityMatch(const CTCMatchCandidate& candidate);
    static bool spanWordsAreConfident(const CTCMatchCandidate& candidate, const std::vector<WordTiming>& words);
    // Takes the two flags separately because a comparison that was never run is a different
    // outcome from one that was run and lost.
    static std::string evidenceReason(const std::string& reason, bool comparisonPerformed, bool passed);

    // ---- spotter rescue, evidence and selection ----
    void appendSpotterRescueCandidates(const std::vector<WordTiming>& words, const Acoustics& acoustics,
                                       const ExactOccurrences& occurrences,
                                       std::vector<PendingReplacement>& pending,
                                       rescoring::EvidenceCollector* evidence) const;
    std::vector<std::int64_t> wordIndicesForDetection(const std::vector<WordTiming>& words, double start, double end,
                                                      double maxDistance) const;
    // Absent covers an empty word list, which has no nearest index to give.
    static std::optional<std::pair<std::int64_t, double>> nearestWordIndex(const std::vector<WordTiming>& words,
                                                                           double time);
    static std::optional<IndexRange> tokenRangeForSpan(const std::vector<std::int64_t>& indices,
                                                       const std::vector<WordTiming>& words);
    static std::optional<std::int64_t> recordCandidateEvidence(const CTCMatchCandidate& candidate,
                                                               const CTCMatchResult& result,
                                                               rescoring::EvidenceCollector* evidence);
    // Takes the list by value, so the caller's copy keeps its order unless it is moved in.
    // Replacements for words 3 to 4 and 4 to 5 both claim word 4, so at most one of them can be
    // kept.
    static std::vector<PendingReplacement> selectNonOverlappingReplacements(std::vector<PendingReplacement> pending,
                                                                            const std::set<std::int64_t>& usedWordIndices);
    // Edits the records in place, and has to follow the application step, since it needs the ids
    // of the replacements that were really applied.
    static void markSupersededEvidence(std::vector<CandidateEvidence>& candidates,
                                       const std::set<std::int64_t>& appliedIDs);

    // ---- application ----
    // The pass's word list: one (word, start, end) entry per word timing.
    struct PassWord {
        // Entries line up by index with the word timings, so word indices in candidates and in
        // usedWordIndices address both lists. Erasing or inserting an entry midway would make the
        // remaining indices point at the wrong words.
        std::string word;
        double startTime = 0;
        double endTime = 0;
    };
    // The words, the used indices and the replacements are updated through references, so one set
    // of the three must be carried through a pass; passing fresh ones would lose track of words
    // already taken.
    RescoreOutput applyPendingReplacements(const std::vector<PendingReplacement>& pending, std::vector<PassWord>& words,
                                           std::set<std::int64_t>& usedWordIndices,
                                           std::vector<RescoringResult>& replacements,
                                           rescoring::EvidenceCollector* evidence) const;

    // ---- fields ----
    const AppLogger& logger() const { return logger_; }
    std::int64_t spotterBlankId() const { return spotterBlankId_; }
    // Null when the rescorer was made from a blank id alone.
    const std::shared_ptr<const CtcKeywordSpotter>& spotter() const { return spotter_; }
    // This and the other accessors that return references point into the rescorer, so they dangle
    // if called on a temporary such as the direct result of create().
    const CustomVocabularyContext& vocabulary() const { return vocabulary_; }
    const std::shared_ptr<const CtcTokenizer>& ctcTokenizer() const { return ctcTokenizer_; }
    bool debugMode() const { return debugMode_; }
    const TermForms& normalizedTermForms() const { return normalizedTermForms_; }
    const std::unordered_set<std::string>& vocabularyNormalizedSet() const { return vocabularyNormalizedSet_; }
    bool useBKTree() const { return useBKTree_; }
    const std::shared_ptr<const BKTree>& bkTree() const { return bkTree_; }
    std::int64_t bkTreeMaxDistance() const { return bkTreeMaxDistance_; }
    const Config& config() const { return config_; }

private:
    // Declared but not defined here; passing it by reference is all this header needs, so its
    // fields can change without touching users of the class.
    struct PassContext;
    void debugLine(const std::string& line) const;
    RescoreOutput runPass(const std::string& transcript, const std::vector<WordTiming>& wordTimings,
                          const Acoustics& acoustics, rescoring::EvidenceCollector* evidence,
                          std::optional<bool>* probe) const;
    // True when the pass must stop (probe answered).
    bool finishCandidate(PassContext& pass, CTCMatchCandidate candidate) const;
    // ctcTokenizer_ may be null, so it must be checked before use. The flag matches the
    // tokenizer's own pair of encodings, with and without the boundary.
    std::vector<std::int64_t> encode(const std::string& text, bool prependWordBoundary) const;

    AppLogger logger_;
    // Must match the column layout of the log-probabilities. The blank follows the real tokens: a
    // vocabulary of 1000 tokens uses ids 0 to 999 and has blank 1000.
    std::int64_t spotterBlankId_;
    // Null when only a blank id was given, so code that runs spotter searches has to test it,
    // while spotterBlankId_ is set either way.
    std::shared_ptr<const CtcKeywordSpotter> spotter_;
    // Members are initialised in declaration order. Keep this above the forms, the set and the
    // tree, or an initialiser of theirs that reads it would see an unconstructed value.
    CustomVocabularyContext vocabulary_;
    std::shared_ptr<const CtcTokenizer> ctcTokenizer_;
    bool debugMode_;
    TermForms normalizedTermForms_;
    // A lookup hits only if the queried word went through the same normalisation as the entries.
    std::unordered_set<std::string> vocabularyNormalizedSet_;
    bool useBKTree_;
    // Shared between copies and read-only through this pointer. A BK tree prunes by the triangle
    // inequality: with a query at distance 4 from a node and a limit of 2, only branches at
    // distances 2 to 6 can hold a match.
    std::shared_ptr<const BKTree> bkTree_;
    std::int64_t bkTreeMaxDistance_;
    Config config_;
};

}  // namespace ombrisonic
