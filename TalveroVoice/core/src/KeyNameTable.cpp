/*
 * Finds a key's name by its code with a linear search through one of two constant tables. One
 * table holds keys that are named alike on every layout, the other the characters of a US layout.
 * No code stands in both, so a caller may ask them in either order. The returned views point at
 * string literals and never expire.
 */
#include "KeyNameTable.h"

#include <array>
#include <utility>

namespace talvero::detail {

namespace {

using Row = std::pair<std::uint32_t, std::string_view>;

// The first matching row wins, and an unlisted code such as 10 gives nullopt. N has to equal the
// number of rows: a larger one would pad the table with rows of code 0 and an empty name, and
// fixedKeyName would then claim key 0, which is "A" in the US table.
template <std::size_t N>
std::optional<std::string_view> lookUp(const std::array<Row, N>& table, std::uint32_t keyCode) {
    for (const auto& [code, name] : table) {
        if (code == keyCode) return name;
    }
    return std::nullopt;
}

// 63, the other desktop's Fn key, is Right Ctrl here (62 is Right Ctrl too).
constexpr std::array<Row, 66> kFixedKeys{{
    {36, "Enter"},       {48, "Tab"},        {49, "Space"},         {51, "Backspace"},       {53, "Esc"},
    {54, "Right Super"}, {55, "Super"},      {56, "Shift"},         {57, "Caps Lock"},       {58, "Alt"},
    {59, "Ctrl"},        {60, "Right Shift"}, {61, "Right Alt"},    {62, "Right Ctrl"},      {63, "Right Ctrl"},
    {64, "F17"},         {65, "Keypad ."},   {67, "Keypad *"},      {69, "Keypad +"},        {71, "Num Lock"},
    {72, "Volume Up"},   {73, "Volume Down"}, {74, "Mute"},         {75, "Keypad /"},        {76, "Keypad Enter"},
    {78, "Keypad -"},    {79, "F18"},        {80, "F19"},           {81, "Keypad ="},        {82, "Keypad 0"},
    {83, "Keypad 1"},    {84, "Keypad 2"},   {85, "Keypad 3"},      {86, "Keypad 4"},        {87, "Keypad 5"},
    {88, "Keypad 6"},    {89, "Keypad 7"},   {90, "F20"},           {91, "Keypad 8"},        {92, "Keypad 9"},
    {96, "F5"},          {97, "F6"},         {98, "F7"},            {99, "F3"},              {100, "F8"},
    {101, "F9"},         {103, "F11"},       {105, "F13"},          {106, "F16"},            {107, "F14"},
    {109, "F10"},        {111, "F12"},       {113, "F15"},          {114, "Insert"},         {115, "Home"},
    {116, "Page Up"},    {117, "Delete"},    {118, "F4"},           {119, "End"},            {120, "F2"},
    {121, "Page Down"},  {122, "F1"},        {123, "Left"},         {124, "Right"},          {125, "Down"},
    {126, "Up"},
}};

// Code 0 is a real key here, so it cannot serve as a mark for "no key".
constexpr std::array<Row, 47> kUsCharacterKeys{{
    {0, "A"},   {1, "S"},   {2, "D"},   {3, "F"},   {4, "H"},   {5, "G"},   {6, "Z"},   {7, "X"},
    {8, "C"},   {9, "V"},   {11, "B"},  {12, "Q"},  {13, "W"},  {14, "E"},  {15, "R"},  {16, "Y"},
    {17, "T"},  {18, "1"},  {19, "2"},  {20, "3"},  {21, "4"},  {22, "6"},  {23, "5"},  {24, "="},
    {25, "9"},  {26, "7"},  {27, "-"},  {28, "8"},  {29, "0"},  {30, "]"},  {31, "O"},  {32, "U"},
    {33, "["},  {34, "I"},  {35, "P"},  {37, "L"},  {38, "J"},  {39, "'"},  {40, "K"},  {41, ";"},
    {42, "\\"}, {43, ","},  {44, "/"},  {45, "N"},  {46, "M"},  {47, "."},  {50, "`"},
}};

}  // namespace

std::optional<std::string_view> fixedKeyName(std::uint32_t keyCode) { return lookUp(kFixedKeys, keyCode); }

std::optional<std::string_view> usLayoutKeyName(std::uint32_t keyCode) { return lookUp(kUsCharacterKeys, keyCode); }

}  // namespace talvero::detail
