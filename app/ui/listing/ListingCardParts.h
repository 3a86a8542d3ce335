#pragma once

#include <QString>
#include <QWidget>

class BrandSecondaryButton;
class QLabel;
class QVBoxLayout;

// The building blocks of the listing forms and their media cards.
namespace ListingCardParts {

// A caption line with the "exclamationmark.triangle.fill" symbol, both in `color`; the label is
// named "warningText".
QWidget *warningLine(const QString &text, const QColor &color, QWidget *parent);
// "Remove" with the trash symbol.
BrandSecondaryButton *removeButton(QWidget *parent);

} // namespace ListingCardParts

// A form's header: a violet symbol and the title, both in the headline style.
class FormHeader : public QWidget
{
    Q_OBJECT
public:
    FormHeader(const QString &title, const QString &icon, QWidget *parent = nullptr);
    void setIcon(const QString &icon);

private:
    class SymbolIcon *m_icon;
};

// A card of a listing form: the header, then the content, 12 apart, 16 in from the glass edge
// (radius 14).
class FormCard : public QWidget
{
    Q_OBJECT
public:
    FormCard(QWidget *header, QWidget *parent = nullptr);
    void addWidget(QWidget *widget);
    QVBoxLayout *contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};
