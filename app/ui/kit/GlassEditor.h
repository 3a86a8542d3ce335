#pragma once

#include <QWidget>
#include <optional>

class QPainter;

// The glass look of a multi-line editor: the editor's own background hidden, 10 pt of padding on
// every side, an optional least height (padding included) and a translucent lavender well with a
// faint white edge fading from top to bottom. The editor keeps its own font and height; the look
// centres it in the well.
class GlassEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int padding = 10;

    GlassEditor(QWidget *editor, std::optional<double> minHeight = std::nullopt, double cornerRadius = 12,
        QWidget *parent = nullptr);

    QWidget *editor() const { return m_editor; }
    std::optional<double> minHeight() const { return m_minHeight; }
    double cornerRadius() const { return m_radius; }

    // Draws the well and its edge into `rect` (shared with the screens that paint it themselves).
    static void paintWell(QPainter &painter, const QRectF &rect, double cornerRadius);
    // Hides the scroll background of a text editor so the well shows through it.
    static void clearBackground(QWidget *editor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_editor;
    std::optional<double> m_minHeight;
    double m_radius;
};
