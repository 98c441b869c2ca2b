/*
 * Shows the welcome guide as a fixed-size dialog drawn from its model: a change in the model calls
 * rebuild(), which takes the old widgets down and lays out the current step again. Clicks go the
 * other way, straight to the model, without altering the view themselves. The step with the
 * dictation keys is the exception: once built, it is updated in place, because its recorder must
 * survive changes it causes itself. While a button is held down, a rebuild waits for the end of
 * the press. The window ignores the user's attempts to dismiss it and ends through close().
 */
#include "talvero/ui/OnboardingView.h"

#include "talvero/ui/KeyComboBadge.h"

#include "talvero/KeyCombo.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/OnboardingModel.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/PressedButton.h"
#include "talvero/uikit/RetiredWidget.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSignalBlocker>

#include <utility>

namespace talvero::ui {

namespace kit = talvero::uikit;
using Mic = PermissionsCenter::MicrophoneState;

namespace {

// The progress capsules: the current one 20 x 6 in the accent (its mark shade), the others 6 x 6.
class OnboardingDots final : public QWidget {
public:
    // Room for five steps: four small dots of 6 with a gap of 6 each, and the current capsule of
    // 20, make 68. Another number of steps needs another width here.
    explicit OnboardingDots(int current) : current_(current) { setFixedSize(4 * 12 + 20, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The left edge of the next capsule. With step 2 current the capsules start at 0, 12, 24,
        // 50 and 62, and the last ends at 68, the full width.
        double x = 0;
        for (int i = 0; i < pages::OnboardingModel::stepCount; ++i) {
            const double width = i == current_ ? 20 : 6;
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(x, 0, width, 6), 3, 3);
            painter.fillPath(capsule, i == current_ ? kit::Palette::signalText() : kit::Palette::hairline());
            x += width + 6;
        }
    }

private:
    int current_;
};

// A capsule with a symbol and a label on `surface` with a hairline edge.
class OnboardingChip final : public QWidget {
public:
    OnboardingChip(const QString& symbol, const QString& label) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 7, 10, 7);
        row->setSpacing(6);
        row->addWidget(new kit::SymbolView(symbol, 10, kit::Palette::signalText(), kit::FontWeight::medium));
        row->addWidget(new kit::TextLabel(label, kit::kitFont(kit::Typeface::body, 10), kit::ColorRole::inkSoft));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the one-pixel edge drawn along this path lies on whole
        // pixels and is not cut off at the widget's border.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, kit::Palette::surface());
        painter.setPen(QPen(kit::Palette::hairline(), 1));
        painter.drawPath(capsule);
    }
};

// A button without chrome: its label alone, Archivo 10.5 medium in inkMuted.
class OnboardingPlainButton final : public QAbstractButton {
public:
    explicit OnboardingPlainButton(const QString& text) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        kit::keyboardReach(this, {4});
    }
    QSize sizeHint() const override {
        // Measured with the same font that paintEvent() draws with; the widget's own font is never
        // set to it. The extra 4 leaves 2 pixels on each side of the centred text.
        return QFontMetrics(labelFont()).size(Qt::TextSingleLine, text()) + QSize(4, 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(labelFont());
        painter.setPen(kit::Palette::inkMuted());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static QFont labelFont() { return kit::kitFont(kit::Typeface::body, 10.5, kit::FontWeight::medium); }
};

// `widget` centred between two stretches. Not an aligned item: a layout
// measures an aligned item's wrapped text at its own full width, not at the
// width the item gets, and would give it too few lines.
QHBoxLayout* centred(QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    return row;
}

kit::TextLabel* guideText(const QString& text, kit::Typeface face, double size, kit::FontWeight weight,
                          kit::ColorRole role, double tracking = 0) {
    return new kit::TextLabel(text, kit::kitFont(face, size, weight, tracking), role);
}

kit::SurfaceCard* guideCard(double padding) {
    auto* card = new kit::SurfaceCard(padding, 14, false);
    card->setPaintsShadow(false);
    return card;
}

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// A step's large symbol: a disc in the accent (or green) with its icon white
// in both modes; any other symbol in the accent's text shade, which reads on
// the dark canvas too.
kit::SymbolView* stepSymbol(const QString& name, bool successTint) {
    // A name without a known symbol gives null here and is treated as one without a disc, so it
    // takes the text shade.
    const kit::SymbolSpec* spec = kit::findSymbol(name);
    const bool disc = spec && spec->disc;
    const QColor tint = successTint ? (disc ? kit::Palette::success() : kit::Palette::successText())
                                   : disc ? kit::Palette::signal() : kit::Palette::signalText();
    auto* view = new kit::SymbolView(name, 62, tint, kit::FontWeight::light);
    if (disc) view->setGlyphColor(QColor(Qt::white));
    return view;
}

}  // namespace

OnboardingView::OnboardingView(pages::OnboardingModel* model, ShortcutRecorderServices recorder, QWidget* parent)
    : QDialog(parent), model_(model), recorderServices_(std::move(recorder)) {
    // The dialog takes ownership: the model is deleted with it and must not be null, as it is used
    // at once here and in rebuild().
    model_->setParent(this);
    setWindowTitle("Welcome to Talvero Vurer");
    setWindowModality(Qt::WindowModal);
    setFixedSize(700, 540);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kit::Palette::canvas());
    setPalette(palette);
    // Connected to the base class's signal, so any change leads to rebuild(), whichever property
    // it was. The direct call below builds the first step, for which no change has been announced
    // yet.
    connect(model_, &pages::ViewModel::changed, this, &OnboardingView::rebuild);
    rebuild();
}

void OnboardingView::rebuild() {
    // The recorder's own callbacks change the model, and that can lead back here while the
    // recorder is still running its call. Going on would delete it there and end the recording, so
    // a change within this step only refreshes the card. Entering or leaving the step still takes
    // the full path, because then the built step and the model's step differ.
    if (builtStep_ == 2 && model_->step() == 2 && trigger_.recorder) {
        refreshTriggerCard();
        return;
    }
    // Never under the user's press (the microphone's state, read every
    // second while the sound server is stuck, changes the model mid-click):
    // the step is made once the press has ended, its click handled.
    if (uikit::holdsPressedButton(this)) {
        // The model may change many times during one press. The flag lets only the first change
        // ask for a later rebuild; that one reads the model afresh and so covers the others too.
        if (!rebuildAfterPress_) {
            rebuildAfterPress_ = uikit::afterPressEnds(this, [this] {
                rebuildAfterPress_ = false;
                rebuild();
            });
        }
        return;
    }
    // A rebuild that comes by another way after the press clears the flag as well, so the next
    // press can ask again.
    rebuildAfterPress_ = false;
    // Everything else is made again from the model: the steps are small.
    // Ends a recording at once (the old widgets go later), so the global
    // shortcuts are back on before the next step shows.
    delete trigger_.recorder;
    // The badge, picker and caption go with the old card below. Clearing the pointers also makes
    // the test at the top fail until triggerCard() has filled them again.
    trigger_ = {};
    builtStep_ = model_->step();
    if (QLayout* old = layout()) {
        // Two levels are enough for this page: its items are spacers or rows, and the rows hold
        // widgets directly. What lies deeper belongs to the holder widget and leaves with it.
        // Taking an item out of a layout does not delete its widget, so each one is retired
        // separately.
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* widget = item->widget()) uikit::retireWidget(widget);
            if (QLayout* inner = item->layout()) {
                while (QLayoutItem* child = inner->takeAt(0)) {
                    if (QWidget* widget = child->widget()) uikit::retireWidget(widget);
                    delete child;
                }
            }
            // For a nested row the item is the layout itself, so this deletes the row, which is
            // empty by now.
            delete item;
        }
        // Needed before the new layout is made: a widget that still has a layout does not accept a
        // second one.
        delete old;
    }
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(30, 30, 30, 30);
    page->setSpacing(0);

    auto* top = new QHBoxLayout;
    dots_ = new OnboardingDots(model_->step());
    top->addWidget(dots_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    skip_ = new OnboardingPlainButton("Skip");
    connect(skip_, &QAbstractButton::clicked, this, [this] { model_->finish(); });
    top->addWidget(skip_);
    page->addLayout(top);
    // This stretch and the equal one under the content share the free height, which centres the
    // step between the top and bottom rows. The fixed spacings remain as the least gap when a step
    // is tall.
    page->addStretch(1);
    page->addSpacing(20);

    // A fixed width, so the wrapped subtitle is measured at the width it gets.
    auto* holder = new QWidget;
    // The dialog's 700 less two margins of 30 leaves 640, so the holder of 560 gets 40 free on
    // each side.
    holder->setFixedWidth(560);
    content_ = new QVBoxLayout(holder);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(18);
    const auto text = model_->stepText();
    content_->addWidget(stepSymbol(qtext(text.symbol), text.successTint), 0, Qt::AlignHCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    titles->addWidget(guideText(qtext(text.title), kit::Typeface::display, text.titleSize, kit::FontWeight::semibold,
                                kit::ColorRole::ink, -0.02),
                      0, Qt::AlignHCenter);
    auto* subtitle = guideText(qtext(text.subtitle), kit::Typeface::body, 13, kit::FontWeight::regular,
                               kit::ColorRole::inkSoft);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    titles->addWidget(subtitle);
    content_->addLayout(titles);
    // Null when the step has nothing beyond its titles, as on the engine step without an engine.
    if (QWidget* body = stepBody()) content_->addLayout(centred(body));
    page->addLayout(centred(holder));
    page->addStretch(1);
    page->addSpacing(24);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    // Reset first, because the old button has been retired and a step without Back makes no new
    // one.
    back_ = nullptr;
    if (model_->showsBack()) {
        back_ = kit::KitButton::quiet("Back");
        connect(back_, &QAbstractButton::clicked, this, [this] { model_->goBack(); });
        bottom->addWidget(back_);
    }
    bottom->addStretch(1);
    primary_ = kit::KitButton::signal(qtext(model_->primaryButtonTitle()));
    // The handler does not look at the step: the model decides what the button does, just as it
    // supplies the title above.
    connect(primary_, &QAbstractButton::clicked, this, [this] { model_->primaryButtonAction(); });
    bottom->addWidget(primary_);
    page->addLayout(bottom);
}

QWidget* OnboardingView::stepBody() {
    const int step = model_->step();
    // The first and last steps share this form; the first only sets its chips 6 pixels lower. The
    // steps are numbered from 0, and one not named in this method ends up at the engine card.
    if (step == 0 || step == 4) {
        auto* chips = new QWidget;
        auto* row = new QHBoxLayout(chips);
        row->setContentsMargins(0, step == 0 ? 6 : 0, 0, 0);
        row->setSpacing(12);
        for (const auto& chip : model_->chips()) row->addWidget(new OnboardingChip(qtext(chip.symbol), qtext(chip.label)));
        return chips;
    }
    if (step == 1) {
        // Read once, so the icon, its colour and the pill cannot contradict each other within one
        // build.
        const bool granted = model_->microphone() == Mic::granted;
        auto* body = new QWidget;
        // A fixed width: the wrapped hint is measured at the width it gets.
        body->setFixedWidth(460);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* card = guideCard(14);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new kit::SymbolView(granted ? "checkmark.circle.fill" : "circle.dashed", 14,
                                           granted ? kit::Palette::successText() : kit::Palette::warningText(),
                                           kit::FontWeight::medium));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(guideText("Microphone", kit::Typeface::body, 11, kit::FontWeight::medium, kit::ColorRole::ink));
        auto* detail = guideText(qtext(model_->microphoneDetail()), kit::Typeface::body, 9.5, kit::FontWeight::regular,
                                 kit::ColorRole::inkMuted);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        // The texts take all the spare width, which keeps the pill at the right edge and lets the
        // detail wrap beside it.
        row->addLayout(texts, 1);
        row->addWidget(new kit::StatusPill(granted ? "READY" : "NEEDED",
                                           granted ? kit::StatusPill::Tone::success : kit::StatusPill::Tone::warning));
        card->contentLayout()->addLayout(row);
        column->addWidget(card);
        auto* hint = guideText(qtext(model_->microphoneHint()), kit::Typeface::body, 10, kit::FontWeight::regular,
                               kit::ColorRole::inkMuted);
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        if (model_->offersSoundSettings()) {
            auto* open = kit::KitButton::quiet("Open Sound settings", true);
            connect(open, &QAbstractButton::clicked, this, [this] { model_->openSoundSettings(); });
            column->addWidget(open, 0, Qt::AlignHCenter);
        }
        return body;
    }
    if (step == 2) return triggerCard();
    // Step 3: the engine card, when the catalogue has an engine that installs here.
    const ModelDescriptor* engine = model_->engine();
    // rebuild() then shows the titles alone.
    if (!engine) return nullptr;
    auto* card = guideCard(16);
    card->setMinimumWidth(460);
    card->contentLayout()->setSpacing(10);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(guideText(qtext(engine->name), kit::Typeface::display, 16, kit::FontWeight::medium,
                               kit::ColorRole::ink, -0.02));
    texts->addWidget(guideText(qtext(model_->engineDetail()), kit::Typeface::body, 10.5, kit::FontWeight::regular,
                               kit::ColorRole::inkMuted));
    row->addLayout(texts);
    row->addStretch(1);
    // A local copy that outlives the pointers get_if takes into it below; they must not be kept
    // past this method or captured by a button's handler.
    const ModelInstallState state = model_->engineState();
    QWidget* control = nullptr;
    // A running download returns early: it has a pill in place of the button, so a second
    // installation cannot be started from this card.
    if (const auto* downloading = std::get_if<ModelInstallState::Downloading>(&state.value)) {
        control = new kit::StatusPill("DOWNLOADING", kit::StatusPill::Tone::signal);
        row->addWidget(control);
        card->contentLayout()->addLayout(row);
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        // Thousandths give the bar finer steps than percent: a fraction of 0.425 becomes 425.
        // QProgressBar ignores a value outside its range, so the fraction has to lie between 0 and
        // 1.
        bar->setValue(static_cast<int>(downloading->fraction * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Highlight, kit::Palette::signalText());
        bar->setPalette(barPalette);
        card->contentLayout()->addWidget(bar);
        card->contentLayout()->addWidget(guideText(qtext(downloading->phase), kit::Typeface::body, 9.5,
                                                   kit::FontWeight::regular, kit::ColorRole::inkMuted));
        return card;
    }
    // What the user reads under the row: why an installation failed, what is damaged, how far a download got.
    std::string note;
    if (state.isInstalled()) {
        control = new kit::StatusPill("INSTALLED", kit::StatusPill::Tone::success, QString("checkmark"));
    } else {
        // Kept when none of the cases below applies; the note then stays empty and no line is
        // added under the row.
        const char* title = "Download";
        if (const auto* failed = std::get_if<ModelInstallState::Failed>(&state.value)) {
            title = "Retry";
            note = failed->message;
        } else if (const auto* damaged = std::get_if<ModelInstallState::Damaged>(&state.value)) {
            title = "Reinstall";
            note = damaged->message;
        } else if (state.isPartial()) {
            title = "Resume";
            note = model_->engineReadiness().need;
        }
        // Retry is the quiet button, the other titles get the prominent one. All of them call the
        // same installEngine(), so the title only tells the user what to expect.
        auto* button = std::string(title) == "Retry" ? kit::KitButton::quiet(title, true)
                                                     : kit::KitButton::signal(title, true);
        connect(button, &QAbstractButton::clicked, this, [this] { model_->installEngine(); });
        control = button;
    }
    row->addWidget(control);
    card->contentLayout()->addLayout(row);
    if (!note.empty()) {
        // A partial download is no error, so its note is muted; the message of a failed or damaged
        // installation is in the danger colour.
        auto* why = guideText(qtext(note), kit::Typeface::body, 9.5, kit::FontWeight::regular,
                              state.isPartial() ? kit::ColorRole::inkMuted : kit::ColorRole::danger);
        why->setWordWrap(true);
        card->contentLayout()->addWidget(why);
    }
    return card;
}

QWidget* OnboardingView::triggerCard() {
    auto* card = guideCard(16);
    card->setMinimumWidth(460);
    card->contentLayout()->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Made with an empty combination and then given the trigger's keys, the same call
    // refreshTriggerCard() uses later, so both show the trigger in the same way.
    trigger_.badge = new KeyComboBadge(KeyCombo{});
    trigger_.badge->setKeys(model_->dictationTrigger().keys);
    row->addWidget(trigger_.badge);
    // Where the desktop binds the keys, a key held alone can never be one.
    if (model_->offersRightCtrl()) {
        auto* useFn = kit::KitButton::quiet("Use Right Ctrl", true);
        connect(useFn, &QAbstractButton::clicked, this, [this] { model_->useFnKey(); });
        row->addWidget(useFn);
    }
    row->addStretch(1);
    // The recorder holds no combination of its own for the view to copy: it reads and writes
    // through these callbacks, and the third tells the model that a recording is done. The
    // services are passed from the member and not moved out, since going back to this step builds
    // another recorder.
    trigger_.recorder = new ShortcutRecorderField(
        ShortcutAction::dictation,
        {[this] { return model_->dictationCombo(); }, [this](const KeyCombo& combo) { model_->setDictationCombo(combo); },
         [this] { model_->dictationComboRecorded(); }},
        recorderServices_);
    row->addWidget(trigger_.recorder);
    card->contentLayout()->addLayout(row);
    // Index 0 is Tap and 1 is Hold. The handler below and refreshTriggerCard() rely on the same
    // order.
    trigger_.picker = new kit::SegmentedControl({"Tap", "Hold"}, model_->holdToTalk() ? 1 : 0);
    trigger_.picker->setFixedWidth(170);
    connect(trigger_.picker, &kit::SegmentedControl::currentIndexChanged, this,
            [this](int index) { model_->setHoldToTalk(index == 1); });
    card->contentLayout()->addWidget(trigger_.picker, 0, Qt::AlignHCenter);
    trigger_.caption = guideText(qtext(model_->activationCaption()), kit::Typeface::body, 10, kit::FontWeight::regular,
                                 kit::ColorRole::inkMuted);
    card->contentLayout()->addWidget(trigger_.caption, 0, Qt::AlignHCenter);
    return card;
}

// Brings the card in line with the model without replacing a widget. It needs the pointers that
// triggerCard() sets, which the test in rebuild() ensures through the recorder.
void OnboardingView::refreshTriggerCard() {
    trigger_.badge->setKeys(model_->dictationTrigger().keys);
    {
        // Setting the index can emit currentIndexChanged, whose handler writes to the model, which
        // could announce a change and lead back here. The block ends with the braces, so the
        // user's next click is heard again.
        const QSignalBlocker quiet(trigger_.picker);
        trigger_.picker->setCurrentIndex(model_->holdToTalk() ? 1 : 0);
    }
    trigger_.caption->setText(qtext(model_->activationCaption()));
    trigger_.recorder->refresh();
}

void OnboardingView::close() {
    // Set before done(), so that a close event arriving from now on is accepted.
    closing_ = true;
    QDialog::done(QDialog::Accepted);
}

// QDialog calls this for the Escape key; the empty body keeps the guide open.
void OnboardingView::reject() {}

void OnboardingView::closeEvent(QCloseEvent* event) {
    // Turns down a close from the window's title bar until close() has been called.
    if (!closing_) event->ignore();
}

void OnboardingView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Told after the base class has handled the event. Show events can come more than once, for
    // instance when a minimised window is restored, so shown() has to bear repeated calls.
    model_->shown();
}

}  // namespace talvero::ui
