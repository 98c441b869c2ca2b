#pragma once
// Places after 第 written as a list or a range of numbers, with or without
// spaces ("第 1,2 名", "第1、2名", "第 1-3 名", "第 3 名"), said before either
// path runs, so both read each number as a place of its own. Whole-text;
// pure, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::tn::zh {

// "第 1,2 名" -> " di yi, er 名", "第1、2名" -> " di yi 、 er 名",
// "第 1-3 名" -> " di yi dao san 名"; "第3名", "第1,000名" and
// "第2.5" as they are, for the classes.
std::string speak_listed_places(std::string_view text);

}  // namespace textnorm::tn::zh
