#pragma once
// A page's title block: an optional eyebrow, the title ("Bricolage Grotesque"
// 30 semibold), an optional subtitle ("Archivo" 13.5, `inkSoft`), and a
// trailing view held at the right edge at least 24 points from the column.
// Texts are plain. Main thread only.

#include <QString>
#include <QWidget>

#include <optional>

namespace talvero::uikit {

class TextLabel;

class PageHeader : public QWidget {
    Q_OBJECT
public:
    PageHeader(std::optional<QString> eyebrow, const QString& title, std::optional<QString> subtitle,
               QWidget* trailing = nullptr, QWidget* parent = nullptr);

    TextLabel* titleLabel() const { return title_; }

private:
    TextLabel* title_;
};

}  // namespace talvero::uikit
