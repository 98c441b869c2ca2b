#pragma once
// Symbols by the names the pages use ("mic.fill", "checkmark.circle"), drawn
// from the embedded icon set in a tint. One table (resources/symbols.tsv) maps
// each name to its icon and how it is filled; an unknown name draws a
// placeholder and logs once. Main thread only.

#include "talvero/uikit/Fonts.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace talvero::uikit {

struct SymbolSpec {
    QString name;              // the symbol name the pages use
    QString icon;              // the icon file's name, without ".svg"
    bool disc = false;         // a filled disc with the icon cut out of it
    bool fillAll = false;      // every element filled with the tint
    std::vector<int> filled;   // elements filled with the tint
    std::vector<int> knocked;  // elements cut out of the filled ones
};

const std::vector<SymbolSpec>& symbolTable();
// The row for `name`, or null.
const SymbolSpec* findSymbol(const QString& name);
// The names drawn so far that the table lacks, each once, in the order first
// drawn (each was logged as it was first drawn).
QStringList unknownSymbolsDrawn();
// The resource path of an icon file.
QString symbolIconPath(const QString& icon);

// `name` drawn in `tint`, fitted into a square of `pixels` device pixels;
// heavier weights draw thicker lines. A disc symbol's icon is cut out of the
// disc, or drawn on it in `glyph` when one is given (so it does not take the
// colour of whatever lies behind). Cached.
QImage symbolImage(const QString& name, const QColor& tint, int pixels, FontWeight weight = FontWeight::regular,
                   const std::optional<QColor>& glyph = std::nullopt);

// Draws `name` centred in `rect` (a square of the smaller side).
void paintSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint,
                 FontWeight weight = FontWeight::regular, const std::optional<QColor>& glyph = std::nullopt);

// The square a symbol "at `points` in the system font" occupies.
double symbolSide(double points);

// A symbol as a view: `points` is the size it would have in the system font.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(QString name, double points, QColor tint, FontWeight weight = FontWeight::regular,
               QWidget* parent = nullptr);

    void setSymbol(const QString& name);
    void setTint(const QColor& tint);
    // A disc symbol's icon in this colour instead of cut out; none: cut out.
    void setGlyphColor(std::optional<QColor> glyph);
    const QString& symbol() const { return name_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double points_;
    QColor tint_;
    FontWeight weight_;
    std::optional<QColor> glyph_;
};

}  // namespace talvero::uikit
