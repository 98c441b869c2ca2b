#pragma once
// The frame every tool page starts with: the page's own margin-less column
// holding a FeatureScaffold of the given width. Main thread only.

#include "talvero/uikit/FeatureScaffold.h"

#include <QVBoxLayout>

namespace talvero::ui {

inline uikit::FeatureScaffold* addPageScaffold(QWidget* page, double maxWidth) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new uikit::FeatureScaffold(maxWidth, page);
    outer->addWidget(scaffold);
    return scaffold;
}

}  // namespace talvero::ui
