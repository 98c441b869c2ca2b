// Verbalizer: reads one token as the driver serializes it (keys, braces and
// quotes with any spacing) and writes the spoken words the classifier put in
// it. Every class carries its words in `words` (or `integer`) fields, spoken in
// order; a `year` field is spoken last, so a class read year first ("2024-01-05")
// leaves out preserve_order and the driver offers the order that fits.

#include "ByteSets.h"
#include "Roles.h"

namespace textnorm::grammargen {
namespace {

Fst spaces() { return star(byteClass(bytesOf(" "), false)); }

// key: "value" -> value. Only a plain word's value may hold quotes; class values
// never do, so a value cannot run on into the next field.
Fst textField(std::string_view key, bool quotes = false) {
    Fst name = remove(key);
    Fst gap = spaces();
    Fst colon = remove(":");
    Fst quote = remove("\"");
    Fst value = star(byteClass(bytesExcept(quotes ? "" : "\""), true));
    return concat({&name, &gap, &colon, &gap, &quote, &value, &quote});
}

// key: "value" with exactly this value -> value
Fst textFieldIs(std::string_view key, std::string_view value) {
    Fst name = remove(key);
    Fst gap = spaces();
    Fst colon = remove(":");
    Fst quote = remove("\"");
    Fst copy = rewrite(value, value);
    return concat({&name, &gap, &colon, &gap, &quote, &copy, &quote});
}

// money { integer_part: ... currency: ... fractional_part: ... } in that order:
// the amount, its unit (singular after exactly "one"), then the cents and theirs.
// The classifier writes the sign first; the driver offers this order too.
struct MoneyWords {
    std::string wholeOne;  // the amount that takes the singular unit
    std::string centOne;   // the minor amount that takes the singular minor unit
    std::string joiner;    // between the units and the minor units
};

Fst moneyFields(const Rows& currencies, const MoneyWords& words) {
    constexpr float kPlural = 0.5f;  // "one" takes the singular path, any other amount this one
    std::vector<Fst> perCurrency;
    Fst gap = spaces();
    for (const auto& row : currencies) {
        Fst sign = textFieldIs("currency", row[0]);
        Fst readSign = inputOnly(sign);
        Fst one = textFieldIs("integer_part", words.wholeOne);
        Fst singular = insert(" " + row[1]);
        Fst many = textField("integer_part");
        Fst plural = insert(" " + row[2], kPlural);
        Fst wholeOne = concat({&one, &gap, &readSign, &singular});
        Fst wholeMany = concat({&many, &gap, &readSign, &plural});
        Fst whole = unite({&wholeOne, &wholeMany});
        Fst space = insert(words.joiner);
        Fst centOne = textFieldIs("fractional_part", words.centOne);
        Fst minorOne = insert(" " + row[3]);
        Fst centMany = textField("fractional_part");
        Fst minorMany = insert(" " + row[4], kPlural);
        Fst centsOne = concat({&centOne, &minorOne});
        Fst centsMany = concat({&centMany, &minorMany});
        Fst cents = unite({&centsOne, &centsMany});
        Fst centsAfter = concat({&gap, &space, &cents});
        Fst maybeCents = optional(centsAfter);
        Fst withWhole = concat({&whole, &maybeCents});
        Fst centsOnly = concat({&readSign, &gap, &cents});
        perCurrency.push_back(unite({&withWhole, &centsOnly}));
    }
    return uniteAll(perCurrency);
}

// The German and Hindi tables also say on which side of the amount a sign
// stands; the verbalizer needs each sign's words once.
Fst sidedMoney(const LanguageRules& rules) {
    Rows currencies;
    for (const auto& row : rules.table("currency", 6)) {
        bool seen = false;
        for (const auto& kept : currencies) seen = seen || kept[0] == row[0];
        if (!seen) currencies.push_back({row[0], row[2], row[3], row[4], row[5]});
    }
    const Pairs words = rules.map("money_words");
    std::string one;
    std::string joiner;
    for (const auto& [key, value] : words) {
        if (key == "1") one = value;
        if (key == "and") joiner = " " + value + " ";
    }
    return moneyFields(currencies, {one, one, joiner});
}

Fst preserveOrder() {
    Fst name = remove("preserve_order");
    Fst gap = spaces();
    Fst colon = remove(":");
    Fst word = remove("true");
    return concat({&name, &gap, &colon, &gap, &word});
}

// key { fields }
Fst group(const Fst& key, const Fst& fields) {
    Fst gap = spaces();
    Fst open = remove("{");
    Fst close = remove("}");
    return concat({&key, &gap, &open, &gap, &fields, &gap, &close});
}

}  // namespace

Fst buildVerbalizer(const LanguageRules& rules) {
    Fst gap = spaces();
    Fst separator = insert(" ");
    Fst words = textField("words");
    Fst integer = textField("integer");
    Fst spoken = unite({&words, &integer});
    Fst next = concat({&gap, &separator, &spoken});
    Fst moreSpoken = star(next);
    Fst year = textField("year");
    Fst lastYear = concat({&gap, &separator, &year});
    Fst maybeYear = optional(lastYear);
    Fst fields = concat({&spoken, &moreSpoken, &maybeYear});
    // With preserve_order the driver keeps the classifier's order; without it, any order is offered.
    Fst order = preserveOrder();
    Fst trailingOrder = concat({&gap, &order});
    Fst maybeOrder = optional(trailingOrder);
    Fst fieldsFirst = concat({&fields, &maybeOrder});
    Fst orderFirst = concat({&order, &gap, &fields});
    Fst classFields = unite({&fieldsFirst, &orderFirst});
    Fst classKey = plus(byteClass(bytesOf("abcdefghijklmnopqrstuvwxyz_"), false));
    Fst cls = group(classKey, classFields);
    Fst name = textField("name", true);
    Fst body = unite({&name, &cls});
    if (rules.hasTable("currency")) {
        Fst moneyKey = remove("money");
        Fst money = group(moneyKey, rules.code == "de" || rules.code == "hi" ? sidedMoney(rules) : moneyFields(rules.table("currency", 5), {"one", "one", " "}));
        body = unite({&body, &money});
    }
    Fst tokensKey = remove("tokens");
    Fst token = group(tokensKey, body);
    Fst verbalizer = concat({&gap, &token, &gap});
    finish(verbalizer);
    return verbalizer;
}

}  // namespace textnorm::grammargen
