#pragma once

#include <QWidget>

class CardHeader;
class GlassCard;
class QLabel;
class QVBoxLayout;

// A titled form section: a card header, a glass box (radius 16, padding 16) holding the controls
// 12 apart, and an optional wrapping footnote under the box.
class FormSection : public QWidget
{
    Q_OBJECT
public:
    FormSection(const QString &title, const QString &icon = {}, const QString &footnote = {}, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const;
    void addWidget(QWidget *widget);
    QLabel *footnoteLabel() const { return m_footnote; }

private:
    CardHeader *m_header;
    GlassCard *m_box;
    QLabel *m_footnote = nullptr;
};
