// Token strings offered to the verbalizer: every field order unless preserve_order is set.

#include <algorithm>

#include "Driver.h"
#include "Engine.h"

namespace textnorm::fst::driver {
namespace {

// Depth-first search that moves one field at a time from `rest` to `prefix`. The given order comes
// out first, and a limit of 4 over a, b, c yields abc, acb, bac, bca.
void orderingsInto(std::vector<const Field*>& prefix, std::vector<const Field*>& rest, std::size_t limit,
                   std::vector<std::vector<const Field*>>& out) {
    if (out.size() >= limit) return;
    // With one field or none left there is a single way to finish, so an empty field list still
    // yields one empty ordering.
    if (rest.size() < 2) {
        auto ordering = prefix;
        ordering.insert(ordering.end(), rest.begin(), rest.end());
        out.push_back(std::move(ordering));
        return;
    }
    for (std::size_t i = 0; i < rest.size() && out.size() < limit; ++i) {
        const Field* chosen = rest[i];
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        prefix.push_back(chosen);
        orderingsInto(prefix, rest, limit, out);
        prefix.pop_back();
        // Putting the field back at its old index restores `rest`, on which the next value of `i`
        // relies.
        rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(i), chosen);
    }
}

bool fitsEngine(const std::string& s) { return s.size() <= engine::kMaxTextBytes; }

}  // namespace

// The orderings point into `fields`, which must outlive them and stay unmodified.
std::vector<std::vector<const Field*>> orderings(const std::vector<Field>& fields, std::size_t limit) {
    std::vector<std::vector<const Field*>> out;
    if (limit == 0) return out;
    std::vector<const Field*> prefix;
    std::vector<const Field*> rest;
    for (const auto& f : fields) rest.push_back(&f);
    orderingsInto(prefix, rest, limit, out);
    return out;
}

// A `preserve_order` field fixes the order of its own list only; nested groups decide for
// themselves in the recursive call. The result may be empty if every string grows too long.
std::vector<std::string> serializations(const std::vector<Field>& fields) {
    const bool ordered = std::any_of(fields.begin(), fields.end(), [](const Field& f) { return f.key == kPreserveOrder; });
    std::vector<std::vector<const Field*>> orders;
    if (ordered) {
        orders.emplace_back();
        for (const auto& f : fields) orders.back().push_back(&f);
    } else {
        orders = orderings(fields);
    }

    std::vector<std::string> result;
    for (const auto& order : orders) {
        std::vector<std::string> strings{""};
        for (const Field* f : order) {
            if (const auto* text = std::get_if<Val::Text>(&f->val.value)) {
                for (auto& s : strings) s += f->key + ": \"" + text->value + "\" ";
            } else if (std::holds_alternative<Val::Flag>(f->val.value)) {
                for (auto& s : strings) s += f->key + ": true ";
            } else {
                const auto& group = std::get<Val::Group>(f->val.value);
                auto nested = serializations(group.fields);
                std::vector<std::string> next;
                // Alternatives multiply: two strings so far and three nested forms give six, until
                // the cap is reached.
                for (const auto& s : strings) {
                    for (const auto& n : nested) {
                        if (next.size() >= kMaxSerializations) break;
                        std::string joined = s + " " + f->key + " { " + n + " } ";
                        // A string the engine would refuse can never verbalize: drop it early.
                        if (fitsEngine(joined)) next.push_back(std::move(joined));
                    }
                }
                strings = std::move(next);
            }
            // If no string is left, the remaining fields have nothing to extend and this ordering
            // contributes nothing.
            std::erase_if(strings, [](const std::string& s) { return !fitsEngine(s); });
        }
        for (auto& s : strings) {
            // The cap covers all orderings together, so earlier orderings take precedence.
            if (result.size() >= kMaxSerializations) return result;
            result.push_back(std::move(s));
        }
    }
    return result;
}

// Wraps the token in a list of one, so its own key and braces are serialized as well. The first
// string the verbalizer accepts wins, which makes the order of `serializations` an order of
// preference.
std::optional<std::string> verbalize_token(const Grammar& verbalizer, const Field& token) {
    std::vector<Field> single{token};
    for (const auto& s : serializations(single)) {
        if (auto spoken = engine::apply(verbalizer, s)) return spoken;
    }
    return std::nullopt;
}

}  // namespace textnorm::fst::driver
