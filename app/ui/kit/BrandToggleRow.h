#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

// A switch drawn in the brand violet: a capsule track with a round knob.
class BrandSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BrandSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A labelled switch row: the title (and an optional wrapping detail) at the leading side, the
// switch at the trailing side; at least 48 high. The title is the switch's accessible name.
class BrandToggleRow : public QWidget
{
    Q_OBJECT
public:
    BrandToggleRow(const QString &title, const QString &detail = {}, QWidget *parent = nullptr);

    bool isOn() const;
    // Shows `on` without emitting `toggled`.
    void setOn(bool on);
    void setDetail(const QString &detail);
    BrandSwitch *toggle() const { return m_switch; }

Q_SIGNALS:
    // The user flipped the switch.
    void toggled(bool on);

private:
    QLabel *m_title;
    QLabel *m_detail;
    BrandSwitch *m_switch;
};
