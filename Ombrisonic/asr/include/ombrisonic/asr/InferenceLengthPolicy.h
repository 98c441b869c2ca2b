#pragma once
// How the real audio length of a window is presented to the models. An option
// set over an integer raw value; the empty set is normal decoding. Plain value.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace ombrisonic {

class InferenceLengthPolicy {
public:
    // The encoder's "mel_length" becomes the mel's whole frame count.
    static const InferenceLengthPolicy encoderFull;
    // The preprocessor's "audio_length" becomes the whole sample count, padding included.
    static const InferenceLengthPolicy preprocessorFull;
    // The real length is cut back by at least 200 ms to a frame boundary
    // (never below 2 s) and the cut samples are silenced.
    static const InferenceLengthPolicy trimmedTail;

    constexpr InferenceLengthPolicy() = default;
    constexpr explicit InferenceLengthPolicy(std::int64_t rawValue) : rawValue_(rawValue) {}
    // The members combined by bitwise or: {encoderFull, trimmedTail}.
    constexpr InferenceLengthPolicy(std::initializer_list<InferenceLengthPolicy> members) {
        for (const InferenceLengthPolicy& member : members) rawValue_ |= member.rawValue_;
    }

    constexpr std::int64_t rawValue() const noexcept { return rawValue_; }
    constexpr bool isEmpty() const noexcept { return rawValue_ == 0; }
    constexpr bool contains(InferenceLengthPolicy member) const noexcept {
        return (rawValue_ & member.rawValue_) == member.rawValue_;
    }
    constexpr bool isSubset(InferenceLengthPolicy other) const noexcept {
        return (rawValue_ & other.rawValue_) == rawValue_;
    }
    constexpr bool isSuperset(InferenceLengthPolicy other) const noexcept { return other.isSubset(*this); }
    constexpr bool isDisjoint(InferenceLengthPolicy other) const noexcept {
        return (rawValue_ & other.rawValue_) == 0;
    }

    constexpr InferenceLengthPolicy unionWith(InferenceLengthPolicy other) const noexcept {
        return InferenceLengthPolicy(rawValue_ | other.rawValue_);
    }
    constexpr InferenceLengthPolicy intersection(InferenceLengthPolicy other) const noexcept {
        return InferenceLengthPolicy(rawValue_ & other.rawValue_);
    }
    constexpr InferenceLengthPolicy symmetricDifference(InferenceLengthPolicy other) const noexcept {
        return InferenceLengthPolicy(rawValue_ ^ other.rawValue_);
    }
    constexpr InferenceLengthPolicy subtracting(InferenceLengthPolicy other) const noexcept {
        return InferenceLengthPolicy(rawValue_ & ~other.rawValue_);
    }
    // Adds the member; true when it was not there before.
    constexpr bool insert(InferenceLengthPolicy member) noexcept {
        const bool wasMissing = !contains(member);
        rawValue_ |= member.rawValue_;
        return wasMissing;
    }
    // Removes the member; true when it was there before.
    constexpr bool remove(InferenceLengthPolicy member) noexcept {
        const bool wasPresent = contains(member) && !member.isEmpty();
        rawValue_ &= ~member.rawValue_;
        return wasPresent;
    }

    // "encoderFull", "preprocessorFull", "trimmedTail" for the set bits, in that
    // order, joined with "+"; "actual" when none is set. Other bits are ignored.
    std::string description() const;

    constexpr bool operator==(const InferenceLengthPolicy&) const = default;

private:
    std::int64_t rawValue_ = 0;
};

inline constexpr InferenceLengthPolicy InferenceLengthPolicy::encoderFull{std::int64_t{1}};
inline constexpr InferenceLengthPolicy InferenceLengthPolicy::preprocessorFull{std::int64_t{2}};
inline constexpr InferenceLengthPolicy InferenceLengthPolicy::trimmedTail{std::int64_t{4}};

}  // namespace ombrisonic
