#pragma once
// The error of the v3 runtime: a case and one message. what() is the textual
// form a log line interpolates, e.g. invalidInput("Invalid resize shape").

#include <stdexcept>
#include <string>

namespace ombrisonic {

class KokoroAneV3Error : public std::runtime_error {
public:
    enum class Case { invalidInput, missingOutput, missingModel };

    // A sentence naming the check that failed.
    static KokoroAneV3Error invalidInput(const std::string& message) { return {Case::invalidInput, message}; }
    // The model output (or derived item) that was absent.
    static KokoroAneV3Error missingOutput(const std::string& message) { return {Case::missingOutput, message}; }
    // The model, stage or package that is not loaded.
    static KokoroAneV3Error missingModel(const std::string& message) { return {Case::missingModel, message}; }

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }

    bool operator==(const KokoroAneV3Error& other) const {
        return case_ == other.case_ && message_ == other.message_;
    }

private:
    KokoroAneV3Error(Case errorCase, const std::string& message)
        : std::runtime_error(caseName(errorCase) + "(\"" + message + "\")"), case_(errorCase), message_(message) {}

    static std::string caseName(Case c) {
        switch (c) {
            case Case::invalidInput: return "invalidInput";
            case Case::missingOutput: return "missingOutput";
            case Case::missingModel: return "missingModel";
        }
        return "invalidInput";
    }

    Case case_;
    std::string message_;
};

}  // namespace ombrisonic
