#pragma once
// The history list: a model over the filtered entries and a delegate that
// paints each row (source symbol, two-line preview, date, word count, star).
// Rows are painted on demand and fetch their record then, so only visible
// ones cost anything.

#include "talvero/pages/DateFormatter.h"
#include "talvero/pages/HistorySearch.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace talvero::ui {

class HistoryRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The record of an entry; null when the store no longer has it.
    using Fetch = std::function<ModelContext::RecordPtr(const pages::HistoryEntry&)>;
    HistoryRowModel(Fetch fetch, QObject* parent);
    // Shares the lists; the same rows again only repaint (the selection moved).
    void setRecords(pages::HistoryRows rows, std::optional<Uuid> selected);
    ModelContext::RecordPtr record(int row) const { return fetch_(rows_[static_cast<std::size_t>(row)]); }
    bool isSelected(int row) const;
    // The list view's layout asks for every row's index; the base class's
    // check would make two more virtual calls per row.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    Fetch fetch_;
    pages::HistoryRows rows_;
    std::optional<Uuid> selected_;
};

class HistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    HistoryRowDelegate(const pages::DateEnvironment& dates, const HistoryRowModel* model, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    pages::DateFormatter meta_;
    std::string locale_;  // for the word counts
    const HistoryRowModel* model_;
};

// The list the rows are laid out in. Its rows are as wide as it is when laid
// out; QListView lays them out again when it grows or shrinks only along its
// flow (here its height), so a narrower window would leave them wider than
// the list, their ends cut off. This lays them out again at each new width.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace talvero::ui
