/*
 * Builds the About view and the license dialog it opens. The view's constructor lays out the whole
 * page once: hero with links, privacy and system cards, licenses card and footer. Clicks on the
 * links and on the copy button go to the model, whose changed signal runs one refresh closure that
 * rewrites the copy title, the link notice and the system values in place. The license dialog is
 * made anew for each opening, one at a time, and takes its long texts from Qt resources. Small
 * helpers in the unnamed namespace supply the icon, the clickable labels and the styled text.
 */
#include "talvero/ui/AboutView.h"

#include "talvero/pages/AboutModel.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/ReflowRow.h"
#include "talvero/uikit/SectionEyebrow.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TalveroWordmark.h"
#include "talvero/uikit/TextLabel.h"

#include "ShellText.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSvgRenderer>

namespace talvero::ui {

namespace kit = talvero::uikit;

namespace {

// The application's icon: the mark in white on the accent, rounded 20.
class AboutAppIcon final : public QWidget {
public:
    // The size and the painting belong together: a 48 mark in an 88 square leaves (88 - 48) / 2 =
    // 20 on each side, the offset at which paintEvent draws it.
    AboutAppIcon() { setFixedSize(88, 88); }

protected:
    // Draws in two stages: the rounded accent tile goes straight to the widget, while the mark is
    // rendered into an image of its own, turned white there and then laid on top. Recolouring
    // directly on the widget would repaint the tile too.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(shape, kit::Palette::signal());
        const double ratio = devicePixelRatioF();
        // The image is sized in device pixels so the mark stays sharp on scaled screens: at a
        // ratio of 1.5 it is 72 by 72. The cast drops fractions, so 1.1 gives 52 and not 52.8.
        const int side = static_cast<int>(48 * ratio);
        QImage mark(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels. Uncleared, their leftover alpha would come through
        // the recolouring below as white marks.
        mark.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is given its ratio and drawn by
            // the outer painter.
            QPainter markPainter(&mark);
            QSvgRenderer renderer(QStringLiteral(":/kit/TalveroMark.svg"));
            renderer.setAspectRatioMode(Qt::KeepAspectRatio);
            renderer.render(&markPainter, QRectF(0, 0, side, side));
            // SourceIn keeps the alpha already in the image and takes only the colour from the
            // fill, so the white lands where the mark was drawn, with its soft edges intact.
            markPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            markPainter.fillRect(mark.rect(), Qt::white);
        }
        // Set only after the rendering, which works in raw pixels. From here the image counts as
        // 48 logical units wide: 72 pixels / 1.5 = 48.
        mark.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(20, 20), mark);
    }
};

// Between a link's labels and the ring drawn around them while it has the focus.
constexpr int kLinkRingRoom = 3;

// Labels that run `action` on a click: a button to a screen reader, named
// by `name`, its labels drawing it. A stop of the Tab order, its ring drawn
// around it while it has the focus.
class AboutClickable final : public QAbstractButton {
public:
    // The caller installs a layout with the labels on the button, and the size hint comes from
    // that layout. `action` is called without a check, so it must not be empty.
    AboutClickable(const QString& name, std::function<void()> action) : action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        // StrongFocus also takes the focus on a mouse click, which is why paintEvent asks for
        // keyboard focus rather than any focus.
        setFocusPolicy(Qt::StrongFocus);
        kit::pressWithEnter(this);  // a link takes Enter as Space
        setAccessibleName(name);
        // Its labels keep their own colours: a button's background role would
        // have them draw in its text role.
        setBackgroundRole(QPalette::Window);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // a plain widget's, as laid out before
        connect(this, &QAbstractButton::clicked, this, [this] { action_(); });
    }

protected:
    // Paints the ring alone; the labels are child widgets and paint themselves.
    void paintEvent(QPaintEvent*) override {
        if (!kit::hasKeyboardFocus(this)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit::Palette::signalText(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 pen, so the stroke covers 0 to 1.5 from the edge and is not
        // clipped. With kLinkRingRoom at 3, another 1.5 stays free before the labels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    // Hands the reason for the focus to the kit, then asks for a repaint in which paintEvent
    // decides about the ring.
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        kit::noteFocusReason(this, event->reason());
        update();
    }
    // The repaint removes the ring, since paintEvent then returns early.
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        update();
    }

private:
    std::function<void()> action_;
};

// The label comes back without a parent; the layout it is added to gives it one, and with that an
// owner.
kit::TextLabel* aboutText(const QString& text, kit::Typeface face, double size, kit::FontWeight weight,
                          kit::ColorRole role, double tracking = 0) {
    return new kit::TextLabel(text, kit::kitFont(face, size, weight, tracking), role);
}

// Gives an empty string when the path cannot be opened. The license row then shows its title over
// an empty text, with no error raised.
QString readLicenseText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The detail wraps and can be selected with the mouse for copying. Short attributions use the
// default body face; the full license texts pass the monospaced one.
QWidget* licenseRow(const QString& title, const QString& detail, kit::Typeface detailFace = kit::Typeface::body) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(aboutText(title, kit::Typeface::body, 13, kit::FontWeight::medium, kit::ColorRole::ink));
    auto* text = aboutText(detail, detailFace, 10.5, kit::FontWeight::regular, kit::ColorRole::inkSoft);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    return row;
}

}  // namespace

LicenseSheet::LicenseSheet(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Licenses & acknowledgements");
    // Blocks input to the parent window while the sheet is up, not to the application's other
    // windows.
    setWindowModality(Qt::WindowModal);
    setFixedSize(620, 560);
    setAutoFillBackground(true);
    // A changed copy of the palette is set back on the dialog. The Window role is the one the
    // automatic background fill paints with.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kit::Palette::canvas());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(20, 20, 20, 20);
    top->addWidget(aboutText("Licenses & acknowledgements", kit::Typeface::display, 20, kit::FontWeight::medium,
                             kit::ColorRole::ink, -0.02));
    top->addStretch(1);
    done_ = kit::KitButton::quiet("Done", true);
    // accept() ends the dialog and emits finished, which AboutView::showLicenses waits for to
    // forget the sheet.
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    top->addWidget(done_);
    column->addLayout(top);
    column->addWidget(new kit::Hairline);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the long texts wrap again instead of keeping a
    // width of their own.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A stop of the Tab order: the keyboard scrolls the texts.
    scroll->setAccessibleName("Licenses");
    kit::addFocusRing(scroll, {6, QMarginsF(3, 3, 3, 3)});
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(24, 24, 24, 24);
    list->setSpacing(20);
    for (const auto& entry : pages::licenseEntries()) {
        list->addWidget(licenseRow(QString::fromStdString(entry.title), QString::fromStdString(entry.detail)));
    }
    // The full texts of what ships inside the application.
    list->addWidget(licenseRow("SIL Open Font License 1.1 (Bricolage Grotesque)",
                               readLicenseText(":/kit/fonts/bricolage-grotesque/LICENSE"), kit::Typeface::systemMono));
    list->addWidget(licenseRow("SIL Open Font License 1.1 (Archivo)", readLicenseText(":/kit/fonts/archivo/LICENSE"),
                               kit::Typeface::systemMono));
    list->addWidget(licenseRow("SIL Open Font License 1.1 (IBM Plex Mono)",
                               readLicenseText(":/kit/fonts/ibm-plex-mono/LICENSE"), kit::Typeface::systemMono));
    list->addWidget(licenseRow("ISC License (Lucide)", readLicenseText(":/kit/icons/LICENSE"), kit::Typeface::systemMono));
    // Takes up spare height, so the rows stay at the top with even gaps.
    list->addStretch(1);
    // Called once the content has its layout, as QScrollArea requires for the content to be shown
    // properly. The scroll area owns the content from here.
    scroll->setWidget(content);
    // The stretch gives the list all the height the header leaves, so "Done" stays in view while
    // the texts scroll.
    column->addWidget(scroll, 1);
}

// `model` must not be null. It becomes a child of the view and is deleted with it, so the caller
// must not delete it afterwards or keep using it beyond the view's life.
AboutView::AboutView(pages::AboutModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    model_->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new kit::FeatureScaffold(900);
    outer->addWidget(scaffold);

    // Hero.
    auto* hero = new kit::SurfaceCard(28, 28, false);
    auto* heroRow = new QHBoxLayout;
    heroRow->setSpacing(24);
    heroRow->addWidget(new AboutAppIcon, 0, Qt::AlignVCenter);
    auto* heroText = new QVBoxLayout;
    heroText->setSpacing(7);
    heroText->addWidget(new kit::TalveroWordmark(false));
    // Wraps in a narrow window rather than push the links past the view.
    auto* tagline =
        aboutText("Vurer, without the cloud.", kit::Typeface::display, 26, kit::FontWeight::medium, kit::ColorRole::ink, -0.02);
    tagline->setWordWrap(true);
    heroText->addWidget(tagline);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the version text
    // would be left as it stands.
    heroText->addWidget(aboutText(QString("Version %1 (%2)")
                                      .arg(QString::fromStdString(pages::builtVersion()),
                                           QString::fromStdString(pages::builtBuild())),
                                  kit::Typeface::body, 11, kit::FontWeight::regular, kit::ColorRole::inkMuted));
    heroText->addWidget(aboutText("Local transcription for Linux", kit::Typeface::body, 11.5, kit::FontWeight::regular,
                                  kit::ColorRole::inkSoft));
    heroRow->addLayout(heroText);
    heroRow->addStretch(1);
    auto* links = new QVBoxLayout;
    links->setSpacing(8);
    // The label is derived from the same address constant the model's links are named by, so the
    // host name is not typed a second time here.
    auto* product = new kit::KitButton(kit::ButtonStyle::quiet,
                                       QString::fromStdString(pages::hostName(pages::webAddress::product)),
                                       QString("arrow.up.right"));
    product->setCompact(true);
    connect(product, &QAbstractButton::clicked, this, [this] { model_->openProductSite(); });
    links->addWidget(product, 0, Qt::AlignRight);
    // The accessible name repeats the visible label, so a screen reader announces the same host
    // name that is drawn.
    auto* makerLink = new AboutClickable(QString::fromStdString(pages::hostName(pages::webAddress::maker)),
                                        [this] { model_->openMakerSite(); });
    auto* makerLayout = new QHBoxLayout(makerLink);
    makerLayout->setContentsMargins(kLinkRingRoom, kLinkRingRoom, kLinkRingRoom, kLinkRingRoom);
    makerLayout->addWidget(aboutText(QString::fromStdString(pages::hostName(pages::webAddress::maker)),
                                     kit::Typeface::body, 10.5, kit::FontWeight::regular, kit::ColorRole::inkMuted));
    links->addWidget(makerLink, 0, Qt::AlignRight);
    heroRow->addLayout(links);
    hero->contentLayout()->addLayout(heroRow);
    // Where no browser took a link: what happened to it, in sight of the link.
    linkNotice_ = aboutText("", kit::Typeface::body, 10.5, kit::FontWeight::regular, kit::ColorRole::inkSoft);
    linkNotice_->setWordWrap(true);
    linkNotice_->setContentsMargins(0, 16, 0, 0);  // apart from the hero's lines
    // A hidden widget is left out by the layout, so neither the line nor its top margin of 16
    // takes room until there is a notice.
    linkNotice_->hide();
    hero->contentLayout()->addWidget(linkNotice_);
    scaffold->addItem(hero);

    // Privacy and system.
    // Side by side, or stacked in a narrow window.
    auto* cards = new kit::ReflowRow(18, 18);
    auto* privacy = new kit::SurfaceCard(20, 20, false);
    privacy->contentLayout()->setSpacing(12);
    auto* privacyHead = new QHBoxLayout;
    privacyHead->setSpacing(7);
    privacyHead->addWidget(new kit::SymbolView("lock.shield.fill", 12, kit::Palette::successText()));
    privacyHead->addWidget(new kit::SectionEyebrow("Privacy"));
    privacyHead->addStretch(1);
    privacy->contentLayout()->addLayout(privacyHead);
    privacy->contentLayout()->addWidget(aboutText("Your audio stays here.", kit::Typeface::display, 18,
                                                  kit::FontWeight::medium, kit::ColorRole::ink, -0.02));
    auto* privacyText = aboutText("Runs on this computer. No account, analytics or uploads.", kit::Typeface::body, 11.5,
                                  kit::FontWeight::regular, kit::ColorRole::inkSoft);
    privacyText->setWordWrap(true);
    privacy->contentLayout()->addWidget(privacyText);
    auto* privacyLink = new AboutClickable("Open Privacy page", [this] { model_->openPrivacyPage(); });
    auto* linkRow = new QHBoxLayout(privacyLink);
    linkRow->setContentsMargins(kLinkRingRoom, kLinkRingRoom, kLinkRingRoom, kLinkRingRoom);
    linkRow->setSpacing(6);
    linkRow->addWidget(new kit::SymbolView("checkmark.circle", 9, kit::Palette::signalText()));
    auto* linkText = aboutText("Open Privacy page", kit::Typeface::body, 10.5, kit::FontWeight::medium,
                               kit::ColorRole::signalText);
    linkRow->addWidget(linkText);
    linkRow->addStretch(1);
    // As wide as its label: its ring and its clicks are the link's alone.
    privacy->contentLayout()->addWidget(privacyLink, 0, Qt::AlignLeft);
    // Keeps the texts at the top when the card is made taller than they need.
    privacy->contentLayout()->addStretch(1);
    cards->addBlock(privacy, 1);

    auto* system = new kit::SurfaceCard(20, 20, false);
    system->setFixedWidth(340);
    system->contentLayout()->setSpacing(12);
    system->contentLayout()->addWidget(new kit::SectionEyebrow("This system"));
    // Value labels in row order, kept for the refresh below, which pairs them with fresh rows by
    // index.
    std::vector<kit::TextLabel*> values;
    for (const auto& [label, value] : pages::systemRows(model_->facts())) {
        auto* row = new QHBoxLayout;
        // Aligned to the top so the caption stays level with the first line of a value that wraps.
        row->addWidget(aboutText(QString::fromStdString(label), kit::Typeface::body, 10.5, kit::FontWeight::regular,
                                 kit::ColorRole::inkMuted),
                       0, Qt::AlignTop);
        auto* valueLabel = aboutText(QString::fromStdString(value), kit::Typeface::body, 10.5, kit::FontWeight::medium,
                                     kit::ColorRole::inkSoft);
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
        valueLabel->setWordWrap(true);
        values.push_back(valueLabel);
        row->addWidget(valueLabel, 1);
        system->contentLayout()->addLayout(row);
    }
    // This title is only the starting one; refresh replaces it with the model's copyButtonTitle().
    copy_ = new kit::KitButton(kit::ButtonStyle::quiet, "Copy diagnostics", QString("doc.on.doc"));
    copy_->setCompact(true);
    connect(copy_, &QAbstractButton::clicked, this, [this] { model_->copyDiagnostics(); });
    system->contentLayout()->addWidget(copy_, 0, Qt::AlignLeft);
    cards->addBlock(system);
    scaffold->addItem(cards);

    // Licences.
    auto* licensesCard = new kit::SurfaceCard(20, 20, false);
    licensesCard->contentLayout()->setSpacing(12);
    auto* licensesHead = new QHBoxLayout;
    licensesHead->addWidget(new kit::SectionEyebrow("Licenses & acknowledgements"));
    licensesHead->addStretch(1);
    licenses_ = kit::KitButton::quiet("Read licenses", true);
    connect(licenses_, &QAbstractButton::clicked, this, &AboutView::showLicenses);
    licensesHead->addWidget(licenses_);
    licensesCard->contentLayout()->addLayout(licensesHead);
    licensesCard->contentLayout()->addWidget(
        aboutText("Open-source models and typefaces. Full attribution is in the license sheet.", kit::Typeface::body,
                  10.5, kit::FontWeight::regular, kit::ColorRole::inkSoft));
    scaffold->addItem(licensesCard);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 4, 0, 0);
    footerRow->addStretch(1);
    footerRow->addWidget(aboutText("Made for Linux", kit::Typeface::body, 10, kit::FontWeight::regular,
                                   kit::ColorRole::inkMuted));
    scaffold->addItem(footer);

    // Not run here at construction: the widgets above already carry their starting texts. The
    // label pointers are captured by value because `values` is local to the constructor; the
    // labels themselves live in the view's widget tree.
    const auto refresh = [this, values] {
        copy_->setText(QString::fromStdString(model_->copyButtonTitle()));
        const auto& notice = model_->linkNotice();
        // Without a notice the text is emptied as well as hidden, so no old message is left in the
        // label.
        linkNotice_->setText(notice ? QString::fromStdString(*notice) : QString());
        linkNotice_->setVisible(notice.has_value());
        const auto rows = pages::systemRows(model_->facts());
        // Both bounds are needed because the row count is read anew. With 5 labels and 6 rows the
        // sixth is not shown; with 4 rows the fifth label keeps its last value. Captions are not
        // rewritten, so systemRows must keep its order for them to match.
        for (std::size_t i = 0; i < values.size() && i < rows.size(); ++i) {
            values[i]->setText(QString::fromStdString(rows[i].second));
        }
    };
    // With the view as context object, the connection ends when the view is destroyed.
    connect(model_, &pages::ViewModel::changed, this, refresh);
}

// Does nothing while a sheet is up, so repeated calls cannot stack dialogs.
void AboutView::showLicenses() {
    if (sheet_) return;
    sheet_ = new LicenseSheet(this);
    // Closing deletes the sheet, so each opening builds it and reads the license texts again.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes for Done and for Escape alike. Clearing the pointer lets the next call
    // through the check at the top and keeps it from naming a deleted sheet.
    connect(sheet_, &QDialog::finished, this, [this] { sheet_ = nullptr; });
    // open() returns at once, unlike exec(), so the result arrives through finished and no nested
    // event loop runs here.
    sheet_->open();
}

}  // namespace talvero::ui
