#pragma once

#include "app/ui/screenshots/ScreenshotsTab.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class IconButton;
class QLabel;
class QMenu;
class SymbolIcon;

// One screen of the strip: its name, a check mark when it has a picture, and its commands. The
// tab keeps one per screen position and hands it the position's new chip on every change.
class ScreenChipWidget : public QWidget
{
    Q_OBJECT
public:
    ScreenChipWidget(const ScreenshotsTab::Chip &chip, ScreenshotsTab *tab, QWidget *parent = nullptr);

    const ScreenshotsTab::Chip &chip() const { return m_chip; }
    void setChip(const ScreenshotsTab::Chip &chip);
    IconButton *moreButton() const { return m_more; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void sync();
    QMenu *menu(bool withMoves);

    ScreenshotsTab::Chip m_chip;
    QPointer<ScreenshotsTab> m_tab;
    QLabel *m_name;
    SymbolIcon *m_check;
    IconButton *m_more;
};

// The "Add Screen" capsule.
class AddScreenButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AddScreenButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
