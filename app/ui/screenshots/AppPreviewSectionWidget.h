#pragma once

#include <QWidget>

class AppPreviewSection;
class FoldableTitle;
class QLabel;
class QVBoxLayout;

// The App Previews section on screen: header with the fold switch, the intro, one card per
// device and the Android row with the Play video field (given by the listing area; none leaves
// the field's place empty).
class AppPreviewSectionWidget : public QWidget
{
    Q_OBJECT
public:
    AppPreviewSectionWidget(AppPreviewSection *model, QWidget *playVideoField, QWidget *parent = nullptr);

private:
    void sync();
    void rebuildCards();

    AppPreviewSection *m_model;
    FoldableTitle *m_title;
    QLabel *m_caption;
    QWidget *m_body;
    QVBoxLayout *m_cards;
    QWidget *m_android;
};
