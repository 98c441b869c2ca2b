#pragma once
// Forms the Mandarin number reader would misread, said as a Mandarin speaker
// does before it runs: telephone numbers digit by digit in their groups, with
// 幺 for one (13812345678 -> 幺三八，幺二三四，五六七八), temperatures below
// zero with 零下 and the unit (-5℃ -> 零下5摄氏度), and unit symbols after a
// number in characters (60km/h -> 60公里每小时, 5kg -> 5公斤). Digits that
// are counts stay for MandarinNumberNormalizer. Pure; callable from any thread.

#include <string>
#include <string_view>

namespace ombrisonic::MandarinSpokenForms {

std::string rewrite(std::string_view text);

// Each ASCII digit as said in a telephone number: 0 零, 1 幺, 2 二 ... 9 九.
std::string telephoneDigits(std::string_view digits);

}  // namespace ombrisonic::MandarinSpokenForms
