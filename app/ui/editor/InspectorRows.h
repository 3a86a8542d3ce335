#pragma once

#include "app/model/TemplateOverrides.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/TextStyle.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class PassthroughSlider;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QVBoxLayout;
class ScreenPreview;

// The titled wrapper of every labelled inspector control: the caption (bold caption type,
// secondary colour, shown verbatim) above the control, 4 apart.
class FieldLabel : public QWidget
{
    Q_OBJECT
public:
    FieldLabel(const QString &label, QWidget *content, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QString label() const;

private:
    QLabel *m_label;
};

// Builds the rows of an inspector panel over the editor model: every control reads its value
// from the model in `sync()` (with its signals blocked, so showing a clamped or unset value never
// writes it back) and writes through the model's style path; a slider drag is one undo step.
class InspectorRows
{
public:
    InspectorRows(ScreenPreview *model, QVBoxLayout *layout, QWidget *host, QList<std::function<void()>> *syncs);

    using StyleRead = std::function<double(const TemplateOverrides &)>;
    using StyleWrite = std::function<void(TemplateOverrides &, double)>;

    ScreenPreview *model() const { return m_model; }
    QWidget *host() const { return m_host; }
    QVBoxLayout *layout() const { return m_layout; }

    // Adds a widget (optionally shown only while `visible` holds).
    QWidget *add(QWidget *widget, std::function<bool()> visible = {}, Qt::Alignment alignment = {});
    void sync(std::function<void()> update);

    // Text that follows the model.
    QLabel *text(std::function<QString()> text, TextStyle style, const QColor &color, bool bold = false,
        bool wrapping = true, std::function<bool()> visible = {});
    QLabel *note(const QString &text, const QColor &color, std::function<bool()> visible = {});

    // A slider over a style field: its caption in a FieldLabel above, optional symbols beside it and
    // a reset button present while the field is set and differs from `neutral`.
    struct Slider
    {
        QString name;
        std::function<QString(double value)> caption;
        double lower = 0, upper = 1, step = 0.05;
        StyleRead read;
        StyleWrite write;
        QString leadingSymbol;
        QString trailingSymbol;
        std::optional<double> neutral; // a reset button storing this value
        QString resetHelp;
        std::function<std::optional<double>(const TemplateOverrides &)> stored; // for the reset test
        std::function<bool()> visible;
    };
    QWidget *slider(const Slider &slider);
    // A bare slider (for composite rows): writes through `write` on the current style.
    PassthroughSlider *bareSlider(double lower, double upper, double step, StyleRead read, StyleWrite write,
        const QString &undoText);

    // Segmented choice over a style field (index of the case; -1 for none).
    QWidget *segments(const QString &name, const QString &caption, const QStringList &labels,
        std::function<int(const TemplateOverrides &)> read, std::function<void(TemplateOverrides &, int)> write,
        std::function<bool()> visible = {});
    // A pop-up menu of texts over a style field (or any setter).
    QWidget *menu(const QString &name, const QString &caption, const QStringList &labels, std::function<int()> read,
        std::function<void(int)> write, std::function<bool()> visible = {});
    // A switch with a title over a style flag.
    QWidget *toggle(const QString &name, const QString &title, const QString &help,
        std::function<bool(const TemplateOverrides &)> read, std::function<void(TemplateOverrides &, bool)> write,
        std::function<bool()> visible = {});
    // A colour well over a colour field, with "Reset" while the field is stored.
    QWidget *colour(const QString &name, const QString &title,
        std::function<std::optional<QString> &(TemplateOverrides &)> field,
        std::function<QColor(const TemplateOverrides &)> shown, std::function<bool()> visible = {});
    // A text field over a project text (or any setter).
    QWidget *textField(const QString &name, const QString &placeholder, std::function<QString()> read,
        std::function<void(const QString &)> write, std::function<bool()> visible = {}, int maxWidth = 0,
        bool place = true);
    // A signed offset row: symbol, slider (±max(zoom, 1)), "+12%" read-out, reset button.
    QWidget *offsetRow(const QString &name, const QString &symbol, const QString &axis, StyleRead read,
        StyleWrite write);

    // Caption helpers.
    static QString percentCaption(const QString &label, double value); // "Glow — 25%", cut
    static QString degreesCaption(const QString &label, double value);

private:
    ScreenPreview *m_model;
    QVBoxLayout *m_layout;
    QWidget *m_host;
    QList<std::function<void()>> *m_syncs;
};
