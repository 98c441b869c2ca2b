#pragma once
// Word sets of the English electronic-address reader, and the letter-run
// decision that uses them. Read-only, thread-safe.

#include "textnorm/word_table.h"

#include <string>
#include <string_view>

namespace textnorm::tn::en::electronic {

extern const WordSet PROTOCOL_UPPER;  // 4
extern const WordSet GTLD;            // 10
extern const WordSet CCTLD;           // 36
extern const WordSet BRAND;           // 5
extern const WordSet EXT_UPPER;       // 8
extern const WordSet WORDS;           // 16

// Membership after folding ASCII capitals.
bool is_member(WordSet set, std::string_view word);

// How a run of letters inside an address is written: split into known words,
// capitals (spelled) or small letters. The meaning of the two flags belongs to
// the converter that passes them.
std::string read_letter_run(std::string_view run, bool first, bool second);

}  // namespace textnorm::tn::en::electronic
