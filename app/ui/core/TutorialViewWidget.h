#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class TutorialView;
class SymbolTile;
class PageDots;

// The first-run tutorial: Skip at the top right, the page (symbol, title, body), page dots and
// Back / Next at the bottom. Built once; `sync` follows the model's page.
class TutorialViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TutorialViewWidget(TutorialView *model, QWidget *parent = nullptr);

    TutorialView *model() const { return m_model; }
    QSize sizeHint() const override { return {620, 560}; }
    QSize minimumSizeHint() const override { return {600, 480}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    TutorialView *m_model;
    QPushButton *m_skip;
    QWidget *m_page;
    SymbolTile *m_symbol;
    QLabel *m_title;
    QLabel *m_body;
    int m_shownIndex = -1;
    PageDots *m_dots;
    QPushButton *m_back;
    QPushButton *m_next;
};
