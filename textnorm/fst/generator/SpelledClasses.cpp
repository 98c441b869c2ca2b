#include "SpelledClasses.h"

#include <cctype>

#include "ByteSets.h"

namespace textnorm::grammargen {

Fst spelledDigits(const Fst& digit) {
    Fst space = insert(" ");
    Fst next = concat({&space, &digit});
    Fst more = star(next);
    return concat({&digit, &more});
}

Fst telephoneReading(const LanguageRules& rules, const Fst& digit) {
    const Pairs phoneWords = rules.map("telephone_words");
    const std::string separatorBytes = " ()-.";
    Fst plusSign = rewrite("+", lookupValue(phoneWords, "+") + " ");
    Fst maybePlus = optional(plusSign);
    Fst openParen = optional(remove("("));
    Fst group = spelledDigits(digit);
    Fst joiner = insert(lookupValue(phoneWords, "group") + " ");
    Fst seps = plus(byteClass(bytesOf(separatorBytes), false));
    Fst between = concat({&joiner, &seps});
    Fst next = concat({&between, &group});
    Fst more = plus(next);
    Fst body = concat({&maybePlus, &openParen, &group, &more});
    // Input with at least seven digits.
    Fst other = star(byteClass(bytesOf(separatorBytes + "+"), true));
    Fst oneDigit = byteClass(bytesOf(kDigits), true);
    Fst digitAfter = concat({&other, &oneDigit});
    Fst seven = repeat(digitAfter, 7, 7);
    Fst rest = star(byteClass(bytesOf(separatorBytes + "+" + std::string(kDigits)), true));
    Fst enough = concat({&seven, &rest});
    return restrictInput(enough, body);
}

Fst electronicReading(const LanguageRules& rules) {
    const Pairs table = rules.map("electronic");
    Pairs alnumRows;
    Pairs otherRows;
    for (const auto& row : table) {
        if (row.first.size() != 1 || row.first == "@") continue;
        (std::isalnum(static_cast<unsigned char>(row.first[0])) ? alnumRows : otherRows).push_back(row);
    }
    Fst alnum = stringMap(alnumRows);
    Fst signs = stringMap(otherRows);
    Fst anyChar = unite({&alnum, &signs});
    Fst space = insert(" ");
    Fst spacedAny = concat({&space, &anyChar});
    Fst spacedAlnum = concat({&space, &alnum});
    Fst middle = star(spacedAny);
    Fst longer = concat({&alnum, &middle, &spacedAlnum});
    Fst word = unite({&alnum, &longer});
    Fst at = rewrite("@", " " + lookupValue(table, "@") + " ");
    Fst email = concat({&word, &at, &word});
    Fst https = rewrite("https://", lookupValue(table, "https://"));
    Fst http = rewrite("http://", lookupValue(table, "http://"));
    Fst prefix = unite({&https, &http});
    Fst slash = rewrite("/", " " + lookupValue(table, "/"));
    Fst end = unite({&spacedAlnum, &slash});
    Fst path = concat({&middle, &end});
    Fst withPrefix = concat({&prefix, &path});
    const std::string w = lookupValue(table, "w");
    const std::string wwwWords = w + " " + w + " " + w + " " + lookupValue(table, ".");
    Fst www = uniteAll({rewrite("www.", wwwWords), rewrite("WWW.", wwwWords)});
    Fst withWww = concat({&www, &path});
    return uniteAll({email, withPrefix, withWww});
}

}  // namespace textnorm::grammargen
