/*
 * Checks AudioMelSpectrogram numerically against a slow reference that follows the same steps in
 * double precision: pre-emphasis, framing, window, power spectrum, mel bands, logarithm. A value
 * test sets the fields of Reference, builds the class under test from options(), feeds both the
 * same synthetic audio and compares within a log tolerance. The other tests pin down frame counts,
 * zero padding, output layout, supplied tables and rejected options. Two layouts occur:
 * computeFlat with a mode and an expected count is read frame by frame, while the two-argument
 * computeFlat is read band by band.
 */
#include "ombrisonic/foundation/AudioMelSpectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

using ombrisonic::AudioMelSpectrogram;
using Mode = AudioMelSpectrogram::PaddingMode;

// ---- Independent double-precision reference: textbook formulas, direct DFT. ----

struct Reference {
    int rate = 16000;
    int nFFT = 512;
    int hop = 160;
    int win = 400;
    int nMels = 128;
    double preemph = 0.97;
    // 2^-24 is a power of two, so the cast to float in options() loses nothing and the floor is
    // identical on both sides.
    double logFloor = std::ldexp(1.0, -24);
    bool clamped = false;
    bool periodic = false;

    static std::vector<double> window(int n, bool periodic) {
        std::vector<double> w(static_cast<std::size_t>(std::max(n, 0)));
        // The symmetric form divides by n - 1 and reaches zero at both ends; the periodic form
        // divides by n and stops one step before the second zero. For n = 1 the symmetric divisor
        // is 0, which the loop turns into a weight of 1.
        const double d = periodic ? n : n - 1;
        for (int i = 0; i < n; ++i) {
            w[static_cast<std::size_t>(i)] = d == 0 ? 1.0 : 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / d);
        }
        return w;
    }

    static double hzToMel(double f) {
        // The scale is linear up to 1000 Hz at 200/3 Hz per mel, and logarithmic above. Both
        // branches meet at 1000 / (200 / 3) = 15 mel, and 27 further steps multiply the frequency
        // by 6.4, so 6400 Hz is 42 mel.
        const double logStep = std::log(6.4) / 27.0;
        return f >= 1000.0 ? 15.0 + std::log(f / 1000.0) / logStep : f / (200.0 / 3.0);
    }

    // Exact inverse of hzToMel, switching branches at 15 mel. The two must change together, or the
    // band edges drift away from the intended spacing.
    static double melToHz(double m) {
        const double logStep = std::log(6.4) / 27.0;
        return m >= 15.0 ? 1000.0 * std::exp(logStep * (m - 15.0)) : m * 200.0 / 3.0;
    }

    std::vector<std::vector<double>> filterbank() const {
        const int bins = nFFT / 2 + 1;
        const double top = hzToMel(rate / 2.0);
        std::vector<double> edges(static_cast<std::size_t>(nMels + 2));
        // Edges are equally spaced in mel from 0 Hz to half the sample rate. Band m uses edges m,
        // m + 1 and m + 2, so neighbouring triangles overlap by half and nMels bands need nMels +
        // 2 edges.
        for (int i = 0; i < nMels + 2; ++i) edges[static_cast<std::size_t>(i)] = melToHz(top * i / (nMels + 1));
        std::vector<std::vector<double>> rows(static_cast<std::size_t>(nMels), std::vector<double>(bins, 0.0));
        for (int m = 0; m < nMels; ++m) {
            const double l = edges[m], c = edges[m + 1], u = edges[m + 2];
            for (int j = 0; j < bins; ++j) {
                const double f = static_cast<double>(j) * rate / nFFT;
                const double rising = (f - l) / (c - l);
                const double falling = (u - f) / (u - c);
                // The smaller of the two slopes forms the triangle, and max cuts off the negative
                // part outside it. The factor 2 / (u - l) is the peak height that gives an area of
                // 1, so wide high bands are lower than narrow ones.
                rows[m][j] = std::max(0.0, std::min(rising, falling)) * 2.0 / (u - l);
            }
        }
        return rows;
    }

    // Expects nFFT samples and returns nFFT / 2 + 1 powers; real input makes the remaining bins
    // mirror images. The direct sum costs nFFT operations per bin, which is why the tests keep the
    // audio short.
    std::vector<double> power(const std::vector<double>& frame) const {
        const int bins = nFFT / 2 + 1;
        std::vector<double> out(bins);
        for (int k = 0; k < bins; ++k) {
            double re = 0.0, im = 0.0;
            for (int j = 0; j < nFFT; ++j) {
                // Reducing j * k modulo nFFT in integers keeps the angle within one turn, so no
                // precision is lost to large arguments of cos and sin.
                const double angle = 2.0 * std::numbers::pi * static_cast<double>((static_cast<long>(j) * k) % nFFT) / nFFT;
                re += frame[j] * std::cos(angle);
                im -= frame[j] * std::sin(angle);
            }
            out[k] = re * re + im * im;
        }
        return out;
    }

    // Clamping leaves energies above the floor untouched, while adding shifts each energy
    // slightly. Zero energy gives ln(logFloor) in both modes, about -16.64 for 2^-24.
    double logOf(double v) const { return clamped ? std::log(std::max(v, logFloor)) : std::log(v + logFloor); }

    // [frame][band] of the framed audio; centre pads nFFT / 2 zeros on both sides and
    // windows sit at (nFFT - win) / 2 in the transform. The plain form has no
    // pre-emphasis and puts each window at the start of the transform.
    std::vector<std::vector<double>> logMel(const std::vector<float>& audio, double last, bool centre, int frames,
                                            bool plain = false) const {
        const auto bank = filterbank();
        const auto w = window(win, periodic);
        const long pad = centre ? nFFT / 2 : 0;
        // The padding stays zero because pre-emphasis is applied only at audio positions. The
        // first zero after the audio therefore does not pick up -preemph times the last sample.
        std::vector<double> x(audio.size() + 2 * pad, 0.0);
        for (std::size_t i = 0; i < audio.size(); ++i) {
            // The first sample has no predecessor in the buffer, so last stands in for it. This is
            // what lets a caller continue a stream from one chunk to the next.
            const double previous = i == 0 ? last : audio[i - 1];
            x[i + pad] = plain ? audio[i] : audio[i] - preemph * previous;
        }
        const int offset = plain ? 0 : (nFFT - win) / 2;
        std::vector<std::vector<double>> out;
        for (int t = 0; t < frames; ++t) {
            std::vector<double> frame(nFFT, 0.0);
            for (int j = 0; j < win; ++j) {
                // With nFFT 512 and win 400 the offset is 56, so frame 1 reads x[216] to x[615]
                // into slots 56 to 455. Shifting the window inside the transform changes only the
                // phase, not the power; what alters the result is that reading starts 56 samples
                // later than in the plain form. Positions beyond x stay zero.
                const long at = static_cast<long>(t) * hop + (plain ? 0 : offset) + j;
                if (at < static_cast<long>(x.size())) frame[offset + j] = x[at] * w[j];
            }
            const auto p = power(frame);
            std::vector<double> bands(nMels);
            for (int m = 0; m < nMels; ++m) {
                double sum = 0.0;
                for (std::size_t j = 0; j < p.size(); ++j) sum += bank[m][j] * p[j];
                bands[m] = logOf(sum);
            }
            out.push_back(bands);
        }
        return out;
    }

    AudioMelSpectrogram::Options options() const {
        AudioMelSpectrogram::Options o;
        o.sampleRate = rate;
        o.nFFT = nFFT;
        o.hopLength = hop;
        o.winLength = win;
        o.nMels = nMels;
        // The class takes floats while the reference keeps computing with the double 0.97; the
        // comparison tolerance has to absorb this difference.
        o.preemph = static_cast<float>(preemph);
        o.logFloor = static_cast<float>(logFloor);
        o.logFloorMode = clamped ? AudioMelSpectrogram::LogFloorMode::clamped
                                 : AudioMelSpectrogram::LogFloorMode::additive;
        o.windowPeriodic = periodic;
        return o;
    }
};

// Broadband test audio: a deterministic noise plus two tones.
std::vector<float> testAudio(std::size_t n, float noise = 0.2f) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on each platform. The
    // top 24 bits fit a float exactly and give r in [-0.5, 0.5), so a noise of 0.2 means at most
    // 0.1 either way. The tones assume 16000 Hz whatever rate a test configures.
    std::vector<float> x(n);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const float r = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
        const double t = static_cast<double>(i) / 16000.0;
        x[i] = noise * r + static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                                              0.1 * std::sin(2 * std::numbers::pi * 3100 * t));
    }
    return x;
}

// Absolute difference of natural logarithms, so 2e-3 allows about 0.2 percent error in a band's
// energy, floor included.
constexpr double kLogTolerance = 2e-3;

// Compares the valid frames with the reference and requires exact zeros in the frames added by
// padding. A failed ASSERT leaves only this helper; the calling test continues.
void expectFrameMajor(const AudioMelSpectrogram::FlatResult& r, const std::vector<std::vector<double>>& expected,
                      int nMels) {
    ASSERT_EQ(r.melLength, static_cast<int>(expected.size()));
    ASSERT_EQ(r.mel.size(), static_cast<std::size_t>(r.numFrames * nMels));
    for (std::size_t t = 0; t < expected.size(); ++t) {
        for (int m = 0; m < nMels; ++m) {
            ASSERT_NEAR(r.mel[t * nMels + m], expected[t][m], kLogTolerance) << "frame " << t << " band " << m;
        }
    }
    for (std::size_t i = expected.size() * nMels; i < r.mel.size(); ++i) ASSERT_EQ(r.mel[i], 0.0f);
}

// ---- Window and filterbank ----

TEST(AudioMelSpectrogramWindow, MatchesTheHannFormula) {
    struct Case { int n; bool periodic; };
    // Covers both forms at the same length, even and odd lengths, and n = 2, where the symmetric
    // window consists of two zeros.
    for (const Case c : {Case{400, false}, Case{400, true}, Case{512, true}, Case{7, false}, Case{2, false}}) {
        const auto w = AudioMelSpectrogram::makeHannWindow(c.n, c.periodic);
        const auto ref = Reference::window(c.n, c.periodic);
        ASSERT_EQ(w.size(), ref.size());
        for (std::size_t i = 0; i < w.size(); ++i) {
            EXPECT_NEAR(w[i], ref[i], 2e-6) << c.n << (c.periodic ? " periodic " : " symmetric ") << i;
        }
    }
}

// Lengths of zero or less give an empty window instead of an error. A single point is 1 in the
// symmetric form, which would otherwise divide by zero, and 0 in the periodic form, where the
// formula at i = 0 applies.
TEST(AudioMelSpectrogramWindow, DegenerateLengths) {
    EXPECT_TRUE(AudioMelSpectrogram::makeHannWindow(0, false).empty());
    EXPECT_TRUE(AudioMelSpectrogram::makeHannWindow(-3, true).empty());
    EXPECT_EQ(AudioMelSpectrogram::makeHannWindow(1, false), std::vector<float>{1.0f});
    EXPECT_EQ(AudioMelSpectrogram::makeHannWindow(1, true), std::vector<float>{0.0f});
}

TEST(AudioMelSpectrogramFilterbank, MatchesSlaneyReference) {
    struct Case { int rate, nFFT, nMels; };
    for (const Case c : {Case{16000, 512, 128}, Case{16000, 512, 80}, Case{16000, 400, 64}, Case{24000, 1024, 100}}) {
        Reference ref;
        ref.rate = c.rate;
        ref.nFFT = c.nFFT;
        ref.nMels = c.nMels;
        const auto bank = AudioMelSpectrogram::makeMelFilterbank(c.nFFT, c.nMels, c.rate, 0.0f, c.rate * 0.5f);
        const auto expected = ref.filterbank();
        ASSERT_EQ(bank.size(), static_cast<std::size_t>(c.nMels));
        for (int m = 0; m < c.nMels; ++m) {
            ASSERT_EQ(bank[m].size(), static_cast<std::size_t>(c.nFFT / 2 + 1));
            // The tolerance scales with the band's own peak, because area normalisation makes
            // peaks differ widely between narrow low bands and wide high ones.
            double peak = 0.0;
            for (double v : expected[m]) peak = std::max(peak, v);
            for (std::size_t j = 0; j < bank[m].size(); ++j) {
                ASSERT_NEAR(bank[m][j], expected[m][j], 1e-4 * peak) << c.nFFT << "/" << c.nMels << " band " << m;
            }
        }
    }
}

TEST(AudioMelSpectrogramFilterbank, BandsCoverZeroToNyquist) {
    const auto bank = AudioMelSpectrogram::makeMelFilterbank(512, 128, 16000, 0.0f, 8000.0f);
    EXPECT_EQ(bank.front()[0], 0.0f);   // the lowest edge is 0 Hz itself
    EXPECT_GT(bank.front()[1], 0.0f);   // 31.25 Hz is inside the first band
    EXPECT_GT(bank.back()[255], 0.0f);  // 7968.75 Hz is inside the last band
    // Slaney normalisation: each triangle has unit area in Hz.
    double area = 0.0;
    // Weight times the bin spacing of 16000 / 512 = 31.25 Hz approximates the area. Band 100 is
    // about 196 Hz wide and spans some six bins, enough for 2 percent; band 0 covers about 47 Hz,
    // too few bins for such a sum.
    for (float v : bank[100]) area += v * 31.25;
    EXPECT_NEAR(area, 1.0, 0.02);
}

// ---- Frame counts and padding ----

TEST(AudioMelSpectrogramFrames, CountsAndPadding) {
    struct Case {
        std::size_t samples;
        Mode mode;
        // When set, it replaces the count derived from the audio length, and negative values count
        // as 0. The 1600 pre-padded samples would give (1600 - 512) / 160 + 1 = 7 frames, but
        // asking for 20 yields 20.
        std::optional<int> expected;
        int padTo;
        int melLength;
        // Frames actually stored: melLength rounded up to a multiple of padTo, as in 101 to 112
        // for 16. With no valid frames one zero frame remains.
        int numFrames;
    };
    const Case cases[] = {
        {16000, Mode::center, std::nullopt, 1, 101, 101},
        {16000, Mode::center, std::nullopt, 16, 101, 112},
        {16000, Mode::center, std::nullopt, 0, 101, 101},  // padTo below 1 counts as 1
        {300, Mode::prePadded, std::nullopt, 1, 0, 1},     // (300 - 512) / 160 + 1 = 0
        {412, Mode::prePadded, std::nullopt, 1, 1, 1},     // -100 / 160 truncates to 0
        {512, Mode::prePadded, std::nullopt, 1, 1, 1},
        {672, Mode::prePadded, std::nullopt, 1, 2, 2},
        {1, Mode::center, std::nullopt, 1, 1, 1},          // (1 + 512 - 400) / 160 + 1
        {0, Mode::center, std::nullopt, 1, 0, 1},
        {0, Mode::center, 5, 1, 0, 1},                     // no audio, no frames, whatever is expected
        {1600, Mode::center, 0, 1, 0, 1},
        {1600, Mode::center, -2, 1, 0, 1},
        {1600, Mode::center, 3, 4, 3, 4},
        {1600, Mode::prePadded, 20, 1, 20, 20},
    };
    for (const Case& c : cases) {
        AudioMelSpectrogram::Options options;
        options.padTo = c.padTo;
        AudioMelSpectrogram mel(options);
        const auto audio = testAudio(c.samples);
        const auto r = mel.computeFlat(audio, 0.0f, c.mode, c.expected);
        EXPECT_EQ(r.melLength, c.melLength) << c.samples;
        EXPECT_EQ(r.numFrames, c.numFrames) << c.samples;
        ASSERT_EQ(r.mel.size(), static_cast<std::size_t>(128 * c.numFrames)) << c.samples;
        if (c.melLength == 0) {
            // Padding holds plain 0, not the log of the floor that a silent but valid frame would
            // hold.
            for (float v : r.mel) ASSERT_EQ(v, 0.0f);
        }
        for (std::size_t i = static_cast<std::size_t>(c.melLength) * 128; i < r.mel.size(); ++i) {
            ASSERT_EQ(r.mel[i], 0.0f) << "padding frame value at " << i;
        }
    }
}

TEST(AudioMelSpectrogramFrames, RefusesACountWhoseSizeWouldWrap) {
    AudioMelSpectrogram mel;
    const auto audio = testAudio(1600);
    // 2^60 frames times 128 bands is 2^67, which wraps to 0 in a 64-bit size. The count must be
    // refused before allocation, or a tiny buffer would be paired with a huge frame count.
    EXPECT_THROW(mel.computeFlat(audio, 0.0f, Mode::center, std::int64_t{1} << 60), std::length_error);
}

// ---- Values against the reference ----

TEST(AudioMelSpectrogramValues, CentredStandardConfiguration) {
    Reference ref;
    AudioMelSpectrogram mel(ref.options());
    const auto audio = testAudio(4000);
    // A nonzero previous sample makes the first value audio[0] - 0.97 * 0.4, so ignoring it would
    // show up in the first frame.
    const float last = 0.4f;
    const auto r = mel.computeFlat(audio, last, Mode::center, std::nullopt);
    ASSERT_EQ(r.melLength, (4000 + 512 - 400) / 160 + 1);
    expectFrameMajor(r, ref.logMel(audio, last, true, r.melLength), 128);
}

TEST(AudioMelSpectrogramValues, PrePaddedAndExpectedFramesBeyondTheAudio) {
    Reference ref;
    AudioMelSpectrogram mel(ref.options());
    const auto audio = testAudio(2000);
    const auto plain = mel.computeFlat(audio, 0.0f, Mode::prePadded, std::nullopt);
    ASSERT_EQ(plain.melLength, (2000 - 512) / 160 + 1);
    expectFrameMajor(plain, ref.logMel(audio, 0.0, false, plain.melLength), 128);

    // Frames past the end see zeros: their values are ln(logFloor).
    const auto longer = mel.computeFlat(audio, 0.0f, Mode::prePadded, 16);
    expectFrameMajor(longer, ref.logMel(audio, 0.0, false, 16), 128);
    for (int m = 0; m < 128; ++m) EXPECT_EQ(longer.mel[15 * 128 + m], std::log(std::ldexp(1.0f, -24)));
}

TEST(AudioMelSpectrogramValues, OtherConfigurations) {
    // A non-power-of-two transform, periodic window and clamped floor; and no pre-emphasis.
    Reference clampedRef;
    clampedRef.nFFT = 400;
    clampedRef.win = 400;
    clampedRef.nMels = 80;
    clampedRef.periodic = true;
    clampedRef.clamped = true;
    clampedRef.logFloor = 1e-2;
    Reference noPreemph;
    noPreemph.preemph = 0.0;
    noPreemph.nMels = 64;
    noPreemph.win = 320;

    for (const Reference& ref : {clampedRef, noPreemph}) {
        AudioMelSpectrogram mel(ref.options());
        // The low noise leaves bands away from the two tones below the clamped floor of 1e-2,
        // which the floor check further down depends on.
        const auto audio = testAudio(3200, 0.01f);
        const auto r = mel.computeFlat(audio, -0.8f, Mode::center, std::nullopt);
        expectFrameMajor(r, ref.logMel(audio, -0.8, true, r.melLength), ref.nMels);
        if (ref.clamped) {
            // Quiet bands sit exactly on the floor.
            const float floorValue = std::log(static_cast<float>(ref.logFloor));
            EXPECT_NE(std::find(r.mel.begin(), r.mel.end(), floorValue), r.mel.end());
        }
    }
}

TEST(AudioMelSpectrogramValues, ZeroPreemphasisIgnoresLastSample) {
    Reference ref;
    ref.preemph = 0.0;
    AudioMelSpectrogram mel(ref.options());
    const auto audio = testAudio(1600);
    const auto a = mel.computeFlat(audio, 0.0f, Mode::center, std::nullopt);
    const auto b = mel.computeFlat(audio, 0.9f, Mode::center, std::nullopt);
    // Exact equality is intended: with a factor of 0 the previous sample must not leave even a
    // rounding difference. The two-argument calls repeat this for the band-by-band layout.
    EXPECT_EQ(a.mel, b.mel);
    const auto c = mel.computeFlat(audio, 0.9f);
    const auto d = mel.computeFlat(audio, -0.9f);
    EXPECT_EQ(c.mel, d.mel);

    // With pre-emphasis the sample before the audio changes the first frame.
    AudioMelSpectrogram emphasised;
    EXPECT_NE(emphasised.computeFlat(audio, 0.0f).mel, emphasised.computeFlat(audio, 0.9f).mel);
}

TEST(AudioMelSpectrogramValues, MelMajorIsTheTransposeIncludingPadding) {
    AudioMelSpectrogram::Options options;
    options.padTo = 16;
    AudioMelSpectrogram mel(options);
    const auto audio = testAudio(16000);
    const auto frameMajor = mel.computeFlatFrameMajor(audio, 0.25f);
    const auto melMajor = mel.computeFlat(audio, 0.25f);
    ASSERT_EQ(frameMajor.melLength, 101);
    ASSERT_EQ(melMajor.melLength, 101);
    ASSERT_EQ(melMajor.numFrames, 112);
    ASSERT_EQ(melMajor.mel.size(), frameMajor.mel.size());
    for (int t = 0; t < 112; ++t) {
        for (int m = 0; m < 128; ++m) {
            // The band-by-band layout strides by the 112 stored frames, not the 101 valid ones.
            // Band 1 of frame 2 is at 1 * 112 + 2 = 114 there and at 2 * 128 + 1 = 257 frame by
            // frame.
            ASSERT_EQ(melMajor.mel[m * 112 + t], frameMajor.mel[t * 128 + m]) << t << "," << m;
        }
    }
    // Empty audio gives a single zero frame even though padTo is 16 here; rounding up applies only
    // when there are valid frames.
    const auto empty = mel.computeFlat(std::vector<float>{}, 0.0f);
    EXPECT_EQ(empty.melLength, 0);
    EXPECT_EQ(empty.numFrames, 1);
    EXPECT_EQ(empty.mel, std::vector<float>(128, 0.0f));
}

TEST(AudioMelSpectrogramValues, RepeatedCallsGiveTheSameResult) {
    AudioMelSpectrogram mel;
    const auto audio = testAudio(8000);
    const auto first = mel.computeFlat(audio, 0.1f, Mode::center, std::nullopt);
    // A call with other audio, length, mode and frame count runs in between, so anything it left
    // behind in the object would change the repeated result.
    mel.computeFlat(testAudio(3000, 0.9f), 0.5f, Mode::prePadded, 40);
    EXPECT_EQ(mel.computeFlat(audio, 0.1f, Mode::center, std::nullopt).mel, first.mel);
}

TEST(AudioMelSpectrogramCompute, PlainFramesMatchReference) {
    struct Case { std::size_t samples; int frames; };
    // (n - 400) / 160 truncates toward zero: 300 samples still make one frame, 240 make none.
    for (const Case c : {Case{240, 0}, Case{241, 1}, Case{300, 1}, Case{400, 1}, Case{559, 1}, Case{560, 2},
                         Case{2000, 11}}) {
        Reference ref;
        AudioMelSpectrogram mel(ref.options());
        const auto audio = testAudio(c.samples);
        const auto r = mel.compute(audio);
        ASSERT_EQ(r.melLength, c.frames) << c.samples;
        if (c.frames == 0) {
            // With no frames compute returns an empty result, unlike computeFlat, which keeps one
            // zero frame.
            EXPECT_TRUE(r.mel.empty());
            continue;
        }
        ASSERT_EQ(r.mel.size(), 1u);
        ASSERT_EQ(r.mel[0].size(), 128u);
        // The options still carry a pre-emphasis of 0.97, but compute does not apply it, so the
        // plain reference is the match. Its results are indexed [0][band][frame], the reverse of
        // the reference's [frame][band].
        const auto expected = ref.logMel(audio, 0.0, false, c.frames, true);
        for (int m = 0; m < 128; ++m) {
            ASSERT_EQ(r.mel[0][m].size(), static_cast<std::size_t>(c.frames));
            for (int t = 0; t < c.frames; ++t) {
                ASSERT_NEAR(r.mel[0][m][t], expected[t][m], kLogTolerance) << c.samples << " " << t << "," << m;
            }
        }
    }
}

// ---- Supplied window and filterbank, configuration limits ----

TEST(AudioMelSpectrogramConfig, UsesSuppliedWindowAndFilterbank) {
    // A rectangular window and one-hot rows read single DFT bins.
    AudioMelSpectrogram::Options options;
    options.nFFT = 16;
    options.winLength = 16;
    options.hopLength = 16;
    options.nMels = 3;
    options.preemph = 0.0f;
    options.window = std::vector<float>(16, 1.0f);
    // The flat table holds one row per band with 16 / 2 + 1 = 9 bins each, so bin b of band m is
    // at m * 9 + b.
    std::vector<float> flat(3 * 9, 0.0f);
    flat[0 * 9 + 0] = 1.0f;  // DC
    flat[1 * 9 + 2] = 1.0f;  // bin 2
    flat[2 * 9 + 4] = 0.5f;  // half of bin 4
    options.filterbankFlat = flat;
    AudioMelSpectrogram mel(options);

    ASSERT_EQ(mel.getFilterbank().size(), 3u);
    EXPECT_EQ(mel.getFilterbank()[1], std::vector<float>(flat.begin() + 9, flat.begin() + 18));
    EXPECT_EQ(mel.getHannWindow(), std::vector<float>(16, 1.0f));

    // x = 1 + cos(2 pi 2 n / 16): DC power 16^2, bin 2 power 8^2, bin 4 nothing.
    std::vector<float> audio(16);
    for (int i = 0; i < 16; ++i) audio[i] = 1.0f + static_cast<float>(std::cos(2 * std::numbers::pi * 2 * i / 16));
    const auto r = mel.computeFlat(audio, 0.0f, Mode::prePadded, std::nullopt);
    ASSERT_EQ(r.melLength, 1);
    const float floor = std::ldexp(1.0f, -24);
    // The DC sum is 16, hence power 256. A cosine of amplitude 1 puts half its sum, 8, into bin 2,
    // hence 64.
    EXPECT_NEAR(r.mel[0], std::log(256.0 + floor), 1e-5);
    EXPECT_NEAR(r.mel[1], std::log(64.0 + floor), 1e-5);
    // Bin 4 is zero only up to rounding, and near the floor the logarithm magnifies tiny residues,
    // so the tolerance is wider: 0.05 allows about 3e-9 of stray energy.
    EXPECT_NEAR(r.mel[2], std::log(floor), 0.05);
}

TEST(AudioMelSpectrogramConfig, RejectsBrokenLimits) {
    struct Case { const char* name; AudioMelSpectrogram::Options options; };
    std::vector<Case> cases;
    // Each case starts from default options and breaks one limit, so the exception can be traced
    // to that change. The parameter is auto because each lambda has its own type.
    auto add = [&](const char* name, auto change) {
        AudioMelSpectrogram::Options o;
        change(o);
        cases.push_back({name, o});
    };
    add("hop 0", [](auto& o) { o.hopLength = 0; });
    add("window longer than transform", [](auto& o) { o.winLength = 513; });
    add("negative window", [](auto& o) { o.winLength = -1; });
    add("no transform", [](auto& o) { o.nFFT = 0; });
    add("no bands", [](auto& o) { o.nMels = 0; });
    add("no rate", [](auto& o) { o.sampleRate = 0; });
    // Supplied tables must match the configured sizes; this one and the next are each one value
    // short, of 400 window samples and of 128 * 257 weights.
    add("short window values", [](auto& o) { o.window = std::vector<float>(399, 1.0f); });
    add("short filterbank", [](auto& o) { o.filterbankFlat = std::vector<float>(128 * 257 - 1, 0.0f); });
    for (const auto& c : cases) {
        EXPECT_THROW(AudioMelSpectrogram{c.options}, std::invalid_argument) << c.name;
    }
    AudioMelSpectrogram standard;
    EXPECT_EQ(standard.nFFT(), 512);
    EXPECT_EQ(standard.hopLength(), 160);
    EXPECT_EQ(standard.winLength(), 400);
    EXPECT_EQ(AudioMelSpectrogram::defaultPreemph, 0.97f);
}

}  // namespace
