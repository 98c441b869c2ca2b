// Writes the tables the grammar generator reads from the rule-based normalizer,
// so each table has one copy: the rule path's.
//
// Usage: textnorm_tn_tables <output dir>

#include <cstdio>
#include <exception>

#include "Languages.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        textnorm::tables::englishTables(out / "en");
        textnorm::tables::germanTables(out / "de");
        textnorm::tables::spanishTables(out / "es");
        textnorm::tables::hindiTables(out / "hi");
        textnorm::tables::frenchTables(out / "fr");
        textnorm::tables::japaneseTables(out / "ja");
        textnorm::tables::chineseTables(out / "zh");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "textnorm_tn_tables: %s\n", e.what());
        return 1;
    }
}
