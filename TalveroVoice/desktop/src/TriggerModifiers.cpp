/*
 * Turns a desktop's description of a key binding into modifier flags: the text is split into
 * words, and each word is looked up in a table of lower-case names that point at the flag to set.
 * Flags are only ever set, so several key sequences in one description add up.
 */
#include "TriggerModifiers.h"

#include <QRegularExpression>
#include <QStringList>

namespace talvero::desktop::portal {

namespace {

// Each desktop's word for a modifier, lower case.
struct ModifierWord {
    const char* word;
    // A pointer to member, so that one loop can set whichever flag the row names.
    bool platform::desktop::KeyModifiers::*modifier;
};
constexpr ModifierWord modifierWords[] = {
    {"ctrl", &platform::desktop::KeyModifiers::control},   {"control", &platform::desktop::KeyModifiers::control},
    {"primary", &platform::desktop::KeyModifiers::control}, {"shift", &platform::desktop::KeyModifiers::shift},
    {"alt", &platform::desktop::KeyModifiers::alt},         {"altgr", &platform::desktop::KeyModifiers::alt},
    {"option", &platform::desktop::KeyModifiers::alt},      {"mod1", &platform::desktop::KeyModifiers::alt},
    {"meta", &platform::desktop::KeyModifiers::super},      {"super", &platform::desktop::KeyModifiers::super},
    {"logo", &platform::desktop::KeyModifiers::super},      {"win", &platform::desktop::KeyModifiers::super},
    {"mod4", &platform::desktop::KeyModifiers::super},
};

void setModifier(const QString& word, platform::desktop::KeyModifiers& modifiers) {
    const QString lower = word.toLower();
    for (const auto& [name, modifier] : modifierWords) {
        if (lower == QLatin1String(name)) modifiers.*modifier = true;
    }
}

}  // namespace

// Blank text gives no value, while a bare "K" gives a value with every flag false. "CTRL+SHIFT+k"
// splits into three words and sets control and shift.
std::optional<platform::desktop::KeyModifiers> triggerModifiers(const QString& description) {
    if (description.trimmed().isEmpty()) return std::nullopt;
    // Words that are no modifier (the key itself, "Press", a comma between
    // sequences) change nothing.
    static const QRegularExpression separators(QStringLiteral("[+<>,\\s]+"));
    platform::desktop::KeyModifiers modifiers;
    for (const QString& word : description.split(separators, Qt::SkipEmptyParts)) setModifier(word, modifiers);
    return modifiers;
}

platform::desktop::KeyModifiers joined(const platform::desktop::KeyModifiers& a,
                                       const platform::desktop::KeyModifiers& b) {
    // Filled by position: the order must match the fields of KeyModifiers.
    return {a.control || b.control, a.shift || b.shift, a.alt || b.alt, a.super || b.super};
}

}  // namespace talvero::desktop::portal
