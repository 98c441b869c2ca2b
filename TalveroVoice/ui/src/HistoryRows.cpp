/*
 * Holds the history entries for a Qt list view and paints each one as a row of fixed height. The
 * model keeps the entry list and the selected id, and looks the full record up through its
 * callback when a row's text is asked for or the row is painted. The delegate reads records and
 * selection straight from its model pointer and takes just the row number from the index, so the
 * model has to stay alive while rows are painted. Selection is kept here rather than in Qt's
 * selection model, and a change to it reaches the view as dataChanged.
 */
#include "HistoryRows.h"

#include "talvero/pages/CountText.h"
#include "talvero/pages/WordCount.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

#include <algorithm>

namespace talvero::ui {

using uikit::Palette;

HistoryRowModel::HistoryRowModel(Fetch fetch, QObject* parent) : QAbstractListModel(parent), fetch_(std::move(fetch)) {}

void HistoryRowModel::setRecords(pages::HistoryRows rows, std::optional<Uuid> selected) {
    if (rows == rows_) {
        if (selected == selected_) return;
        selected_ = selected;
        // The whole range is announced because two rows may change, the one that lost the
        // selection and the one that gained it. An empty list has no row 0 to name, hence the
        // guard.
        if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    selected_ = selected;
    endResetModel();
}

// The row is checked at both ends before it indexes rows_, so any number may be passed; with
// nothing selected the answer is false.
bool HistoryRowModel::isSelected(int row) const {
    return selected_ && row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].id == *selected_;
}

QModelIndex HistoryRowModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || column != 0 || row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
    return createIndex(row, column);
}

int HistoryRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant HistoryRowModel::data(const QModelIndex& index, int role) const {
    // record() indexes rows_ without a check of its own, so the range has to be settled here
    // first.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const auto record = this->record(index.row());
        if (!record) return {};
        return QString::fromStdString(record->text.get().empty() ? "Empty transcript" : record->text.get());
    }
    return {};
}

HistoryRowDelegate::HistoryRowDelegate(const pages::DateEnvironment& dates, const HistoryRowModel* model,
                                       QObject* parent)
    : QStyledItemDelegate(parent), meta_(dates, "yMMMdjmm"), locale_(dates.locale), model_(model) {}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Padding 11, two preview lines of 16, a gap of 4, the meta line of 12, padding 11 and the
    // rule of 1 make 71. paint() places its text by the same numbers (the meta line starts at 11 +
    // 32 + 4 = 47), so the two must change together.
    return {option.rect.width(), 11 + 2 * 16 + 4 + 12 + 11 + 1};
}

void HistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto record = model_->record(index.row());
    if (!record) return;
    const bool selected = model_->isSelected(index.row());
    const QRectF row = QRectF(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) painter->fillRect(row, uikit::withOpacity(Palette::signal(), 0.055));

    const double left = row.left() + 14;
    const double top = row.top() + 11;
    const QString symbol = QString::fromUtf8(talvero::symbol(record->source()).data());
    const double side = uikit::symbolSide(10);
    uikit::paintSymbol(*painter, QRectF(left + (18 - side) / 2, top + (22 - side) / 2, side, side), symbol,
                       selected ? Palette::signalText() : Palette::inkMuted(), uikit::FontWeight::medium);

    // The preview: at most two lines, the second elided.
    const double textLeft = left + 18 + 10;
    // Text starts 14 + 18 + 10 = 42 from the row's left edge; a row 400 wide therefore leaves 400
    // - 14 - 42 = 344 for it.
    const double width = row.right() - 14 - textLeft;
    const QFont previewFont =
        uikit::kitFont(uikit::Typeface::body, 11.5, selected ? uikit::FontWeight::medium : uikit::FontWeight::regular);
    QString preview = record->text.get().empty() ? "Empty transcript" : QString::fromStdString(record->text.get());
    painter->setFont(previewFont);
    painter->setPen(Palette::ink());
    const QFontMetricsF metrics(previewFont);
    // Two lines hold fewer characters than this even of the narrowest ones,
    // so a long transcript's rest, which the ellipsis stands for, is never shaped.
    double narrowest = metrics.horizontalAdvance(QChar(u'i'));
    for (const char16_t c : {u' ', u'.', u',', u'\'', u'l', u'!', u'|'}) {
        narrowest = std::min(narrowest, metrics.horizontalAdvance(QChar(c)));
    }
    // With a width of 344 and a narrowest advance of 3, 688 / 3 gives 229, and 16 spare make 245
    // characters. The floor of 1 keeps a font that reports no advance from causing a division by
    // zero.
    const auto shownAtMost = static_cast<qsizetype>(2 * width / std::max(narrowest, 1.0)) + 16;
    if (preview.size() > shownAtMost) preview.truncate(shownAtMost);
    // One character replaces one character, so positions in the layout still index preview, which
    // the loop relies on when it cuts out each line.
    QTextLayout layout(QString(preview).replace('\n', QChar::LineSeparator), previewFont);
    layout.beginLayout();
    double y = top;
    for (int line = 0; line < 2; ++line) {
        QTextLine text = layout.createLine();
        if (!text.isValid()) break;
        text.setLineWidth(width);
        const QString part = preview.mid(text.textStart(), text.textLength());
        // Only the second line can be elided, and only when text is left after it. It is then
        // given all the remaining text, not just its own part, so that elidedText sees an overflow
        // and adds the ellipsis.
        const bool last = line == 1 && text.textStart() + text.textLength() < preview.size();
        const QString shown =
            last ? metrics.elidedText(preview.mid(text.textStart()).replace('\n', ' '), Qt::ElideRight, width)
                 : part.trimmed();
        painter->drawText(QPointF(textLeft, y + metrics.ascent()), shown.split(QChar::LineSeparator).front());
        y += 16;
    }
    layout.endLayout();

    // The meta line: date · words, and a star for favourites.
    const QFont metaFont = uikit::kitFont(uikit::Typeface::body, 9);
    painter->setFont(metaFont);
    painter->setPen(Palette::inkMuted());
    const QString meta = QString::fromStdString(meta_.format(record->createdAt.get()) + "  ·  " +
                                                pages::countOf(pages::countWords(record->text.get()), "word", "words",
                                                               locale_));
    const QFontMetricsF metaMetrics(metaFont);
    const double metaY = top + 2 * 16 + 4;
    painter->drawText(QPointF(textLeft, metaY + metaMetrics.ascent()), meta);
    if (record->isFavorite.get()) {
        const double starSide = uikit::symbolSide(7);
        uikit::paintSymbol(*painter,
                           QRectF(textLeft + metaMetrics.horizontalAdvance(meta) + 6,
                                  metaY + (metaMetrics.height() - starSide) / 2, starSide, starSide),
                           "star.fill", Palette::inkMuted());
    }
    // The rule under every row, indented 44.
    painter->fillRect(QRectF(row.left() + 44, row.bottom() - 0.5, row.width() - 44, 1), Palette::hairline());
    painter->restore();
}

void HistoryListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
}

}  // namespace talvero::ui
