#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The frame of the profile sheets: a header with the title and the caller's buttons, a hairline,
// and a scrolling body whose items stack at the leading edge 16 apart. The header never scrolls.
// The chrome adds no buttons and no dismissal of its own.
class ProfileSheetChrome : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileSheetChrome(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Header buttons, placed left to right at the header's right end.
    void addTrailing(QWidget *widget);
    // Body items, top to bottom.
    void addContent(QWidget *widget, Qt::Alignment alignment = {});
    void addContentLayout(QLayout *layout);
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QHBoxLayout *m_trailing;
    QScrollArea *m_scroll;
    QVBoxLayout *m_content;
};
