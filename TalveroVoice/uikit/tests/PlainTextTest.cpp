// Stored and outside text shows verbatim: markup in it is never rendered.
#include "talvero/uikit/EmptyStateView.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/SectionEyebrow.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/TextLabel.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace kit = talvero::uikit;

namespace {

const QString kMarkup = "<b>x</b>";

}  // namespace

TEST(PlainTextTest, EveryKitLabelShowsMarkupVerbatim) {
    kit::PageHeader header(kMarkup, kMarkup, kMarkup);
    kit::EmptyStateView empty("doc", kMarkup, kMarkup);
    kit::TextLabel label(kMarkup, kit::kitFont(kit::Typeface::body, 12), kit::ColorRole::ink);
    for (QWidget* root : {static_cast<QWidget*>(&header), static_cast<QWidget*>(&empty), static_cast<QWidget*>(&label)}) {
        QList<QLabel*> labels = root->findChildren<QLabel*>();
        if (auto* self = qobject_cast<QLabel*>(root)) labels << self;
        ASSERT_FALSE(labels.isEmpty());
        for (QLabel* each : labels) {
            EXPECT_EQ(each->textFormat(), Qt::PlainText);
            EXPECT_TRUE(each->text() == kMarkup || each->text() == kMarkup.toUpper()) << each->text().toStdString();
        }
    }
    EXPECT_EQ(header.titleLabel()->text(), kMarkup);
    // The eyebrow upper-cases and nothing more.
    EXPECT_EQ(kit::SectionEyebrow(kMarkup).text(), "<B>X</B>");
}

TEST(PlainTextTest, PaintedTextsKeepTheirMarkup) {
    kit::StatusPill pill(kMarkup, kit::StatusPill::Tone::neutral);
    EXPECT_EQ(pill.text(), kMarkup);
    EXPECT_EQ(pill.accessibleName(), kMarkup);
    // Drawn as plain text, the tags take room: wider than the bare "x".
    kit::StatusPill bare("x", kit::StatusPill::Tone::neutral);
    EXPECT_GT(pill.sizeHint().width(), bare.sizeHint().width() + 20);

    kit::SegmentedControl control({kMarkup, "y"});
    EXPECT_EQ(control.labels().first(), kMarkup);
}

TEST(PlainTextTest, ALabelGivenMarkupLaterStillShowsItVerbatim) {
    kit::TextLabel label("plain", kit::kitFont(kit::Typeface::body, 12), kit::ColorRole::ink);
    label.setText(kMarkup);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    QLabel rich;
    rich.setText(kMarkup);
    rich.setFont(label.font());
    // The rich label renders bold "x"; ours renders the tags, so it is wider.
    EXPECT_GT(label.sizeHint().width(), rich.sizeHint().width() + 10);
}
