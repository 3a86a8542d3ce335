#pragma once

#include <QAbstractButton>

// The small capsule chip of a listing text's store and language links: a symbol and one line of
// semibold caption-2 text. Highlighted ("Separate", "Not linked") it is violet on a faint violet
// capsule; plain ("Linked") it is grey on the glass fill.
class LinkChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit LinkChip(QWidget *parent = nullptr);

    void setChip(const QString &label, const QString &help, bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_highlighted = false;
};
