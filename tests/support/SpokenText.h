#pragma once
// Text said as the audio the spoken-text fixture set reads back
// (tests/fixtures/asr/export-spoken, tools/make_spoken_export_set.py; the
// constants here and there agree). Each character is one vocabulary piece
// (a space is the word marker "▁" alone), said as a low and a high tone
// together for 200 ms and followed by 200 ms of silence: piece BASE + 16 h + l
// is 500 + 100 l Hz with 2,500 + 100 h Hz. The code survives what a sound
// server does to audio (resampling, any offset, any buffer sizes); the set's
// model reads the characters back through the real loading and decoding code.
#include "TestSupport.h"

#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tvtest {

class SpokenText {
public:
    static constexpr int kBase = 6912;
    static constexpr int kTones = 16;
    static constexpr double kLowHz = 500.0;
    static constexpr double kHighHz = 2500.0;
    static constexpr double kStepHz = 100.0;
    static constexpr double kAmplitude = 0.3;
    static constexpr double kToneSeconds = 0.2;
    static constexpr double kRampSeconds = 0.002;

    // The set's folder.
    static std::filesystem::path folder() { return fixturePath("asr/export-spoken"); }

    // Reads the set's pieces from its vocabulary.
    SpokenText() {
        std::ifstream vocabulary(folder() / "vocab.txt");
        std::string line;
        while (std::getline(vocabulary, line)) {
            const auto space = line.rfind(' ');
            if (space == std::string::npos || space == 0) continue;
            const int id = std::stoi(line.substr(space + 1));
            if (id >= kBase && id < kBase + kTones * kTones) slots_[line.substr(0, space)] = id - kBase;
        }
        if (slots_.empty()) throw std::runtime_error("no spoken-text vocabulary in " + folder().string());
    }

    // Whether every character of the UTF-8 text can be said.
    bool canSay(const std::string& text) const {
        for (const std::string& piece : pieces(text)) {
            if (!slots_.contains(piece)) return false;
        }
        return true;
    }

    // The text as mono float samples at `rate` Hz, starting with a character
    // and ending with the silence after the last one; throws for a character
    // the set has no piece for.
    std::vector<float> say(const std::string& text, int rate) const {
        const auto toneSamples = static_cast<std::size_t>(std::lround(kToneSeconds * rate));
        const auto ramp = static_cast<std::size_t>(std::lround(kRampSeconds * rate));
        std::vector<float> samples;
        for (const std::string& piece : pieces(text)) {
            const auto slot = slots_.find(piece);
            if (slot == slots_.end()) throw std::invalid_argument("the spoken-text set cannot say \"" + piece + "\"");
            const double low = kLowHz + kStepHz * (slot->second % kTones);
            const double high = kHighHz + kStepHz * (slot->second / kTones);
            const std::size_t start = samples.size();
            samples.resize(start + 2 * toneSamples, 0.0f);
            for (std::size_t i = 0; i < toneSamples; ++i) {
                const std::size_t edge = std::min(i, toneSamples - 1 - i);
                const double gain = edge < ramp ? 0.5 * (1.0 - std::cos(M_PI * static_cast<double>(edge) / ramp)) : 1.0;
                const double t = static_cast<double>(i) / rate;
                samples[start + i] = static_cast<float>(
                    gain * kAmplitude * (std::sin(2.0 * M_PI * low * t) + std::sin(2.0 * M_PI * high * t)));
            }
        }
        return samples;
    }

    // Seconds of audio that `say` gives for the text.
    static double seconds(const std::string& text) { return 2.0 * kToneSeconds * static_cast<double>(pieces(text).size()); }

private:
    // One piece per Unicode scalar; a space is the word marker.
    static std::vector<std::string> pieces(const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::string piece = text.substr(i, length);
            out.push_back(piece == " " ? std::string("\u2581") : piece);
            i += length;
        }
        return out;
    }

    std::map<std::string, int> slots_;  // piece -> 16 h + l
};

}  // namespace tvtest
