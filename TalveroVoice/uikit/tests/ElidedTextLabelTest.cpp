// A one-line label that gives up width to its row and ends in an ellipsis.
#include "talvero/uikit/TextLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace kit = talvero::uikit;

TEST(ElidedTextLabelTest, GivesWayToItsRowAndEndsInAnEllipsis) {
    const QString text = "Can you send the launch notes to Maren before Friday? One more pass on pricing.";
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new kit::ElidedTextLabel(text, kit::kitFont(kit::Typeface::body, 11.5), kit::ColorRole::ink);
    auto* time = new QWidget;
    time->setFixedWidth(60);
    layout->addWidget(label, 1);
    layout->addWidget(time);
    // The fixed neighbour takes 60 of the 80 pixels, so this holds only if the label asks for next
    // to no minimum width. A plain one-line label would ask for its whole text.
    EXPECT_LT(row.minimumSizeHint().width(), 80);  // never wider than its neighbours need

    struct Case {
        int width;
        bool cut;
    };
    // At 220 the neighbour and the spacing leave the label less than 160 pixels, too few for the
    // text. The second width leaves 80 beyond the text: 60 for the neighbour and 20 for the
    // spacing.
    for (const Case c : {Case{220, true}, Case{label->fontMetrics().horizontalAdvance(text) + 80, false}}) {
        SCOPED_TRACE(c.width);
        row.resize(c.width, 30);
        row.show();
        QApplication::processEvents();
        EXPECT_LE(label->geometry().right(), time->x());
        // The full text stays readable through text() while only shownText() is cut.
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->shownText().endsWith(QChar(0x2026)), c.cut);
        if (c.cut) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), label->width());
        } else {
            EXPECT_EQ(label->shownText(), text);
        }
    }
}
