#pragma once

#include "app/model/TargetPlatform.h"

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

// The Play Store glyph: a filled play triangle in the largest square that fits, inset by 16 %
// of the side from the top, bottom and leading edges, its tip on the inset of the trailing edge.
class PlayStoreIcon : public QWidget
{
    Q_OBJECT
public:
    explicit PlayStoreIcon(const QColor &tint, int size = 14, QWidget *parent = nullptr);

    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }

    // The triangle for a space of `size` (the square centred in it).
    static QPainterPath path(const QSizeF &size);
    static void paint(QPainter &painter, const QRectF &rect, const QColor &tint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
};

// A two-segment capsule switch between "App Store" and "Play Store". `selectionChanged` reports
// a press on the other segment; pressing the selected one changes nothing.
class StorePicker : public QWidget
{
    Q_OBJECT
public:
    explicit StorePicker(PlatformFamily selection = PlatformFamily::apple, QWidget *parent = nullptr);

    PlatformFamily selection() const { return m_selection; }
    // Shows `selection` without emitting.
    void setSelection(PlatformFamily selection);
    QAbstractButton *segment(PlatformFamily family) const;

Q_SIGNALS:
    void selectionChanged(PlatformFamily selection);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    // Where the violet highlight is drawn: on the selected segment, or on its way there.
    QRectF highlightRect() const;

    PlatformFamily m_selection;
    QAbstractButton *m_apple;
    QAbstractButton *m_google;
    QRectF m_highlightFrom;
    double m_highlightProgress = 1;
};
