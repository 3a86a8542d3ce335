#pragma once

#include "app/ui/kit/SymbolLabel.h"

#include "app/ui/kit/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QUrl>
#include <optional>
#include <QLineEdit>
#include <QString>
#include <QWidget>

class FoldableTitle;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SymbolIcon;
class IconButton;

// Small pieces the language, screenshots and media screens share.
namespace MediaParts {

// A 1-pt hairline across its container (down it, when vertical).
QWidget *divider(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);
// The inspector's separator: a hairline drawn in the middle of a frame line's own room.
QFrame *frameRule(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
// A vertical box of the given width (a leading inset of a divider, a gap).
QWidget *spacer(int width, int height, QWidget *parent = nullptr);
// Removes and deletes every item of a layout (rows rebuilt on a change).
void clear(QLayout *layout);
// A 24 × 24 rounded square holding a symbol (none: an empty well for the caller to fill).
QWidget *symbolWell(const QString &symbol, QWidget *parent = nullptr);
// A frameless scroll area that shows what lies behind it (its viewport paints nothing) and sizes
// its content to its width.
QScrollArea *clearScrollArea(QWidget *parent = nullptr);

// A foldable section of the tab: a header row (symbol and title in a fold switch, the caption
// on the right) added to `outer`, then the body the fold hides, holding `intro`.
struct FoldableSection
{
    FoldableTitle *title;
    QLabel *caption;
    QFrame *body; // a frame, so it can hold its buttons' glows (CapsuleLayout::holdGlows)
    QVBoxLayout *bodyLayout;
};
FoldableSection foldableSection(QWidget *owner, QVBoxLayout *outer, const QString &symbol, const QString &title,
    const QString &intro);

} // namespace MediaParts

// The search field of the language screens: a magnifying glass, the text and, while there is
// text, a clear button, on a lavender rounded rectangle.
class LanguageSearchField : public QWidget
{
    Q_OBJECT
public:
    LanguageSearchField(const QString &placeholder, double cornerRadius, QMargins insets, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    IconButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    QLineEdit *m_edit;
    IconButton *m_clear;
};

// A widget that takes dropped file URLs: `dropTargeted` follows a drag that carries URLs, and
// `dropped` gets them. Cards and rows that are drop wells derive from it.
class DropWell : public QWidget
{
    Q_OBJECT
public:
    explicit DropWell(QWidget *parent = nullptr);
    bool isDropTargeted() const { return m_targeted; }

Q_SIGNALS:
    void dropTargetedChanged(bool targeted);
    void dropped(const QList<QUrl> &urls);

protected:
    // Draws the card look of the media sections: a glass panel, outlined in violet while a drag
    // hovers. Wells with a look of their own override paintEvent.
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setTargeted(bool targeted);
    bool m_targeted = false;
};
