#include "talvero/desktop/KeyboardLayout.h"

#include <QList>
#include <QString>

#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace talvero::desktop {

namespace {

// An xkb keycode is the evdev code plus 8; X clients (through XWayland) get
// no key above 255.
constexpr xkb_keycode_t xkbOffset = 8;
constexpr xkb_keycode_t highestXKeycode = 255;

struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
using State = std::unique_ptr<xkb_state, StateDeleter>;
using Context = std::unique_ptr<xkb_context, ContextDeleter>;

Context newContext() { return Context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)); }

// The modifiers keys set while held, in a layout (Right Alt is AltGr in one, Alt in another).
xkb_mod_mask_t modifiersOf(xkb_keymap* keymap, const std::vector<int>& evdevCodes, xkb_layout_index_t layout) {
    const State state(xkb_state_new(keymap));
    if (!state) return 0;
    xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
    for (const int code : evdevCodes) {
        xkb_state_update_key(state.get(), static_cast<xkb_keycode_t>(code) + xkbOffset, XKB_KEY_DOWN);
    }
    return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
}

bool isKeypadKey(xkb_keymap* keymap, xkb_keycode_t key) {
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols) < 1) return false;
    return symbols[0] >= XKB_KEY_KP_Space && symbols[0] <= XKB_KEY_KP_Equal;
}

// A keyboard as it starts.
constexpr KeymapState startState{0, false, false};

// Control characters are not text, apart from Return and Tab.
bool isTypedText(char32_t character) {
    return character == U'\r' || character == U'\t' || (character >= 0x20 && character != 0x7f);
}

// The modifiers among `mask` whose lock alone lights the named indicator.
xkb_mod_mask_t lighting(xkb_keymap* keymap, xkb_mod_mask_t mask, const char* light) {
    xkb_mod_mask_t lit = 0;
    const State state(xkb_state_new(keymap));
    if (!state) return 0;
    for (xkb_mod_mask_t bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
        if (!(mask & bit)) continue;
        xkb_state_update_mask(state.get(), 0, 0, bit, 0, 0, 0);
        if (xkb_state_led_name_is_active(state.get(), light) == 1) lit |= bit;
    }
    return lit;
}

// The key that, struck alone, unlocks exactly `locked` and locks it again
// (Caps Lock's for its light); 0 when none does.
int toggler(xkb_keymap* keymap, xkb_mod_mask_t locked) {
    if (locked == 0) return 0;
    const State state(xkb_state_new(keymap));
    if (!state) return 0;
    const auto strike = [&](xkb_keycode_t key) {
        xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
        xkb_state_update_key(state.get(), key, XKB_KEY_UP);
        return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED) |
               xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LATCHED);
    };
    const xkb_keycode_t last = std::min(xkb_keymap_max_keycode(keymap), highestXKeycode);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
        xkb_state_update_mask(state.get(), 0, 0, locked, 0, 0, 0);
        if (strike(key) == 0 && strike(key) == locked) return static_cast<int>(key - xkbOffset);
    }
    return 0;
}

// The modifiers a known light fixes: the ones it shows, all off when it is
// off, on when it is on and shows one modifier alone.
struct Fixed {
    xkb_mod_mask_t known = 0;  // decided
    xkb_mod_mask_t on = 0;     // of those, on
};
Fixed fixedBy(std::optional<bool> light, xkb_mod_mask_t shows) {
    if (!light || shows == 0) return {};
    if (!*light) return {shows, 0};
    if (std::popcount(shows) == 1) return {shows, shows};
    return {};  // on, but which of them is not told
}

}  // namespace

// The compiled keymap and what its keys can lock or latch; the tables made so far.
struct KeyboardLayout::Keymap {
    xkb_keymap* keymap = nullptr;
    std::uint32_t layouts = 1;
    xkb_mod_mask_t lockable = 0;    // some key locks or latches them
    xkb_mod_mask_t capsLight = 0;   // of those, what the Caps Lock light shows
    xkb_mod_mask_t numLight = 0;    // and the Num Lock light
    int capsKey = 0;                // the key that turns those off and on again (evdev; 0: none)
    int numKey = 0;
    std::mutex mutex;
    std::map<std::tuple<std::int64_t, int, int, bool>, std::shared_ptr<const Table>> tables;

    ~Keymap() { xkb_keymap_unref(keymap); }
    std::shared_ptr<const Table> table(const KeymapState& state, bool command);
    std::shared_ptr<const Table> build(const KeymapState& state, bool command) const;
};

struct KeyboardLayout::Table {
    std::unordered_map<char32_t, Stroke> strokes;
};

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromKeymap(std::string_view text) {
    const Context context = newContext();
    if (!context) return nullptr;
    // xkbcommon wants the text NUL-terminated.
    const std::string terminated(text.substr(0, text.find('\0')));
    xkb_keymap* keymap = xkb_keymap_new_from_string(context.get(), terminated.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    return keymap ? fromCompiled(keymap) : nullptr;
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromNames(const std::string& layouts, const std::string& variants,
                                                                const std::string& options) {
    const Context context = newContext();
    if (!context) return nullptr;
    const xkb_rule_names names{nullptr, nullptr, layouts.c_str(), variants.c_str(), options.c_str()};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    const auto layout = keymap ? fromCompiled(keymap) : nullptr;
    return layout ? layout->inState(startState) : nullptr;
}

// Takes the keymap's reference.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromCompiled(xkb_keymap* compiled) {
    auto keymap = std::make_shared<Keymap>();
    keymap->keymap = compiled;
    keymap->layouts = std::max<std::uint32_t>(1, xkb_keymap_num_layouts(compiled));
    // What each key locks or latches when struck alone, in each layout.
    const State state(xkb_state_new(compiled));
    if (!state) return nullptr;
    for (xkb_layout_index_t layout = 0; layout < keymap->layouts; ++layout) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(compiled); key <= xkb_keymap_max_keycode(compiled); ++key) {
            xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
            xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
            xkb_state_update_key(state.get(), key, XKB_KEY_UP);
            keymap->lockable |= xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED) |
                                xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LATCHED);
        }
    }
    keymap->capsLight = lighting(compiled, keymap->lockable, XKB_LED_NAME_CAPS);
    keymap->numLight = lighting(compiled, keymap->lockable, XKB_LED_NAME_NUM);
    keymap->capsKey = toggler(compiled, keymap->capsLight);
    keymap->numKey = toggler(compiled, keymap->numLight);
    return std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(std::move(keymap), KeymapState{}));
}

KeyboardLayout::KeyboardLayout(std::shared_ptr<Keymap> keymap, KeymapState state)
    : keymap_(std::move(keymap)), state_(state), strokes_(keymap_->table(state_, false)),
      commands_(keymap_->table(state_, true)) {}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::inState(const KeymapState& state) const {
    return std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(keymap_, state));
}

std::uint32_t KeyboardLayout::layoutCount() const { return keymap_->layouts; }

std::shared_ptr<const KeyboardLayout::Table> KeyboardLayout::Keymap::table(const KeymapState& state, bool command) {
    const auto tri = [](std::optional<bool> value) { return value ? int(*value) : -1; };
    const auto key = std::make_tuple(state.layout ? std::int64_t(*state.layout % layouts) : -1,
                                     command ? 0 : tri(state.capsLock), command ? 0 : tri(state.numLock), command);
    {
        const std::lock_guard lock(mutex);
        if (const auto found = tables.find(key); found != tables.end()) return found->second;
    }
    auto built = build(state, command);
    const std::lock_guard lock(mutex);
    return tables.try_emplace(key, std::move(built)).first->second;
}

// For each character the plainest key (no modifier, then Shift, AltGr, both;
// the keypad's keys last, since some applications read them as keypad keys)
// that types it in every state the keyboard may be in.
std::shared_ptr<const KeyboardLayout::Table> KeyboardLayout::Keymap::build(const KeymapState& state,
                                                                           bool command) const {
    auto table = std::make_shared<Table>();
    const State scratch(xkb_state_new(keymap));
    if (!scratch) return table;
    std::vector<xkb_layout_index_t> groups;
    if (state.layout) {
        groups.push_back(*state.layout % layouts);
    } else {
        for (xkb_layout_index_t group = 0; group < layouts; ++group) groups.push_back(group);
    }
    // The modifiers locked for certain, and those that may or may not be.
    xkb_mod_mask_t locked = 0;
    xkb_mod_mask_t unknown = 0;
    if (!command) {
        const Fixed caps = fixedBy(state.capsLock, capsLight);
        const Fixed num = fixedBy(state.numLock, numLight);
        locked = caps.on | num.on;
        unknown = lockable & ~(caps.known | num.known);
    }
    std::vector<xkb_mod_mask_t> lockStates = {locked};
    for (xkb_mod_mask_t bit = 1; bit != 0 && bit <= unknown; bit <<= 1) {
        if (!(unknown & bit)) continue;
        const std::size_t count = lockStates.size();
        for (std::size_t i = 0; i < count; ++i) lockStates.push_back(lockStates[i] | bit);
    }
    const auto typed = [&](xkb_keycode_t key, xkb_mod_mask_t held, xkb_mod_mask_t locks, xkb_layout_index_t group) {
        xkb_state_update_mask(scratch.get(), held, 0, locks, 0, 0, group);
        return static_cast<char32_t>(xkb_state_key_get_utf32(scratch.get(), key));
    };
    // Held around the key (AltGr where the layout has a third level), fewest first.
    const std::array<std::vector<int>, 4> holds = {{{}, {KEY_LEFTSHIFT}, {KEY_RIGHTALT}, {KEY_LEFTSHIFT, KEY_RIGHTALT}}};
    std::map<std::pair<std::size_t, xkb_layout_index_t>, xkb_mod_mask_t> held;
    for (std::size_t h = 0; h < holds.size(); ++h) {
        for (const xkb_layout_index_t group : groups) held[{h, group}] = modifiersOf(keymap, holds[h], group);
    }
    const xkb_keycode_t last = std::min(xkb_keymap_max_keycode(keymap), highestXKeycode);
    for (const bool keypad : {false, true}) {
        for (std::size_t h = 0; h < holds.size(); ++h) {
            if (command && !holds[h].empty()) continue;  // a command names a key struck alone
            for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
                if (isKeypadKey(keymap, key) != keypad) continue;
                const char32_t character = typed(key, held.at({h, groups.front()}), lockStates.front(), groups.front());
                if (!isTypedText(character) || table->strokes.count(character)) continue;
                bool always = true;
                for (const xkb_layout_index_t group : groups) {
                    const xkb_mod_mask_t mods = held.at({h, group});
                    // A layout without such a modifier types the key plainly: not this stroke's.
                    if (!holds[h].empty() && mods == 0) always = false;
                    for (const xkb_mod_mask_t locks : lockStates) {
                        always = always && typed(key, mods, locks, group) == character;
                    }
                }
                if (always) table->strokes[character] = Stroke{static_cast<int>(key - xkbOffset), holds[h]};
            }
        }
    }
    return table;
}

std::optional<KeyboardLayout::Stroke> KeyboardLayout::strokeFor(char32_t character) const {
    if (character == U'\n') character = U'\r';
    const auto found = strokes_->strokes.find(character);
    if (found == strokes_->strokes.end()) return std::nullopt;
    return found->second;
}

bool KeyboardLayout::typesAsIs(std::string_view utf8) const {
    const QList<uint> characters = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    for (const uint character : characters) {
        if (!strokeFor(static_cast<char32_t>(character))) return false;
    }
    return true;
}

std::optional<KeyboardLayout::Lift> KeyboardLayout::liftFor(std::string_view utf8) const {
    if (typesAsIs(utf8)) return std::nullopt;
    const bool caps = state_.capsLock.value_or(false) && keymap_->capsKey != 0;
    const bool num = state_.numLock.value_or(false) && keymap_->numKey != 0;
    // The fewest locks first.
    const std::pair<bool, bool> lifts[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& [liftCaps, liftNum] : lifts) {
        if ((liftCaps && !caps) || (liftNum && !num)) continue;
        KeymapState lifted = state_;
        std::vector<int> keys;
        if (liftCaps) {
            lifted.capsLock = false;
            keys.push_back(keymap_->capsKey);
        }
        if (liftNum) {
            lifted.numLock = false;
            keys.push_back(keymap_->numKey);
        }
        auto layout = inState(lifted);
        if (layout->typesAsIs(utf8)) return Lift{std::move(keys), std::move(layout)};
    }
    return std::nullopt;
}

bool KeyboardLayout::canType(std::string_view utf8) const { return typesAsIs(utf8) || liftFor(utf8).has_value(); }

std::optional<KeyboardLayout::Stroke> KeyboardLayout::commandStrokeFor(char32_t character) const {
    if (character == U'\n') character = U'\r';
    const auto found = commands_->strokes.find(character);
    if (found == commands_->strokes.end()) return std::nullopt;
    return found->second;
}

}  // namespace talvero::desktop
