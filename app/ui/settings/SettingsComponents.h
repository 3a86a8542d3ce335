#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class BrandSwitch;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SymbolIcon;

// The state a settings row reports under its title.
struct SectionStatus
{
    QString text;
    bool attention = false; // asks for the user's action: orange, warning glyph
    bool settled = false; // complete: green, seal glyph

    // The glyph and colour of a row's status line (attention wins over settled).
    QString rowSymbol() const;
    QColor rowColor() const;
    // The switch row looks only at `settled`.
    QString toggleSymbol() const;
    QColor toggleColor() const;

    friend bool operator==(const SectionStatus &, const SectionStatus &) = default;
};

enum class RowAccessory { chevron, external, none };
QString symbolName(RowAccessory accessory); // "chevron.right", "arrow.up.right", empty

// The 44-pt icon tile of the settings rows: a white glyph (or any widget) on the violet-to-blue
// gradient in a rounded square with a faint white outline.
class SettingsIconTile : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsIconTile(const QString &symbol, QWidget *parent = nullptr);
    // A tile around a glyph widget of its own (the Play Store glyph).
    explicit SettingsIconTile(QWidget *glyph, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A settings row: icon tile, title, an optional status line (at most `statusLineLimit` lines, cut
// in the middle) and detail line, and the accessory glyph. With an action the whole row is a
// button that highlights under the pointer; without one it is static and never highlights.
class SettingsRow : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsRow(const QString &icon, const QString &title, std::optional<SectionStatus> status,
        std::optional<QString> detail, RowAccessory accessory, int statusLineLimit, bool hasAction,
        QWidget *parent = nullptr);

    void setStatus(const std::optional<SectionStatus> &status);
    std::optional<SectionStatus> status() const { return m_status; }
    QString statusText() const;
    // The status as it stands on screen now, line by line.
    QStringList statusLines() const;
    bool hasAction() const { return m_hasAction; }
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_content;
    SymbolIcon *m_statusIcon;
    QWidget *m_statusText;
    std::optional<SectionStatus> m_status;
    bool m_hasAction;
    bool m_hovering = false;
};

// A settings row with a switch at its end; the status line is always there.
class SettingsToggleRow : public QWidget
{
    Q_OBJECT
public:
    SettingsToggleRow(const QString &icon, const QString &title, SectionStatus status, std::optional<QString> detail,
        QWidget *parent = nullptr);

    void setStatus(const SectionStatus &status);
    // Shows `attention` as a plain row does (orange, warning glyph), for a switch row whose state
    // can go wrong; the switch row's own look leaves it out.
    void setAttentionShown(bool shown);
    void setOn(bool on); // without emitting `toggled`
    bool isOn() const;
    BrandSwitch *toggle() const { return m_switch; }
    QString statusText() const;

    // A line under the detail with a folder's path (cut in the middle when long) and a button
    // that changes it; made on first use, hidden while the path is none.
    QPushButton *pathButton(const QString &buttonText);
    void setPath(const std::optional<QString> &path);
    QString pathText() const;

    // A button at the end of the status line (Retry beside a failure), one for each text, in the
    // order first asked for; made on first use, shown and hidden by the owner.
    QPushButton *statusButton(const QString &buttonText);

Q_SIGNALS:
    void toggled(bool on);

private:
    SymbolIcon *m_statusIcon;
    QLabel *m_statusText;
    QHBoxLayout *m_statusRow;
    QList<QPushButton *> m_statusButtons;
    SectionStatus m_status;
    bool m_attentionShown = false;
    BrandSwitch *m_switch;
    QVBoxLayout *m_column;
    QWidget *m_pathLine = nullptr;
    QWidget *m_pathText = nullptr;
    QPushButton *m_pathButton = nullptr;
};

// The scrolling frame of every settings page: a column 16 apart, padded 16, at most 720 wide and
// centred, with no background of its own.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 720;
    explicit SettingsPage(QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    QWidget *columnWidget() const { return m_columnWidget; }
    void addWidget(QWidget *widget);

private:
    QScrollArea *m_scroll;
    QWidget *m_columnWidget;
    QVBoxLayout *m_column;
};

// A titled group of rows on one glass card (the settings home's "Setup" and "About").
class SettingsGroup : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsGroup(const QString &title, QWidget *parent = nullptr);
    // Adds a row, with a hairline divider above every row but the first.
    void addRow(QWidget *row);
    // Adds a widget without a divider (a progress bar under a row).
    void addPlain(QWidget *widget);

private:
    QVBoxLayout *m_rows;
    int m_count = 0;
};

