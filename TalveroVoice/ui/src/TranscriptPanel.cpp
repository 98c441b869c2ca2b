/*
 * Shows the transcript in an editor with its actions, or an empty page with ways to begin when the
 * model has none. build() creates both pages once and keeps the widgets it needs later in parts_;
 * refresh() copies the model into them and decides which page is visible. User actions and typed
 * text go straight to the model, and refreshing_ marks the panel's own changes to the editor so
 * that they are not sent back as edits.
 */
#include "talvero/ui/TranscriptPanel.h"

#include "TranscribeWidgets.h"

#include "talvero/pages/TranscribeModel.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;

namespace {

QString panelText(const std::string& text) { return QString::fromStdString(text); }

// The empty state's 64-point well disc.
class PanelDisc : public QWidget {
public:
    PanelDisc() { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::sunken());
        painter.drawEllipse(QRectF(rect()));
        // Centres the symbol in the disc: a side of 24 in the 64-point square would start at (64 -
        // 24) / 2 = 20 on both axes.
        const double side = uikit::symbolSide(23);
        uikit::paintSymbol(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), "text.bubble",
                           Palette::inkMuted(), FontWeight::light);
    }
};

KitButton* panelButton(uikit::ButtonStyle style, const QString& text, const QString& symbol) {
    auto* button = new KitButton(style, text, symbol);
    button->setCompact(true);
    return button;
}

}  // namespace

TranscriptPanel::TranscriptPanel(pages::TranscribeModel& model, const PageServices& services,
                                 std::function<void()> openImporter, QWidget* parent)
    : QWidget(parent), model_(model), services_(services), openImporter_(std::move(openImporter)) {
    // refresh() dereferences the widgets that build() stores in parts_, so build() has to come
    // first.
    build();
    refresh();
}

// Most widgets are created without a parent. Adding them to a layout that belongs to a widget
// gives them one, and with it their deletion, so the pointers in parts_ do not own anything.
void TranscriptPanel::build() {
    Parts& p = parts_;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 18, 14);
    header->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(
        new TextLabel("Transcript", uikit::kitFont(Typeface::display, 18, FontWeight::medium, -0.36), ColorRole::ink));
    p.caption = new TextLabel("", uikit::kitFont(Typeface::body, 9.5), ColorRole::inkMuted);
    titles->addWidget(p.caption);
    header->addLayout(titles);
    header->addStretch();
    p.rawControl = new uikit::SegmentedControl({"Clean", "Raw"});
    p.rawControl->setFixedWidth(132);
    p.rawControl->setAccessibleName("Transcript version");
    // The index follows the order of the labels above: 0 is Clean, 1 is Raw. refresh() relies on
    // the same order when it sets the control from the model.
    connect(p.rawControl, &uikit::SegmentedControl::currentIndexChanged, this,
            [this](int index) { model_.setShowRaw(index == 1); });
    header->addWidget(p.rawControl);
    column->addLayout(header);

    // The transcript and its actions.
    p.body = new QWidget;
    auto* body = new QVBoxLayout(p.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    p.editor = new QPlainTextEdit;
    p.editor->setObjectName("transcriptEditor");
    p.editor->setAccessibleName("Transcript");
    p.editor->setTabChangesFocus(true);  // Tab moves on, so the keyboard reaches what follows
    uikit::addFocusRing(p.editor, {12}, true);
    p.editor->setFont(uikit::kitFont(Typeface::body, 15));
    p.editor->setMinimumHeight(320);
    p.editor->setAcceptDrops(false);  // a dropped file goes to the page
    p.editor->setStyleSheet(QString("#transcriptEditor { background: %1; border: 1px solid %2; border-radius: 12px;"
                                    " padding: 14px; color: %3; }")
                                .arg(uikit::withOpacity(Palette::sunken(), 0.55).name(QColor::HexArgb),
                                     uikit::withOpacity(Palette::hairline(), 0.7).name(QColor::HexArgb),
                                     Palette::ink().name()));
    // textChanged fires for setPlainText() as well as for typing. Without the guard, refresh()
    // would write the model's own text back to it as if the user had edited it.
    connect(p.editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!refreshing_) model_.setDisplayedText(parts_.editor->toPlainText().toStdString());
    });
    auto* editorBox = new QVBoxLayout;
    editorBox->setContentsMargins(16, 16, 16, 16);
    editorBox->addWidget(p.editor);
    body->addLayout(editorBox, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 14, 14, 14);
    footer->setSpacing(8);
    p.copy = panelButton(uikit::ButtonStyle::quiet, "Copy", "doc.on.doc");
    connect(p.copy, &QAbstractButton::clicked, this, [this] { model_.copyTranscript(); });
    p.insert = panelButton(uikit::ButtonStyle::signal, "Insert", "text.cursor");
    connect(p.insert, &QAbstractButton::clicked, this, [this] { model_.insertTranscript(); });
    p.save = KitButton::icon("checkmark", 28, "Save changes");
    connect(p.save, &QAbstractButton::clicked, this, [this] { model_.saveEdits(); });
    footer->addWidget(p.copy);
    footer->addWidget(p.insert);
    footer->addWidget(p.save);
    footer->addStretch();
    p.outputLine = new OutputLine;
    footer->addWidget(p.outputLine);
    p.clear = KitButton::icon("trash", 28, "Clear transcript");
    connect(p.clear, &QAbstractButton::clicked, this, [this] { requestClear(); });
    footer->addWidget(p.clear);
    body->addLayout(footer);
    // The body and the empty page both take the spare height with a stretch of 1. refresh() shows
    // exactly one of them, so the visible one gets all of it.
    column->addWidget(p.body, 1);

    // Nothing transcribed yet.
    p.empty = new QWidget;
    p.empty->setMinimumHeight(420);
    auto* empty = new QVBoxLayout(p.empty);
    empty->setContentsMargins(24, 24, 24, 24);
    empty->setSpacing(14);
    empty->addStretch();
    empty->addWidget(new PanelDisc, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto* emptyTitle = new TextLabel("Your transcript will appear here",
                                     uikit::kitFont(Typeface::display, 15, FontWeight::medium, -0.3), ColorRole::ink);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    texts->addWidget(emptyTitle);
    p.emptyMessage = new TextLabel("", uikit::kitFont(Typeface::body, 10.5), ColorRole::inkMuted);
    p.emptyMessage->setAlignment(Qt::AlignHCenter);
    p.emptyMessage->setWordWrap(true);
    texts->addWidget(p.emptyMessage);
    auto* note = new TextLabel("Audio never leaves this computer.", uikit::kitFont(Typeface::body, 9.5), ColorRole::inkMuted);
    note->setAlignment(Qt::AlignHCenter);
    texts->addWidget(note);
    empty->addLayout(texts);
    auto* emptyActions = new QHBoxLayout;
    emptyActions->setSpacing(8);
    emptyActions->addStretch();
    p.emptyImport = KitButton::quiet("Import audio", true);
    // The importer callback is optional; without one the button does nothing.
    connect(p.emptyImport, &QAbstractButton::clicked, this, [this] {
        if (openImporter_) openImporter_();
    });
    p.emptySample = new LinkButton("Try sample", 10.5);
    connect(p.emptySample, &QAbstractButton::clicked, this, [this] { model_.trySample(); });
    emptyActions->addWidget(p.emptyImport);
    emptyActions->addWidget(p.emptySample);
    emptyActions->addStretch();
    empty->addLayout(emptyActions);
    empty->addStretch();
    column->addWidget(p.empty, 1);
}

// Asks before clearing, and keeps the model's confirmation flag raised while the question is open.
// With no confirm service the answer counts as no, so the transcript is kept.
void TranscriptPanel::requestClear() {
    model_.setShowClearConfirmation(true);
    // The page may be replaced while it asks (see TranscribePage::openImporter).
    const QPointer<TranscriptPanel> self(this);
    // A local copy keeps the callable alive for the whole call, even if this panel is destroyed
    // while the question is open.
    const auto confirm = services_.confirm;
    const bool clear = confirm && confirm(this, "Clear this transcript?", QString(), "Clear");
    // After this point members are used again, which is valid only if the panel still exists. The
    // answer is dropped when it does not.
    if (!self) return;
    // The flag is lowered whatever the answer, and before the transcript is cleared, so the model
    // no longer counts as asking when its text changes.
    model_.setShowClearConfirmation(false);
    if (clear) model_.clearTranscript();
}

// Brings every changing widget in line with the model. It can be called repeatedly: the editor and
// the version control are touched only where they differ from the model.
void TranscriptPanel::refresh() {
    Parts& p = parts_;
    // Stays set until the last line of this function. A return added in between would leave it
    // set, and later typing would no longer reach the model.
    refreshing_ = true;
    const bool raw = model_.showRaw();
    const QString shown = panelText(model_.displayedText());
    p.caption->setText(panelText(model_.wordCaption()));
    p.rawControl->setVisible(model_.hasRaw());
    // Setting the index only when it differs avoids a needless change signal, which would call
    // setShowRaw() from inside the refresh.
    if (p.rawControl->currentIndex() != (raw ? 1 : 0)) p.rawControl->setCurrentIndex(raw ? 1 : 0);
    const bool hasTranscript = model_.hasTranscript();
    p.body->setVisible(hasTranscript);
    p.empty->setVisible(!hasTranscript);
    // setPlainText() resets the cursor and the undo history. When the model already holds what the
    // user typed, the texts match and both survive the refresh.
    if (p.editor->toPlainText() != shown) {
        p.editor->setPlainText(shown);
        // 5 points between lines; new lines typed later inherit it.
        QTextBlockFormat spacing;
        spacing.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
        QTextCursor all(p.editor->document());
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(spacing);
    }
    // The raw version is for reading: it can be copied, but not edited, inserted or saved. Copy
    // and clear are therefore left alone here.
    p.editor->setReadOnly(raw);
    p.insert->setEnabled(!raw);
    p.save->setEnabled(!raw);
    const auto output = model_.outputLine();
    p.outputLine->setVisible(output.has_value());
    // The pair is read only when present; otherwise the line is hidden and keeps its former texts.
    if (output) p.outputLine->setTexts(panelText(output->first), panelText(output->second));
    // With no key that starts dictation here, the record button is the way.
    std::string keys;
    // Joins the keys with a plus sign between them and none in front: "Ctrl" and "Space" become
    // "Ctrl+Space". No keys leave the string empty, which selects the record button wording below.
    for (const auto& key : model_.hintKeys()) keys += (keys.empty() ? "" : "+") + key;
    p.emptyMessage->setText("Record with " + panelText(keys.empty() ? std::string("the record button") : keys) +
                            ", start live listening, or drop an audio file.");
    refreshing_ = false;
}

}  // namespace talvero::ui
