/*
 * Checks that the application's style object survives a change of appearance and that its icons
 * match those of a plain Fusion style.
 */
#include "talvero/uikit/ApplicationAppearance.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

namespace kit = talvero::uikit;

TEST(ApplicationAppearanceTest, TheStyleIsSetOnceAndDrawsFusionsMenuBarArrow) {
    kit::applyApplicationAppearance(kit::AppearanceMode::dark, kit::ColorScheme::light);
    QStyle* style = QApplication::style();
    // The second call uses another mode, so the style would be replaced here if each call
    // installed one.
    kit::applyApplicationAppearance(kit::AppearanceMode::light, kit::ColorScheme::light);
    EXPECT_EQ(QApplication::style(), style);

    // The arrow is made when first drawn; it must be Fusion's own, at every size.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    // Fusion made by the test itself is the reference.
    const QIcon expected = fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon arrow = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(arrow.isNull());
    for (const int size : {12, 16, 32}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(arrow.actualSize(QSize(size, size)), expected.actualSize(QSize(size, size)));
        // QIcon has no comparison of its own, so the rendered pixels are compared, in the normal
        // and the disabled state.
        EXPECT_EQ(arrow.pixmap(size).toImage(), expected.pixmap(size).toImage());
        EXPECT_EQ(arrow.pixmap(size, QIcon::Disabled).toImage(), expected.pixmap(size, QIcon::Disabled).toImage());
    }
    // Every other icon is Fusion's as it was.
    EXPECT_EQ(style->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage(),
              fusion->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage());
}
