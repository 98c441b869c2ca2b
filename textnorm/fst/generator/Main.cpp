// Build-time grammar generator: builds the 18 normalization grammars from the
// rule data in grammars/<lang>/, writes each in the OpenFst binary format as one
// gzip member, and writes the assembler file that embeds them in the library.
//
// Each grammar is rebuilt only when the hash of its inputs (this program, the
// language's data and generated tables) changed; grammars build on two threads.
//
// Usage: textnorm_grammar_gen <grammars dir> <output dir> [<generated tables dir>]

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Gzip.h"
#include "Roles.h"

namespace fs = std::filesystem;
using namespace textnorm::grammargen;

namespace {

enum class Role { classify, verbalize, postprocess };

struct Entry {
    const char* language;
    Role role;
    bool storesName;  // the gzip header names the file, except for the Italian pair
};

// In the order they are stored in the program image.
constexpr Entry kEntries[] = {
    {"de", Role::classify, true},    {"en", Role::classify, true},     {"es", Role::classify, true},
    {"fr", Role::classify, true},    {"de", Role::verbalize, true},    {"en", Role::verbalize, true},
    {"es", Role::verbalize, true},   {"fr", Role::verbalize, true},    {"en", Role::postprocess, true},
    {"hi", Role::classify, true},    {"it", Role::classify, false},    {"zh", Role::classify, true},
    {"hi", Role::verbalize, true},   {"it", Role::verbalize, false},   {"zh", Role::verbalize, true},
    {"hi", Role::postprocess, true}, {"ja", Role::classify, true},     {"ja", Role::verbalize, true},
};

// The order the workers take them in: longest first, so that neither worker is
// left with a big classifier at the end (indices into kEntries).
constexpr std::size_t kBuildOrder[] = {1, 0, 2, 3, 9, 10, 11, 16, 4, 5, 6, 7, 8, 12, 13, 14, 15, 17};
static_assert(std::size(kBuildOrder) == std::size(kEntries));

const char* roleName(Role role) {
    switch (role) {
        case Role::classify: return "classify";
        case Role::verbalize: return "verbalize";
        case Role::postprocess: return "postprocess";
    }
    return "";
}

Fst build(const LanguageRules& rules, Role role) {
    switch (role) {
        case Role::classify: return buildClassifier(rules);
        case Role::verbalize: return buildVerbalizer(rules);
        case Role::postprocess: return buildPostProcessor(rules);
    }
    throw std::logic_error("unknown role");
}

std::string serialize(const Fst& fst, const std::string& name) {
    std::ostringstream out;
    ::fst::FstWriteOptions options(name);
    options.write_isymbols = false;
    options.write_osymbols = false;
    if (!fst.Write(out, options) || !out) throw std::runtime_error("cannot serialize " + name);
    return out.str();
}

// Writes through a temporary file, so an interrupted build never leaves half a grammar.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// FNV-1a, 64 bits: enough to notice a changed input, not a defence against forgery.
void hashInto(std::uint64_t& hash, std::string_view bytes) {
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    hash ^= 0xFF;  // ends each piece, so moving bytes between pieces changes the hash
    hash *= 1099511628211ULL;
}

std::string inputHash(const std::string& generator, const LanguageRules& rules, const fs::path& grammarsDir,
                      Role role) {
    std::uint64_t hash = 14695981039346656037ULL;
    hashInto(hash, generator);
    hashInto(hash, roleName(role));
    for (const auto& file : inputFiles(rules, grammarsDir)) {
        hashInto(hash, file.filename().string());
        hashInto(hash, readAll(file));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string asmString(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <grammars dir> <output dir> [<generated tables dir>]\n", argv[0]);
        return 2;
    }
    // The toolkit allocates and frees states and arcs by the million: a heap that
    // keeps what it got (no trimming, no separate mappings for big blocks) spends
    // markedly less time in the allocator.
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    try {
        const auto started = std::chrono::steady_clock::now();
        const fs::path grammarsDir = argv[1];
        const fs::path outDir = argv[2];
        const fs::path generatedDir = argc == 4 ? fs::path(argv[3]) : fs::path();
        fs::create_directories(outDir);
        const std::string generator = readAll("/proc/self/exe");

        std::map<std::string, LanguageRules> languages;
        for (const Entry& entry : kEntries) {
            auto [it, inserted] = languages.try_emplace(entry.language);
            if (inserted) it->second = readLanguage(grammarsDir, generatedDir, entry.language);
        }

        // Two workers take the grammars in turn; the first error stops the others.
        std::atomic<std::size_t> next{0};
        std::mutex lock;
        std::string failure;
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < std::size(kEntries);) {
                const Entry& entry = kEntries[kBuildOrder[i]];
                const std::string stem = std::string(entry.language) + "_" + roleName(entry.role);
                try {
                    const LanguageRules& rules = languages.at(entry.language);
                    const fs::path member = outDir / (stem + ".fst.gz");
                    const fs::path hashFile = outDir / (stem + ".hash");
                    const std::string hash = inputHash(generator, rules, grammarsDir, entry.role);
                    if (fs::exists(member) && fs::exists(hashFile) && readAll(hashFile) == hash) continue;
                    const std::string fileName = stem + ".fst";
                    const auto begun = std::chrono::steady_clock::now();
                    Fst fst = build(rules, entry.role);
                    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
                    writeFile(member, gzip(serialize(fst, fileName), entry.storesName ? fileName : std::string()));
                    writeFile(hashFile, hash);
                    const std::lock_guard<std::mutex> guard(lock);
                    std::printf("%s: %d states, %.1f s\n", stem.c_str(), fst.NumStates(), took.count());
                } catch (const std::exception& e) {
                    const std::lock_guard<std::mutex> guard(lock);
                    if (failure.empty()) failure = stem + ": " + e.what();
                    next = std::size(kEntries);
                }
            }
        };
        std::thread second(work);
        work();
        second.join();
        if (!failure.empty()) throw std::runtime_error(failure);

        std::ostringstream asmFile;
        asmFile << "/* Generated by textnorm_grammar_gen: the embedded normalization grammars. */\n"
                << "    .section .rodata.textnorm_grammars,\"a\",@progbits\n";
        for (const Entry& entry : kEntries) {
            const std::string stem = std::string(entry.language) + "_" + roleName(entry.role);
            const fs::path member = outDir / (stem + ".fst.gz");
            const std::string symbol = "textnorm_grammar_" + stem;
            asmFile << "    .balign 16\n"
                    << "    .globl " << symbol << "_begin\n    .hidden " << symbol << "_begin\n"
                    << "    .type " << symbol << "_begin, @object\n"
                    << symbol << "_begin:\n"
                    << "    .incbin " << asmString(fs::absolute(member).string()) << "\n"
                    << "    .globl " << symbol << "_end\n    .hidden " << symbol << "_end\n"
                    << symbol << "_end:\n";
        }
        asmFile << "    .section .note.GNU-stack,\"\",@progbits\n";
        const fs::path asmPath = outDir / "EmbeddedGrammars.S";
        // Rewritten only when it changes, as the members are.
        if (!fs::exists(asmPath) || readAll(asmPath) != asmFile.str()) writeFile(asmPath, asmFile.str());
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("grammars built in %.2f s\n", seconds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "textnorm_grammar_gen: %s\n", e.what());
        return 1;
    }
}
