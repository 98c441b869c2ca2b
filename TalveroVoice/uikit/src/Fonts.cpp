/*
 * Registers the embedded font files and turns a typeface, weight, size and tracking into a QFont.
 * For an embedded typeface, kitFont goes through embeddedFont and kitFontFamily to fontRegistry,
 * which loads all nine files on its first use. The system typefaces start from the desktop's own
 * fonts, and the monospaced one falls back to the embedded mono face. Size and tracking are
 * applied last, whichever way the face was found. Qt's font database needs the GUI application to
 * exist before any of this runs.
 */
#include "talvero/uikit/Fonts.h"

#include "FixedPitch.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QtDebug>

#include <array>

namespace talvero::uikit {

namespace {

struct EmbeddedTypeface {
    Typeface typeface;
    const char* folder;
    const char* prefix;
};

// The system typefaces have no entry, so embedded() returns null for them and they get neither a
// file nor a family.
constexpr std::array<EmbeddedTypeface, 3> kEmbeddedTypefaces{{
    {Typeface::display, "bricolage-grotesque", "bricolage-grotesque"},
    {Typeface::body, "archivo", "archivo"},
    {Typeface::mono, "ibm-plex-mono", "ibm-plex-mono"},
}};

// The shipped weights are 400, 500 and 600: light draws regular, bold semibold.
int shippedWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::light:
        case FontWeight::regular: return 400;
        case FontWeight::medium: return 500;
        case FontWeight::semibold:
        case FontWeight::bold: return 600;
    }
    return 400;
}

// Keeps all five weights apart, unlike shippedWeight: it serves the system fonts, which are not
// limited to the three embedded files.
QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::light: return QFont::Light;
        case FontWeight::regular: return QFont::Normal;
        case FontWeight::medium: return QFont::Medium;
        case FontWeight::semibold: return QFont::DemiBold;
        case FontWeight::bold: return QFont::Bold;
    }
    return QFont::Normal;
}

const EmbeddedTypeface* embedded(Typeface typeface) {
    for (const auto& entry : kEmbeddedTypefaces) {
        if (entry.typeface == typeface) return &entry;
    }
    return nullptr;
}

// A typeface whose enum value is 1 has the key "1/500" at medium. The weight must be a shipped
// one, or the lookup finds nothing.
QString familyKey(Typeface typeface, int weight) {
    return QString::number(static_cast<int>(typeface)) + "/" + QString::number(weight);
}

struct FontRegistry {
    bool complete = true;
    QHash<QString, QString> families;  // familyKey -> registered family
};

// Built once, on the first call, and constant afterwards: a file that failed to register is not
// tried again.
const FontRegistry& fontRegistry() {
    static const FontRegistry registry = [] {
        FontRegistry made;
        for (const auto& entry : kEmbeddedTypefaces) {
            for (int weight : {400, 500, 600}) {
                // The number is turned back into a FontWeight that shippedWeight maps to the same
                // number, as 500 to medium to 500, so the file loaded matches the key it is stored
                // under.
                const QString file = kitFontFile(entry.typeface, weight == 400   ? FontWeight::regular
                                                                 : weight == 500 ? FontWeight::medium
                                                                                 : FontWeight::semibold);
                // The id is negative when the file cannot be loaded. Such a file is logged and
                // skipped, and the others still register.
                const int id = QFontDatabase::addApplicationFont(file);
                const QStringList families = id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
                if (families.isEmpty()) {
                    qWarning() << "kit: could not register" << file;
                    made.complete = false;
                    continue;
                }
                made.families.insert(familyKey(entry.typeface, weight), families.first());
            }
        }
        return made;
    }();
    return registry;
}

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 0.0;
    // With no screen, or one that reports no resolution, 96 keeps the division in kitFont valid.
    return dpi > 0 ? dpi : 96.0;
}

// The embedded face of a typeface at a weight, unsized; the default font
// when its file did not register.
QFont embeddedFont(Typeface typeface, FontWeight weight) {
    const QString family = kitFontFamily(typeface, weight);
    if (family.isEmpty()) return {};
    QFont font(family);
    // The weight is the family's own; only bold asks for more than the file has.
    font.setWeight(weight == FontWeight::bold ? QFont::Bold : QFont::Normal);
    return font;
}

}  // namespace

QFont fixedPitchOrKitMono(QFont wanted, FontWeight weight) {
    wanted.setFixedPitch(true);
    wanted.setStyleHint(QFont::Monospace);
    // QFontInfo describes the face the system really picked; asking `wanted` itself would only
    // repeat the request made above.
    if (QFontInfo(wanted).fixedPitch()) return wanted;
    return embeddedFont(Typeface::mono, weight);
}

bool registerKitFonts() { return fontRegistry().complete; }

QString kitFontFile(Typeface typeface, FontWeight weight) {
    const EmbeddedTypeface* entry = embedded(typeface);
    if (!entry) return {};
    // Bold archivo, for example, gives ":/kit/fonts/archivo/archivo-latin-600-normal.woff", the
    // same file as semibold.
    return QString(":/kit/fonts/%1/%2-latin-%3-normal.woff")
        .arg(entry->folder, entry->prefix)
        .arg(shippedWeight(weight));
}

// Registers the fonts if that has not happened yet. The result is empty for a system typeface or a
// file that failed, and embeddedFont then returns the default font.
QString kitFontFamily(Typeface typeface, FontWeight weight) {
    return fontRegistry().families.value(familyKey(typeface, shippedWeight(weight)));
}

QFont kitFont(Typeface typeface, double points, FontWeight weight, double tracking) {
    // A regular stroke at this size is thinner than a pixel, so its glyphs
    // are drawn fainter than their colour: small type is a step heavier.
    if (points < 11 && (weight == FontWeight::light || weight == FontWeight::regular)) weight = FontWeight::medium;
    QFont font;
    if (typeface == Typeface::system) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setWeight(qtWeight(weight));
    } else if (typeface == Typeface::systemMono) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setWeight(qtWeight(weight));
        font = fixedPitchOrKitMono(font, weight);
    } else {
        font = embeddedFont(typeface, weight);
    }
    // Converts units of 1/96 inch, on a 96-dpi screen, to Qt's 1/72-inch points: 12 becomes 12 *
    // 72 / 96 = 9, which is 12 logical pixels high. This has to follow the choice of face, since
    // the fallback to the embedded mono face returns an unsized font.
    font.setPointSizeF(points * 72.0 / logicalDpi());
    if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

}  // namespace talvero::uikit
