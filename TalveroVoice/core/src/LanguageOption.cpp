/*
 * Supplies the twelve language choices, "auto" first, from one list that is built on the first
 * call and shared by reference afterwards.
 */
#include "talvero/LanguageOption.h"

namespace talvero {

const std::vector<LanguageOption>& LanguageOption::all() {
    static const std::vector<LanguageOption> options{
        {"auto", "Automatic"}, {"en", "English"},    {"de", "German"},     {"fr", "French"},
        {"es", "Spanish"},     {"it", "Italian"},    {"pt", "Portuguese"}, {"nl", "Dutch"},
        {"pl", "Polish"},      {"ru", "Russian"},    {"uk", "Ukrainian"},  {"sv", "Swedish"},
    };
    return options;
}

}  // namespace talvero
