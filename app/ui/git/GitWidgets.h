#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class SegmentedPicker;
class QScrollArea;
#include <QStringList>
class QWidget;

// Small building blocks the GitHub and release-target screens share.
namespace GitWidgets {

// A rounded box of `tint` at `opacity` behind its content, outlined by a 1 pt line when given.
class TintBox : public QWidget
{
public:
    TintBox(QColor tint, double opacity, double radius, QWidget *parent = nullptr,
        std::optional<QColor> outline = std::nullopt);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    double m_opacity;
    double m_radius;
    std::optional<QColor> m_outline;
};

// `content` in a transparent vertical scroll area.
QScrollArea *scrollArea(QWidget *content, QWidget *parent = nullptr);
// `content` at most `maxWidth` wide, centred in whatever width it gets.
QWidget *centred(QWidget *content, int maxWidth);
// A row of mutually exclusive segments; `chosen` hears the user's pick by index.
SegmentedPicker *segments(const QString &name, const QStringList &labels, std::function<void(int)> chosen,
    QWidget *parent = nullptr);
// A sheet header: an icon tile, the title over an optional subtitle, and a close button.
QWidget *sheetHeader(const QString &title, const QString &subtitle, const QString &icon, std::function<void()> close,
    QWidget *parent = nullptr);

} // namespace GitWidgets
