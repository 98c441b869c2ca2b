/*
 * Checks that a typeface and weight lead to the right font: an embedded file for the display, body
 * and mono faces, the desktop's own fonts for the system ones. The expected face is read straight
 * from the embedded file and compared with what Qt resolves the request to, so a silent
 * substitution shows up. The families must be registered before a font is asked for, which the
 * shared test environment does.
 */
#include "talvero/uikit/Fonts.h"

#include "FixedPitch.h"

#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QScreen>

#include <gtest/gtest.h>

namespace kit = talvero::uikit;

// The environment has already registered the fonts, so this is a repeated call that must still
// report success.
TEST(FontsTest, EveryEmbeddedFileRegisters) { EXPECT_TRUE(kit::registerKitFonts()); }

TEST(FontsTest, EachFamilyAndWeightTheKitUsesDrawsFromItsFile) {
    struct Row {
        kit::Typeface typeface;
        kit::FontWeight weight;
    };
    const Row rows[] = {
        {kit::Typeface::display, kit::FontWeight::regular}, {kit::Typeface::display, kit::FontWeight::medium},
        {kit::Typeface::display, kit::FontWeight::semibold}, {kit::Typeface::body, kit::FontWeight::regular},
        {kit::Typeface::body, kit::FontWeight::medium},      {kit::Typeface::body, kit::FontWeight::semibold},
        {kit::Typeface::mono, kit::FontWeight::regular},     {kit::Typeface::mono, kit::FontWeight::medium},
        {kit::Typeface::mono, kit::FontWeight::semibold},
    };
    for (const Row& row : rows) {
        const QString path = kit::kitFontFile(row.typeface, row.weight);
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Loading the bytes directly goes round the font database, which gives a reference that
        // font matching cannot influence.
        const QRawFont fromFile(file.readAll(), 12);
        ASSERT_TRUE(fromFile.isValid());
        const QRawFont drawn = QRawFont::fromFont(kit::kitFont(row.typeface, 12, row.weight));
        EXPECT_EQ(drawn.familyName(), fromFile.familyName());
        EXPECT_EQ(drawn.weight(), fromFile.weight());
        // QFontInfo reports the family Qt settled on, not the one requested, so the name the kit
        // announces must be the one really drawn.
        EXPECT_EQ(kit::kitFontFamily(row.typeface, row.weight), QFontInfo(kit::kitFont(row.typeface, 12, row.weight)).family());
    }
}

TEST(FontsTest, TheWeightsPickDifferentFiles) {
    // Each of the three body weights answers to its own family name, so the family alone tells
    // which file was picked.
    EXPECT_NE(kit::kitFontFamily(kit::Typeface::body, kit::FontWeight::regular),
              kit::kitFontFamily(kit::Typeface::body, kit::FontWeight::medium));
    EXPECT_NE(kit::kitFontFamily(kit::Typeface::body, kit::FontWeight::medium),
              kit::kitFontFamily(kit::Typeface::body, kit::FontWeight::semibold));
    // Light and bold draw from the nearest shipped weight.
    EXPECT_EQ(kit::kitFontFile(kit::Typeface::mono, kit::FontWeight::light),
              kit::kitFontFile(kit::Typeface::mono, kit::FontWeight::regular));
    EXPECT_EQ(kit::kitFontFile(kit::Typeface::display, kit::FontWeight::bold),
              kit::kitFontFile(kit::Typeface::display, kit::FontWeight::semibold));
}

TEST(FontsTest, APointIsALogicalPixelAndTrackingIsAbsolute) {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const QFont font = kit::kitFont(kit::Typeface::mono, 9.5, kit::FontWeight::regular, 0.08);
    // Point size times dpi over 72 gives pixels. At 96 dpi a size of 9.5 has to become 7.125
    // points, which is 9.5 pixels again.
    EXPECT_NEAR(font.pointSizeF() * dpi / 72.0, 9.5, 1e-6);
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_NEAR(font.letterSpacing(), 0.08, 1.0 / 64);  // Qt keeps 1/64 steps
    EXPECT_EQ(kit::kitFont(kit::Typeface::body, 13).letterSpacing(), 0.0);
}

TEST(FontsTest, TheSystemTypefacesAreNotEmbedded) {
    EXPECT_TRUE(kit::kitFontFile(kit::Typeface::system, kit::FontWeight::regular).isEmpty());
    const QFont symbolFont = kit::kitFont(kit::Typeface::system, 13, kit::FontWeight::semibold);
    // QFont::weight() returns the weight asked for, so this holds whatever weights the desktop's
    // font has.
    EXPECT_EQ(symbolFont.weight(), QFont::DemiBold);
    EXPECT_TRUE(QFontInfo(kit::kitFont(kit::Typeface::systemMono, 10)).fixedPitch());
}

TEST(FontsTest, AMonospaceThatIsNotFixedPitchGivesTheEmbeddedMonoFace) {
    // The embedded body face stands in for a desktop whose monospace alias
    // names a proportional face: the outcome does not hang on the machine's fonts.
    const QFont proportional = kit::kitFont(kit::Typeface::body, 12);
    ASSERT_FALSE(QFontInfo(proportional).fixedPitch());
    for (const kit::FontWeight weight : {kit::FontWeight::regular, kit::FontWeight::medium}) {
        const QFontInfo chosen(kit::fixedPitchOrKitMono(proportional, weight));
        EXPECT_EQ(chosen.family(), kit::kitFontFamily(kit::Typeface::mono, weight));
        EXPECT_TRUE(chosen.fixedPitch());
    }
    // A fixed-pitch face is kept as asked.
    const QFont plexMedium(kit::kitFontFamily(kit::Typeface::mono, kit::FontWeight::medium));
    // The weight argument counts only for the replacement face: regular is asked for here, yet the
    // medium font passed in comes back.
    EXPECT_EQ(QFontInfo(kit::fixedPitchOrKitMono(plexMedium, kit::FontWeight::regular)).family(),
              kit::kitFontFamily(kit::Typeface::mono, kit::FontWeight::medium));
}
