#pragma once

#include <QToolButton>

// The language menu's capsule shared by the Listing tab and the release editor: flag and language
// name on a glass capsule, then the up-down chevron; the menu opens on a click.
class LanguageMenuButton : public QToolButton
{
public:
    explicit LanguageMenuButton(QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
