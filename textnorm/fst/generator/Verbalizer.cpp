// Verbalizer: reads one token as the driver serializes it (keys, braces and
// quotes with any spacing) and writes the spoken words the classifier put in it.

#include "ByteSets.h"
#include "Roles.h"

namespace textnorm::grammargen {
namespace {

Fst spaces() { return star(byteClass(bytesOf(" "), false)); }

// key: "value" -> value
Fst textField(std::string_view key) {
    Fst name = remove(key);
    Fst gap = spaces();
    Fst colon = remove(":");
    Fst quote = remove("\"");
    Fst value = star(byteClass(bytesExcept(""), true));
    return concat({&name, &gap, &colon, &gap, &quote, &value, &quote});
}

Fst preserveOrder() {
    Fst name = remove("preserve_order");
    Fst gap = spaces();
    Fst colon = remove(":");
    Fst word = remove("true");
    return concat({&name, &gap, &colon, &gap, &word});
}

// key { fields }
Fst group(std::string_view key, const Fst& fields) {
    Fst name = remove(key);
    Fst gap = spaces();
    Fst open = remove("{");
    Fst close = remove("}");
    return concat({&name, &gap, &open, &gap, &fields, &gap, &close});
}

}  // namespace

Fst buildVerbalizer(const LanguageRules&) {
    Fst gap = spaces();
    Fst integer = textField("integer");
    Fst order = preserveOrder();
    // With preserve_order the driver keeps the classifier's order; without it, either order is offered.
    Fst trailingOrder = concat({&gap, &order});
    Fst maybeOrder = optional(trailingOrder);
    Fst integerFirst = concat({&integer, &maybeOrder});
    Fst orderFirst = concat({&order, &gap, &integer});
    Fst cardinalFields = unite({&integerFirst, &orderFirst});
    Fst cardinal = group("cardinal", cardinalFields);
    Fst name = textField("name");
    Fst body = unite({&name, &cardinal});
    Fst token = group("tokens", body);
    Fst verbalizer = concat({&gap, &token, &gap});
    finish(verbalizer);
    return verbalizer;
}

}  // namespace textnorm::grammargen
