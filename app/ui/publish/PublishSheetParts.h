#pragma once

#include "app/model/CredentialSet.h"
#include "app/ui/kit/TextStyle.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class PublishSheet;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class BrandSecondaryButton;
class SymbolIcon;

// The pieces the publish sheet's pages are made of. Each is built once with its page and shows
// a new value in place.
namespace PublishSheetParts {

QLabel *caption(const QString &text, const QColor &color, QWidget *parent);
QLabel *heading(const QString &text, QWidget *parent);
// `child` moved into a box with a leading inset.
QWidget *indented(QWidget *child, QWidget *parent, int indent = 28);
// A vertical box without margins with the given spacing.
QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layout);
// Sets `scroll` up as a transparent, frameless page and returns the page it scrolls (not yet
// set: the caller fills it and then sets it), whose column has margins of 20.
QWidget *scrollingPage(QScrollArea *scroll, int spacing, QVBoxLayout **column);

} // namespace PublishSheetParts

// A caption with a leading symbol, both in changeable tints.
class SymbolCaption : public QWidget
{
public:
    SymbolCaption(const QString &symbol, const QColor &tint, const QString &text, const QColor &color, QWidget *parent,
        TextStyle style = TextStyle::caption);

    void show(const QString &symbol, const QColor &tint, const QString &text, const QColor &color);
    void setText(const QString &text);
    QString text() const;

private:
    SymbolIcon *m_icon;
    QLabel *m_label;
};

// A check box with a leading symbol; reports only the user's changes.
class ToggleRow : public QWidget
{
public:
    ToggleRow(const QString &symbol, const QString &text, std::function<void(bool)> changed, QWidget *parent);

    void setOn(bool on);
    void setText(const QString &text);

private:
    QCheckBox *m_box;
    QLabel *m_label;
};

// A plain button row: a radio mark, an optional symbol and the label (and a help line).
class RadioRow : public QAbstractButton
{
public:
    RadioRow(const QString &symbol, const QString &label, const QString &help, QWidget *parent);

    void setChosen(bool chosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    SymbolIcon *m_mark;
};

// A box of caption text on a rounded, lightly tinted rectangle.
class NoticeBox : public QWidget
{
public:
    NoticeBox(const QColor &fill, const std::optional<QColor> &outline, int padding, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
    std::optional<QColor> m_outline;
};

// A store's credential: its status, and a picker when there are several to link or a "Set up
// now" button when none is ready.
class CredentialRow : public QWidget
{
public:
    CredentialRow(PublishSheet *model, CredentialType store, QWidget *parent);

    void sync();

    static constexpr int maxPickerWidth = 280;

private:
    // The picker's width, the same in every row of the sheet.
    int pickerWidth() const;

    PublishSheet *m_model;
    CredentialType m_store;
    SymbolCaption *m_status;
    QComboBox *m_picker;
    BrandSecondaryButton *m_setUp;
    QList<std::pair<QString, QString>> m_pickerItems;
};
