/*
 * Wraps body machines in the token text a classifier writes, and prepares the table rows they are
 * built from. Inserted text reads no input, and concat fixes where it lands around the body. A
 * class cost rides on the opening text, so it is charged once per token however long the body is.
 * Each token closes with a space after its last brace, so another can follow directly.
 */
#include "ClassTokens.h"

#include <stdexcept>

#include "ByteSets.h"

namespace textnorm::grammargen {

Fst field(std::string_view key, const Fst& body) {
    Fst open = insert(std::string(key) + ": \"");
    Fst close = insert("\"");
    return concat({&open, &body, &close});
}

Fst classToken(std::string_view cls, const Fst& body, float cost) {
    Fst open = insert("tokens { " + std::string(cls) + " { words: \"", cost);
    Fst close = insert("\" preserve_order: true } } ");
    // Compact first, so each first byte opens the token once.
    Fst token = openAfterFirstByte(open, compact(body));
    return concat({&token, &close});
}

Fst nameToken(const Fst& body) {
    Fst open = insert("tokens { name: \"");
    Fst close = insert("\" } ");
    Fst token = openAfterFirstByte(open, body, true);
    return concat({&token, &close});
}

// The opening is written before any input is read, unlike classToken, which delays it past the
// first byte.
Fst unorderedToken(std::string_view cls, const Fst& fields, float cost) {
    Fst open = insert("tokens { " + std::string(cls) + " { ", cost);
    Fst close = insert(" } } ");
    return concat({&open, &fields, &close});
}

Fst spaceGap() {
    Fst space = insert(" ");
    Fst whitespace = plus(byteClass(bytesOf(kWhitespace), false));
    return concat({&space, &whitespace});
}

Fst withLetters(const Fst& number) {
    // The extra cost sits on the inserted space, so a number without letters takes the empty
    // branch and pays nothing.
    Fst space = insert(" ", kLetteredCost);
    Fst letters = plus(byteClass(bytesOf("abcdefghijklmnopqrstuvwxyz"), true));
    Fst after = concat({&space, &letters});
    Fst maybeAfter = optional(after);
    return concat({&number, &maybeAfter});
}

Fst optionalSpaceGap() {
    Fst space = insert(" ");
    // star also accepts no whitespace, so "5km" and "5 km" both get one space before the unit.
    Fst whitespace = star(byteClass(bytesOf(kWhitespace), false));
    return concat({&space, &whitespace});
}

bool isWordSymbol(const std::string& symbol) { return symbol == "in"; }

// `before` is put only in front of rows that say something: with " ", an output "x" becomes " x",
// while an empty output leaves no stray space.
Fst mapOrDrop(const Pairs& rows, std::string_view before) {
    Pairs spoken;
    std::vector<Fst> parts;
    for (const auto& [in, out] : rows) {
        if (out.empty()) {
            parts.push_back(remove(in));
        } else {
            spoken.emplace_back(in, std::string(before) + out);
        }
    }
    if (!spoken.empty()) parts.push_back(stringMap(spoken));
    return uniteAll(parts);
}

// Takes the first match if a key is repeated.
std::string lookupValue(const Pairs& rows, const std::string& key) {
    for (const auto& [in, out] : rows) {
        if (in == key) return out;
    }
    throw std::runtime_error("table row missing: " + key);
}

Pairs filterRows(const Pairs& rows, bool (*keep)(const std::string& input)) {
    Pairs kept;
    for (const auto& row : rows) {
        if (keep(row.first)) kept.push_back(row);
    }
    return kept;
}

}  // namespace textnorm::grammargen
