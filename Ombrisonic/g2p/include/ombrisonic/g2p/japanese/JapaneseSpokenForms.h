#pragma once
// Forms the Japanese number reader would misread, said as a Japanese speaker
// does before the text is prepared: telephone numbers digit by digit, their
// groups joined by の (03-1234-5678 -> ゼロサンのイチニーサンヨンのゴーロクナナハチ),
// temperatures below zero with マイナス and ど (-3℃ -> マイナス3ど), and unit
// symbols after a number in katakana (5kg -> 5キログラム, 60km/h -> 時速60キロメートル).
// Digits that are counts stay for the number reader. Pure; callable from any thread.

#include <string>
#include <string_view>

namespace ombrisonic::JapaneseSpokenForms {

std::string rewrite(std::string_view text);

// Each ASCII digit as said in a telephone number (ゼロ, イチ, ニー, サン, ヨン,
// ゴー, ロク, ナナ, ハチ, キュー).
std::string telephoneDigits(std::string_view digits);

}  // namespace ombrisonic::JapaneseSpokenForms
