#pragma once

#include <QLabel>

// One line of plain text cut in the middle with an ellipsis when it does not fit (a file name
// keeps its start and its extension); the whole text is its tooltip. Asks for its full width but
// takes whatever it is given, so it never widens the screen it is on.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refit();

    QString m_full;
};
