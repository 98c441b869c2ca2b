/*
 * Lays out and paints the sidebar: the wordmark, a scrolling list of section rows with a Tools
 * group that folds, and a footer with the model's state text. Clicks only call the SidebarModel;
 * its changed signal runs refresh(), which reads selection, folding and footer back from the
 * model. build() makes the rows and the Tools button once, so it has to run before the first
 * refresh(), which uses both. Folding hides rows and never deletes them.
 */
#include "talvero/ui/SidebarView.h"

#include "ShellText.h"

#include "talvero/pages/SidebarModel.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TalveroWordmark.h"
#include "talvero/uikit/TextLabel.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

namespace talvero::ui {

namespace kit = talvero::uikit;

namespace {

QString sidebarSectionTitle(AppSection section) { return shellString(title(section)); }
QString sidebarSectionSymbol(AppSection section) { return shellString(symbolName(section)); }

// A plain button drawing its own label: the Tools header and the footer.
class SidebarPlainButton : public QAbstractButton {
public:
    using Painter = std::function<void(QPainter&, const QRect&)>;
    // The painter runs at each paint event, not once here, so what it captures must live as long
    // as the button. Both buttons made below capture the SidebarView, which owns them through its
    // layouts.
    SidebarPlainButton(QSize hint, Painter paint, QWidget* parent = nullptr)
        : QAbstractButton(parent), hint_(hint), paint_(std::move(paint)) {
        setCursor(Qt::PointingHandCursor);
        // Fixed vertically, so the hint's height is the button's height, while the width stretches
        // with the column.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        kit::keyboardReach(this, {6, QMarginsF(8, 0, 8, 0)});
    }
    QSize sizeHint() const override { return hint_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, rect());
    }

private:
    QSize hint_;
    Painter paint_;
};

void drawSidebarText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// The holder carries the margins so that the line itself can stay one pixel high: 7 + 1 + 7 makes
// a divider 15 pixels tall. It has no parent until the caller adds it to a layout.
QWidget* sidebarDivider() {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(18, 7, 18, 7);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints its palette's Window colour only with this on; without it the line
    // would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, kit::withOpacity(kit::Palette::hairline(), 0.7));
    line->setPalette(palette);
    layout->addWidget(line);
    return holder;
}

}  // namespace

// selected_ starts as the opposite of the wanted state, so that the setSelected() call below
// passes its early return and sets the accessible description too.
SidebarRow::SidebarRow(AppSection section, bool selected, QWidget* parent)
    : QAbstractButton(parent), section_(section), selected_(!selected) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent() draws text(), so this is also the label on screen.
    setText(sidebarSectionTitle(section));
    setAccessibleName(sidebarSectionTitle(section));
    // On the fill's edge above and below: the list's first row is at its top.
    kit::keyboardReach(this, {9, QMarginsF(8, 1, 8, 1)});
    setSelected(selected);
}

// refresh() calls this for every row at each model change; the early return limits repaints to the
// rows whose state really changed.
void SidebarRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setAccessibleDescription(selected ? "selected" : "");
    update();
}

QSize SidebarRow::sizeHint() const { return {200, 31}; }

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Padding 8 outside the rounded fill, 10 and 7 inside it.
    const QRectF fill = QRectF(rect()).adjusted(8, 0, -8, 0);
    if (selected_) {
        QPainterPath path;
        path.addRoundedRect(fill, 9, 9);
        painter.fillPath(path, kit::Palette::surface());
        QPainterPath bar;
        // The marker is 15 high and centred: in a row 31 high the centre is at 15.5, so it runs
        // from 8 to 23.
        bar.addRoundedRect(QRectF(fill.left() + 1, fill.center().y() - 7.5, 2.5, 15), 2, 2);
        painter.fillPath(bar, kit::Palette::signalText());
    }
    const QColor tint = selected_ ? kit::Palette::ink() : kit::Palette::inkSoft();
    const auto weight = selected_ ? kit::FontWeight::medium : kit::FontWeight::regular;
    const double side = kit::symbolSide(13);
    // The symbol is centred in a fixed box of 17, so the titles start at the same x whatever side
    // symbolSide() gives.
    const QRectF symbolBox(fill.left() + 10, fill.center().y() - 8.5, 17, 17);
    kit::paintSymbol(painter, QRectF(symbolBox.center().x() - side / 2, symbolBox.center().y() - side / 2, side, side),
                     sidebarSectionSymbol(section_), tint, weight);
    // In a row 200 wide the fill runs from 8 to 192 and the symbol box from 18 to 35. The title
    // then starts at 45 and is 184 - 41 = 143 wide, ending at 188, just inside the fill.
    drawSidebarText(painter, QRectF(symbolBox.right() + 10, fill.top(), fill.width() - 41, fill.height()), text(),
                    kit::kitFont(kit::Typeface::body, 12.5, weight), tint);
}

SidebarView::SidebarView(pages::SidebarModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    // The view takes ownership: the model is deleted with it, so it must be on the heap and not be
    // deleted by another owner. The painters and click handlers below use model_ without a null
    // check.
    model_->setParent(this);
    setMinimumWidth(208);
    setMaximumWidth(280);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    // The one pixel on the right keeps the children off the hairline that paintEvent() draws
    // there.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 44, 18, 22);
    header->addWidget(new kit::TalveroWordmark(false));
    header->addStretch(1);
    column->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list follows the scroll area's width, so the rows stretch with the column; with no
    // horizontal bar, nothing could scroll to a wider list.
    scroll->setWidgetResizable(true);
    // No stop of its own: Tab goes from row to row, each brought into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The column's own fill shows through the list.
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    auto* listWidget = new QWidget;
    listWidget->setAutoFillBackground(false);
    list_ = new QVBoxLayout(listWidget);
    list_->setContentsMargins(0, 0, 0, 20);
    list_->setSpacing(2);
    scroll->setWidget(listWidget);
    column->addWidget(scroll, 1);
    column->addSpacing(8);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(10);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(new kit::Hairline);
    // The state is read from the model at each paint, so refresh() only has to call update(). The
    // dot spans x 18 to 24, the text starts at 32 and stops 18 short of the right edge.
    footerButton_ = new SidebarPlainButton(QSize(200, 18), [this](QPainter& painter, const QRect& rect) {
        const auto state = model_->footer();
        painter.setPen(Qt::NoPen);
        painter.setBrush(state.installed ? kit::Palette::successText() : kit::Palette::warningText());
        painter.drawEllipse(QRectF(18, rect.center().y() - 2.5, 6, 6));
        drawSidebarText(painter, QRectF(32, 0, rect.width() - 50, rect.height()), QString::fromStdString(state.text),
                        kit::kitFont(kit::Typeface::body, 11, kit::FontWeight::medium), kit::Palette::inkSoft());
    });
    connect(footerButton_, &QAbstractButton::clicked, this, [this] { model_->chooseModels(); });
    footer->addWidget(footerButton_);
    auto* local = new QHBoxLayout;
    local->setContentsMargins(18, 0, 18, 14);
    local->setSpacing(5);
    local->addWidget(new kit::SymbolView("lock", 8, kit::Palette::inkMuted()));
    local->addWidget(new kit::TextLabel("Local only", kit::kitFont(kit::Typeface::body, 9.5), kit::ColorRole::inkMuted));
    local->addStretch(1);
    footer->addLayout(local);
    column->addLayout(footer);

    build();
    connect(model_, &pages::ViewModel::changed, this, &SidebarView::refresh);
    // Rows are built unselected and the tools unfolded; this first pass applies the model's
    // present state without waiting for a change.
    refresh();
}

// The width is a fixed 232, within the limits set in the constructor; only the height comes from
// the layout.
QSize SidebarView::sizeHint() const { return {232, QWidget::sizeHint().height()}; }

// Asks isHidden() and not isVisible(): a row in a window that is not shown yet is not visible, but
// counts as hidden only when refresh() has folded it away.
QList<SidebarRow*> SidebarView::rows() const {
    QList<SidebarRow*> shown;
    for (SidebarRow* row : rows_) {
        if (!row->isHidden()) shown.append(row);
    }
    return shown;
}

// The order of the calls is the order on screen: primary rows, divider, Tools header, tool rows,
// divider, system rows. Call it once only, since it appends to rows_ and the list without clearing
// them.
void SidebarView::build() {
    const auto& groups = model_->groups();
    const auto addRows = [this](const std::vector<AppSection>& sections) {
        for (const AppSection section : sections) {
            auto* row = new SidebarRow(section, false);
            // The section is captured by value because the loop variable is gone by the time of a
            // click.
            connect(row, &QAbstractButton::clicked, this, [this, section] { model_->choose(section); });
            list_->addWidget(row);
            rows_.append(row);
        }
    };
    addRows(groups.primary);
    list_->addWidget(sidebarDivider());
    toolsButton_ = new SidebarPlainButton(QSize(200, 31), [this](QPainter& painter, const QRect& rect) {
        const double left = 18;  // 8 + 10
        const double side = kit::symbolSide(13);
        kit::paintSymbol(painter, QRectF(left + (17 - side) / 2, rect.center().y() - side / 2, side, side),
                         "wrench.and.screwdriver", kit::Palette::inkSoft());
        // Starts at 18 + 27 = 45, in line with the titles of the rows, and stops 35 before the
        // right edge to leave room for the chevron.
        drawSidebarText(painter, QRectF(left + 27, 0, rect.width() - 80, rect.height()), "Tools",
                        kit::kitFont(kit::Typeface::body, 12.5), kit::Palette::inkSoft());
        const double chevron = kit::symbolSide(8);
        kit::paintSymbol(painter, QRectF(rect.width() - 18 - chevron, rect.center().y() - chevron / 2, chevron, chevron),
                         model_->showTools() ? "chevron.up" : "chevron.down", kit::Palette::inkMuted(),
                         kit::FontWeight::bold);
    });
    // The button has no text() of its own, as its label is painted, so assistive tools need the
    // name set here.
    toolsButton_->setAccessibleName("Tools");
    connect(toolsButton_, &QAbstractButton::clicked, this, [this] { model_->toggleTools(); });
    list_->addWidget(toolsButton_);
    addRows(groups.tools);
    list_->addWidget(sidebarDivider());
    addRows(groups.system);
    // Takes up the spare height, so a short list stays together at the top.
    list_->addStretch(1);
}

void SidebarView::refresh() {
    const auto& tools = model_->groups().tools;
    const bool expanded = model_->showTools();
    for (SidebarRow* row : rows_) {
        const bool isTool = std::find(tools.begin(), tools.end(), row->section()) != tools.end();
        // Rows outside the tools group always show. A folded tool row still gets its selected
        // state below, so it is right when the group opens again.
        row->setVisible(!isTool || expanded);
        row->setSelected(model_->isSelected(row->section()));
    }
    // No property of the button changes when the group folds, so the repaint that turns the
    // chevron must be asked for.
    toolsButton_->update();
    toolsButton_->setAccessibleDescription(expanded ? "Hide the tools" : "Show the tools");
    // The footer draws its words: a screen reader hears them from its name.
    footerButton_->setAccessibleName(QString::fromStdString(model_->footer().text));
    footerButton_->setAccessibleDescription("Open Models");
    footerButton_->update();
}

void SidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kit::Palette::sunken());
    painter.fillRect(QRect(width() - 1, 0, 1, height()), kit::Palette::hairline());
}

}  // namespace talvero::ui
