#pragma once

#include <QColor>
#include <QWidget>

// Plain text wrapped onto at most `maxLines` lines, the last one cut with an ellipsis; lines are
// aligned as asked. Grows in height up to that many lines.
class LineLimitedLabel : public QWidget
{
    Q_OBJECT
public:
    LineLimitedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    void setAlignment(Qt::Alignment alignment);
    void setMaxLines(int maxLines);
    // The lines shown for `width`, the last one cut when the text needs more.
    QStringList linesFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_maxLines;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};
