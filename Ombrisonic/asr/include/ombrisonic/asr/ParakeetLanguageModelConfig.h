#pragma once
// What a caller supplies to describe one Parakeet model family: a type with
// these eleven static read-only members, and the plain value they are read into.
#include "ombrisonic/foundation/Repo.h"
#include <concepts>
#include <optional>
#include <string>

namespace ombrisonic {

template <typename C>
concept ParakeetLanguageModelConfig = requires {
    { C::blankId } -> std::convertible_to<int>;
    { C::repo } -> std::convertible_to<Repo>;
    { C::displayName } -> std::convertible_to<std::string>;
    { C::logCategory } -> std::convertible_to<std::string>;
    { C::preprocessorFileName } -> std::convertible_to<std::string>;
    { C::encoderFileName } -> std::convertible_to<std::string>;  // the int8 one when supportsInt8Encoder
    { C::decoderFileName } -> std::convertible_to<std::string>;
    { C::vocabularyFileName } -> std::convertible_to<std::string>;
    { C::jointFileName } -> std::convertible_to<std::optional<std::string>>;
    { C::supportsInt8Encoder } -> std::convertible_to<bool>;
    { C::fp32EncoderFileName } -> std::convertible_to<std::optional<std::string>>;
};

// The members of a configuration type as one value. File names are relative
// to the family's model folder.
struct ParakeetLanguageModelDescription {
    int blankId = 0;
    Repo repo = Repo::parakeetV3;
    std::string displayName;
    std::string logCategory;
    std::string preprocessorFileName;
    std::string encoderFileName;
    std::string decoderFileName;
    std::string vocabularyFileName;
    std::optional<std::string> jointFileName;
    bool supportsInt8Encoder = false;
    std::optional<std::string> fp32EncoderFileName;

    template <ParakeetLanguageModelConfig C>
    static ParakeetLanguageModelDescription of() {
        return {static_cast<int>(C::blankId),
                Repo(C::repo),
                std::string(C::displayName),
                std::string(C::logCategory),
                std::string(C::preprocessorFileName),
                std::string(C::encoderFileName),
                std::string(C::decoderFileName),
                std::string(C::vocabularyFileName),
                std::optional<std::string>(C::jointFileName),
                static_cast<bool>(C::supportsInt8Encoder),
                std::optional<std::string>(C::fp32EncoderFileName)};
    }
};

}  // namespace ombrisonic
