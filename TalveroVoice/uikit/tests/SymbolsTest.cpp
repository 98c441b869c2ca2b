/*
 * Checks the symbol table and the images drawn from it by counting pixels instead of comparing
 * with stored pictures. Most tests render a symbol at a fixed size, reduce it to counts and
 * compare these with a bound or with another symbol's counts. Bounds are loose, so small
 * differences in antialiasing do not matter. Unknown names are also recorded by the kit, which the
 * placeholder test reads back.
 */
#include "talvero/uikit/Symbols.h"

#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace kit = talvero::uikit;

namespace {

// The two counts use different thresholds: faint edge pixels count as painted but are not judged
// for colour, so offTint can be zero while the edges are slightly off.
struct Coverage {
    int painted = 0;      // pixels with any alpha
    int offTint = 0;      // painted pixels whose colour is not the tint
};

Coverage coverage(const QImage& image, const QColor& tint) {
    Coverage result;
    // Colours must not be premultiplied for the comparison with the tint. At alpha 128 a green of
    // 180 would be stored as about 90 in a premultiplied image and look wrong.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb pixel = plain.pixel(x, y);
            if (qAlpha(pixel) == 0) continue;
            ++result.painted;
            // Edge pixels round after unpremultiplying; strong ones must match.
            if (qAlpha(pixel) > 128 &&
                (std::abs(qRed(pixel) - tint.red()) > 3 || std::abs(qGreen(pixel) - tint.green()) > 3 ||
                 std::abs(qBlue(pixel) - tint.blue()) > 3)) {
                ++result.offTint;
            }
        }
    }
    return result;
}

}  // namespace

TEST(SymbolsTest, TheTableCoversTheNamesThePagesUse) {
    std::set<QString> names;
    for (const auto& symbol : kit::symbolTable()) {
        // insert() reports false in second when the name is already in the set, which is how a
        // repeated table entry shows up.
        EXPECT_TRUE(names.insert(symbol.name).second) << "duplicate " << symbol.name.toStdString();
    }
    for (const char* name : {"house", "waveform", "note.text", "calendar", "clock.arrow.circlepath",
                             "chart.bar.xaxis", "character.book.closed", "paintbrush", "cpu", "gearshape",
                             "info.circle", "mic.fill", "waveform.badge.plus", "doc.on.doc", "checkmark.circle.fill",
                             "exclamationmark.triangle.fill", "circle.lefthalf.filled", "sun.max", "cup.and.saucer",
                             "moon", "macwindow", "escape", "command.circle.fill", "exclamationmark.triangle",
                             "lock.fill", "note.text", "waveform.badge.plus",
                             // the status capsule's
                             "checkmark", "xmark", "clock", "exclamationmark"}) {
        EXPECT_NE(kit::findSymbol(name), nullptr) << name;
    }
}

TEST(SymbolsTest, EverySymbolHasItsIconAndPaintsInTheTint) {
    const QColor tint(20, 180, 90);
    for (const auto& symbol : kit::symbolTable()) {
        SCOPED_TRACE(symbol.name.toStdString());
        QFile file(kit::symbolIconPath(symbol.icon));
        // Ends the test at the first icon that cannot be opened, since the renderer check needs
        // its bytes. The trace names the symbol.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QSvgRenderer(file.readAll()).isValid());
        const Coverage result = coverage(kit::symbolImage(symbol.name, tint, 48), tint);
        // A blank image would have no off-tint pixels either, so this floor is what gives the next
        // check its meaning.
        EXPECT_GT(result.painted, 40);
        EXPECT_EQ(result.offTint, 0);
    }
}

TEST(SymbolsTest, FilledFormsCoverMoreThanOutlines) {
    const QColor tint(Qt::black);
    const auto painted = [&](const char* name) { return coverage(kit::symbolImage(name, tint, 64), tint).painted; };
    EXPECT_GT(painted("mic.fill"), painted("mic") + 200);
    EXPECT_GT(painted("star.fill"), painted("star") * 3 / 2);
    EXPECT_GT(painted("lock.fill"), painted("lock") * 5 / 4);
    // A disc with the mark cut out covers more than the mark, less than the disc.
    const int disc = painted("checkmark.circle.fill");
    // Both are drawn at 64 by 64, so the counts compare directly. The upper bound is the area of a
    // disc touching all four sides, about 0.785 of the square: 4096 * 785 / 1000 is 3215 in
    // integer arithmetic. A disc with nothing cut out could reach it.
    EXPECT_GT(disc, painted("checkmark.circle") * 2);
    EXPECT_LT(disc, 64 * 64 * 785 / 1000);
}

TEST(SymbolsTest, HeavierWeightsDrawThickerLines) {
    const QColor tint(Qt::black);
    EXPECT_GT(coverage(kit::symbolImage("house", tint, 48, kit::FontWeight::bold), tint).painted,
              coverage(kit::symbolImage("house", tint, 48, kit::FontWeight::light), tint).painted);
}

TEST(SymbolsTest, AnUnknownNameDrawsAPlaceholderAndLogsOnce) {
    // Static because the message handler is a plain function pointer, and a lambda with captures
    // does not convert to one.
    static int warnings = 0;
    warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg && text.contains("unknown symbol")) ++warnings;
    });
    const QColor tint(200, 30, 40);
    const Coverage first = coverage(kit::symbolImage("no.such.symbol.here", tint, 40), tint);
    // The size differs from the first call, so a single warning shows that logging is once per
    // name, not once per name and size.
    coverage(kit::symbolImage("no.such.symbol.here", tint, 41), tint);
    // Restored before the checks, because the temporary handler drops all messages it does not
    // count.
    qInstallMessageHandler(previous);
    EXPECT_GT(first.painted, 20);
    EXPECT_EQ(first.offTint, 0);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(kit::findSymbol("no.such.symbol.here"), nullptr);
    EXPECT_EQ(kit::unknownSymbolsDrawn().count("no.such.symbol.here"), 1);
    EXPECT_FALSE(kit::unknownSymbolsDrawn().contains("mic.fill"));
}

// A disc's icon is cut out of it, so whatever lies behind shows through, or
// drawn on it in a colour of its own: then the disc is whole.
TEST(SymbolsTest, ADiscsIconIsCutOutOrDrawnInItsGlyphColour) {
    const QColor tint(47, 50, 255);
    // Visits pixels whose centres lie within 0.4 of the width from the middle, 25.6 pixels at size
    // 64. The disc's antialiased rim stays out, so a transparent pixel found here belongs to the
    // icon.
    const auto insideDisc = [](const QImage& image, const std::function<void(QRgb)>& visit) {
        const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
        const double centre = plain.width() / 2.0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) < plain.width() * 0.4) visit(plain.pixel(x, y));
            }
        }
    };
    int holes = 0;
    insideDisc(kit::symbolImage("mic.circle.fill", tint, 64), [&](QRgb pixel) { holes += qAlpha(pixel) < 128; });
    EXPECT_GT(holes, 20);

    int clear = 0;
    int white = 0;
    insideDisc(kit::symbolImage("mic.circle.fill", tint, 64, kit::FontWeight::regular, QColor(Qt::white)),
               [&](QRgb pixel) {
                   // Even slight transparency counts here, unlike the half-alpha test above, so
                   // the seam between glyph and disc must be opaque too.
                   clear += qAlpha(pixel) < 255;
                   // All three channels are needed: the tint's blue is already 255, and only red
                   // and green tell it from white.
                   white += qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240;
               });
    EXPECT_EQ(clear, 0);
    EXPECT_GT(white, 20);
    // The glyph colour changes nothing on a symbol that is not a disc.
    EXPECT_EQ(kit::symbolImage("mic.fill", tint, 64, kit::FontWeight::regular, QColor(Qt::white)),
              kit::symbolImage("mic.fill", tint, 64));
}
