/*
 * Builds a converter from in-memory text by writing both of its data files to a folder and loading
 * them through the public loader, so tests exercise the real reading path. The lexicon is
 * compressed in memory first, while the side file is assembled as a JSON string with a generated
 * letter table. Tests can take the ready-made converter, or write their own lexicon and side file
 * with the same helpers.
 */
#pragma once
// A small lexicon and side file for the converter's tests, written as the
// loader reads them (raw DEFLATE lexicon, JSON side file).

#include "TestSupport.h"
#include "ombrisonic/tts/luxtts/LuxTtsG2p.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

namespace luxtts_test {

// Compresses the whole text in one call and returns exactly the bytes produced. The zlib checks
// are non-fatal expectations, so a failure is reported but the function still runs on and returns.
inline std::string rawDeflate(const std::string& text) {
    z_stream stream{};
    // Negative window bits select a bare DEFLATE stream with a 32 KiB window, without the zlib
    // header and checksum.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the settings made by deflateInit2, so it must come after it. A buffer
    // this large lets a single Z_FINISH call complete the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    // The cast is needed because zlib declares its input pointer non-const by default; deflate
    // only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused part of the buffer, which would otherwise follow the stream as zero
    // bytes.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Takes the lexicon as plain text and compresses it here, so callers must not do so first. The
// folder must already exist, because opening a file stream does not create one.
inline void writeLexiconFiles(const std::filesystem::path& folder, const std::string& lexicon, const std::string& aux) {
    std::ofstream(folder / ombrisonic::LuxTtsG2pResources::lexiconFile, std::ios::binary) << rawDeflate(lexicon);
    std::ofstream(folder / ombrisonic::LuxTtsG2pResources::auxFile, std::ios::binary) << aux;
}

// Plain words x have mid "mx" and final "lx"; the others show one rule each.
inline const char* kLexicon =
    "hello\tmhello\tlhello\n"
    "world\tmworld\tlworld\n"
    "hi\tmhi\tlhi\n"
    "bye\tmbye\tlbye\n"
    "wait\tmwait\tlwait\n"
    "what\tmwhat\tlwhat\n"
    "a\tma\tla\n"
    "b\tmb\tlb\n"
    "x\tmx\tlx\n"
    "y\tmy\tly\n"
    "really\t\xC9\xB9\xCB\x88\xC9\xAAli\tlreally\n"
    "well\tmwell\tlwell\n"
    "known\tmknown\tlknown\n"
    "one\tmone\n"
    "two\tmtwo\t\t\t\ttwo-pause\n"
    "three\tmthree\n"
    "four\tmfour\n"
    "and\tmand\n"
    "to\tt\xC9\x99\t\t\t\tt\xCB\x88u\xCB\x90\n"
    "be\tbi\tb\xCB\x88i\xCB\x90\n"
    "record\t\xC9\xB9\xCB\x88\xC9\x9Bk\xC9\x9A\x64\n"
    "read\t\xC9\xB9\xCB\x88i\xCB\x90\x64\n"
    "have\th\xC3\xA6v\n"
    "the\t\xC3\xB0\xC9\x99\t\t\t\t\t\t\xC3\xB0\xC9\x99\xC9\xB9\n"
    "that\t\xC3\xB0\xC3\xA6t\t\t\xC3\xB0\xC9\x99t\t\xC3\xB0\xC3\xA6\xC9\xBE\n"
    "are\ta\xCB\x90\t\t\xC9\x99\xCB\x90\ta\xCB\x90\xC9\xB9\n"
    "ah\ta\xCB\x90\t\t\xC9\x99\ta\xCB\x90\xC9\xB9\n"
    "owl\ta\xCA\x8Al\n"
    "cow\tka\xCA\x8A\n"
    "apple\t\xCB\x88\xC3\xA6p\xC9\x99l\n"
    "red\t\xCB\x88\xC9\xB9\xC9\x9B\x64\n"
    "cat\tk\xCB\x88\xC3\xA6t\n"
    "dog\td\xCB\x88\xC9\x94\xC9\xA1\n"
    "horse\th\xCB\x88\xC9\x94\xCB\x90\xC9\xB9s\n"
    "phone\tf\xCB\x88o\xCA\x8An\n"
    "nasa\tn\xCB\x88\xC3\xA6s\xC9\x99\n";

// Letters: each letter followed by "iː", no stress mark.
inline std::string lexiconAux() {
    // Collects the members of the JSON "letters" object, such as "a": "aiː", "b": "biː", with a
    // comma before each one but the first. Starting each piece with a std::string makes the plus
    // signs join text.
    std::string letters;
    for (char c = 'a'; c <= 'z'; ++c) {
        if (c == 'q') continue;  // a letter without a name
        letters += std::string(letters.empty() ? "" : ", ") + "\"" + c + "\": \"" + c + "i\xCB\x90\"";
    }
    // The raw string stops inside the open "letters" object, the generated members follow, and the
    // last two braces close that object and the whole file.
    return R"({
  "phrases": {"to be": {"mid": "təbi"}, "of course": {"mid": "əvkˈɔːɹs", "midcap": "ƏVKˈƆːɹS"},
              "as well": {"start": "æzwˈɛl", "startcap": "ˈæzwˈɛl", "flags": ["$atend"]}},
  "homographs": {"record": {"verb": "ɹɪkˈɔːɹd"}, "read": {"past": "ɹˈɛd"}},
  "flag_sets": {"verbf": ["to"], "pastf": ["have"], "verbextend": ["really"], "nounf": ["the"],
                "pause": ["and"], "allcaps": ["nasa"]},
  "letters": {)" + letters + "}\n}";
}

// The files must be written before the load. A fixture that initializes a member with this call
// has to declare its scratch folder first, since members are initialized in order of declaration.
inline ombrisonic::LuxTtsG2p fixtureG2p(const tvtest::ScratchDir& dir) {
    writeLexiconFiles(dir.path(), kLexicon, lexiconAux());
    return ombrisonic::LuxTtsG2p::loadBundledResources(dir.path());
}

}  // namespace luxtts_test
