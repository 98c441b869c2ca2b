/*
 * Pairs each exception text with a kind that callers can branch on; the private constructor leaves
 * the two factories to build new errors, so kind and text stay matched.
 */
#pragma once
// The synthesizer's own failures.

#include <stdexcept>
#include <string>

namespace ombrisonic {

class NeuTtsSynthesisError : public std::runtime_error {
public:
    enum class Case { missingOutput, noSpeechGenerated };
    // The name may hold more than an output: the model checks pass file and tensor joined by a
    // space.
    static NeuTtsSynthesisError missingOutput(const std::string& name) {
        return {Case::missingOutput, "Model output '" + name + "' missing or has unexpected type"};
    }
    static NeuTtsSynthesisError noSpeechGenerated() {
        return {Case::noSpeechGenerated, "The language model produced no speech tokens"};
    }
    Case kind() const noexcept { return kind_; }

private:
    NeuTtsSynthesisError(Case kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Case kind_;
};

}  // namespace ombrisonic
