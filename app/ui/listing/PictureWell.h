#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

// A rounded picture frame for a file of the project folder: the picture scaled to fill it,
// decoded off the main thread and loaded again whenever its key (the card's refresh counter and
// the file's modification time) changes; a grey fill while it loads, an orange triangle when it
// cannot be decoded, and a placeholder (symbol over a size text) without a file. The outline is
// set by the card.
class PictureWell : public QWidget
{
    Q_OBJECT
public:
    enum class Phase { empty, loading, shown, unreadable };

    PictureWell(QSize size, double cornerRadius, QString placeholderSymbol, QString placeholderText,
        QWidget *parent = nullptr);

    // Shows the file (none: the placeholder); a key equal to the last one keeps what is shown.
    void setPicture(const std::optional<QString> &path, const QString &key);
    void setOutline(const QColor &color, double width);
    Phase phase() const { return m_phase; }

    // "<refresh>-<seconds since 1970 of the file's modification, 0 when unreadable>"
    static QString key(int refreshToken, const std::optional<QString> &path);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double m_radius;
    QString m_symbol;
    QString m_text;
    std::optional<QString> m_path;
    QString m_key;
    Phase m_phase = Phase::empty;
    QImage m_image;
    QColor m_outline;
    double m_outlineWidth = 1;
    int m_generation = 0;
};
