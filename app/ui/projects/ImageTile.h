#pragma once

#include <QDateTime>
#include <QImage>
#include <QWidget>
#include <optional>

// A square image in a rounded tile: the picture at a path, loaded off the main thread and cropped
// to fill the square; a grey fill while it loads, an orange warning symbol when it cannot be read,
// and a dashed app placeholder when there is no path. A file rewritten under the same name is read
// again (its modification time is part of what is shown).
class ImageTile : public QWidget
{
    Q_OBJECT
public:
    enum class State { empty, loading, loaded, failed };

    ImageTile(int side, double cornerRadius, QWidget *parent = nullptr);

    void setPath(const std::optional<QString> &path);
    const std::optional<QString> &path() const { return m_path; }
    State state() const { return m_state; }
    // Draws the placeholder symbol of the empty state (by default "app.dashed").
    void setPlaceholder(const QString &symbol, int symbolSize);
    void setOutlined(bool outlined) { m_outlined = outlined; update(); }

    QSize sizeHint() const override { return {m_side, m_side}; }

Q_SIGNALS:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Subclasses draw over the tile (hover controls).
    virtual void paintOverlay(QPainter &) { }

private:
    void load();

    int m_side;
    double m_radius;
    std::optional<QString> m_path;
    QDateTime m_modified;
    quint64 m_generation = 0;
    State m_state = State::empty;
    QImage m_image;
    QString m_placeholder = QStringLiteral("app.dashed");
    int m_placeholderSize = 18;
    bool m_outlined = true;
};
