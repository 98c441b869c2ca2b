/*
 * Writes telephone, address and announcing-word tables by running a language's own readers on
 * short probe texts and cutting away the words already known. What remains is the word for one
 * sign, which becomes a row. The readers come in as function pointers, so the same code serves any
 * language that reads these classes alike.
 */
#include "AddressTables.h"

#include "TableFile.h"

namespace textnorm::tables {

void writeTelephoneWords(const std::filesystem::path& dir, TelephoneReader telephone, DigitSpeller spellDigits) {
    // The digits said of "+123 4567" and "123 4567" leave the plus word and the joiner.
    const std::string head = spellDigits("123");
    const std::string tail = spellDigits("4567");
    TableFile words(dir / "telephone_words.tsv", "words of a telephone number");
    // The reading of "+123 4567" without both digit groups and their comma leaves just the plus
    // word.
    words.add({"+", strip(must(telephone("+123 4567"), "+123 4567"), "", head + ", " + tail)});
    // Here the groups are cut from both ends, so what stood between them remains.
    words.add({"group", strip(must(telephone("123 4567"), "123 4567"), head, tail)});
    words.write();
}

void writeAddressTables(const std::filesystem::path& dir, TelephoneReader telephone, DigitSpeller spellDigits,
                        const tn::SpelledElectronicWords& spelled) {
    writeTelephoneWords(dir, telephone, spellDigits);

    // Each character of an address as the rule path spells it; the prefixes and
    // signs that join the pieces have rows of their own.
    TableFile chars(dir / "electronic.tsv", "character or prefix of an address -> words");
    // Covers the printable ASCII characters without the space; c ends at 127, which still fits a
    // signed char.
    for (char c = '!'; c <= '~'; ++c) {
        // Both get their rows below; writing them here too would give one key two rows.
        if (c == '.' || c == '@') continue;
        const std::string word = tn::spell_chars(std::string(1, c), spelled);
        // A character without words gets no row.
        if (!word.empty()) chars.add({std::string(1, c), word});
    }
    chars.add({".", strip(tn::speak_dotted("a.b", spelled), "a", "b")});
    chars.add({"@", std::string(spelled.at_word)});
    chars.add({"https://", std::string(spelled.https_prefix)});
    chars.add({"http://", std::string(spelled.http_prefix)});
    chars.write();
}

void writeAnnouncingWordTable(const std::filesystem::path& dir, const std::string& file,
                              const tn::AnnouncingWords& words) {
    TableFile table(dir / file, "word around a number -> announcing or linking");
    for (const auto word : words.announcing) table.add({std::string(word), "announcing"});
    for (const auto word : words.linking) table.add({std::string(word), "linking"});
    table.write();
}

void writePhoneWordTable(const std::filesystem::path& dir, const tn::AnnouncingWords& words) {
    writeAnnouncingWordTable(dir, "phone_word.tsv", words);
}

}  // namespace textnorm::tables
