#include "app/ui/kit/SheetHost.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/Transition.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char *escapeProperty = "brevanoSheetEscape";
const char *riseProperty = "brevanoSheetRise";
constexpr double sheetRadius = 16;
// A presented sheet rises this far into its place.
constexpr int riseDistance = 36;

using EscapeHandler = std::function<void()>;

QPainterPath sheetShape(QSizeF size)
{
    return ContinuousCorners::roundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), sheetRadius);
}

// The glass outline, drawn over the content so nothing the content paints hides it.
class SheetOutline : public QWidget
{
public:
    explicit SheetOutline(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.14), 1));
        painter.drawPath(sheetShape(size()));
    }
};

// The sheet's own surface: the window background in a rounded rectangle with a glass outline.
// Content that paints the window background too is kept inside the rounded shape by
// `AppBackground::paint` (see `SheetHost::backgroundFrame`).
class SheetFrame : public QWidget
{
public:
    explicit SheetFrame(QWidget *parent)
        : QWidget(parent)
        , m_outline(new SheetOutline(this))
    {
        setObjectName(QStringLiteral("sheetFrame"));
        setAutoFillBackground(false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        AppBackground::paint(painter, rect());
    }
    void resizeEvent(QResizeEvent *) override
    {
        m_outline->setGeometry(rect());
        m_outline->raise();
    }

public:
    void setContent(QWidget *content)
    {
        content->setParent(this);
        layout()->addWidget(content);
        m_outline->raise();
    }

    // What the sheet is shown for: never a widget inside another sheet, but what that sheet is
    // shown for, so a sheet goes with the screen it came from even after the sheet between them
    // has closed.
    QPointer<QWidget> presenter;

    static QWidget *resolved(QWidget *presenter)
    {
        for (QWidget *w = presenter; w; w = w->parentWidget()) {
            if (auto *frame = dynamic_cast<SheetFrame *>(w))
                return resolved(frame->presenter);
            if (w->isWindow())
                break;
        }
        return presenter;
    }

private:
    SheetOutline *m_outline;
};

// Lies between the top sheet and the sheets below it: they stay in view, darkened, and neither
// their controls nor their clicks come through beside the top one.
class StackDim : public QWidget
{
public:
    explicit StackDim(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sheetStackDim"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 140));
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

// Focuses the first text field of `content` (so typing goes into it, even below a header's
// buttons), else its first control that takes focus by tab; else the frame, so the sheet still
// receives its keys.
void focusInto(QWidget *content, QWidget *frame)
{
    if (content->focusPolicy() & Qt::TabFocus) {
        content->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *first = nullptr;
    for (QWidget *child : content->findChildren<QWidget *>()) {
        // A scroll area takes focus only to scroll: the first control is inside it.
        if (qobject_cast<QScrollArea *>(child))
            continue;
        if (!(child->focusPolicy() & Qt::TabFocus) || !child->isEnabled() || !child->isVisibleTo(content))
            continue;
        const bool typed = (qobject_cast<QLineEdit *>(child) && !qobject_cast<QLineEdit *>(child)->isReadOnly())
            || (qobject_cast<QPlainTextEdit *>(child) && !qobject_cast<QPlainTextEdit *>(child)->isReadOnly())
            || (qobject_cast<QTextEdit *>(child) && !qobject_cast<QTextEdit *>(child)->isReadOnly());
        if (typed) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!first)
            first = child;
    }
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    frame->setFocusPolicy(Qt::ClickFocus);
    frame->setFocus(Qt::OtherFocusReason);
}

QPushButton *defaultButton(QWidget *content)
{
    for (QPushButton *button : content->findChildren<QPushButton *>())
        if (button->isDefault() && button->isEnabled() && button->isVisibleTo(content))
            return button;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(EscapeHandler)

SheetHost::SheetHost(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("sheetHost"));
    setFocusPolicy(Qt::NoFocus);
    hide();
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &SheetHost::onFocusChanged);
}

SheetHost::~SheetHost()
{
    // The sheets go with the host; they must not call back into it while it is torn down. Nor
    // must the focus, which moves as the children holding it are deleted after this body.
    disconnect(qApp, &QApplication::focusChanged, this, &SheetHost::onFocusChanged);
    for (const Layer &layer : std::as_const(m_layers))
        if (layer.content)
            disconnect(layer.content, nullptr, this, nullptr);
    m_layers.clear();
}

SheetHost *SheetHost::of(QWidget *widget)
{
    QWidget *window = widget->window();
    if (auto *existing = window->findChild<SheetHost *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SheetHost(window);
}

bool SheetHost::isBeneathSheet(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const auto *host = window->findChild<SheetHost *>(QString(), Qt::FindDirectChildrenOnly);
    if (!host || host->m_layers.isEmpty() || !host->isVisible())
        return false;
    const QWidget *frame = host->m_layers.last().frame;
    return frame != widget && !frame->isAncestorOf(widget);
}

QSize SheetHost::fittedSize(const Size &size, QSize window, int contentHeightForWidth)
{
    const QSize room(std::max(0, window.width() - 2 * windowMargin), std::max(0, window.height() - 2 * windowMargin));
    int width = std::clamp(size.ideal.width(), size.minimum.width(), std::max(size.minimum.width(), size.maximum.width()));
    width = std::min(width, room.width());
    int ideal = size.ideal.height() > 0 ? size.ideal.height() : contentHeightForWidth;
    const int highest = std::max(size.minimum.height(), size.maximum.height());
    int height = std::clamp(ideal, size.minimum.height(), highest);
    // A sheet that falls just short of the window's height would leave thin strips of the window
    // above and below it, the page's title cut through its letters: it takes the whole height, as
    // a taller sheet does. A sheet as tall as its content keeps its height.
    if (size.ideal.height() > 0 && room.height() - height < fillWithin)
        height = std::min(room.height(), highest);
    height = std::min(height, room.height());
    return {width, height};
}

void SheetHost::present(QWidget *content, const Size &size, QWidget *presenter)
{
    auto *frame = new SheetFrame(this);
    frame->presenter = SheetFrame::resolved(presenter);
    // The frame shows in the rounded corners, so nothing in the sheet may claim to cover it all.
    content->setAttribute(Qt::WA_OpaquePaintEvent, false);
    for (AppBackground *background : content->findChildren<AppBackground *>())
        background->setAttribute(Qt::WA_OpaquePaintEvent, false);
    frame->setContent(content);
    m_layers.append({content, frame, size, QApplication::focusWidget()});
    connect(content, &QObject::destroyed, this, [this, frame] {
        for (int i = 0; i < m_layers.size(); ++i)
            if (m_layers[i].frame == frame)
                return remove(i);
    });
    show();
    raise();
    relayout();
    frame->show();
    frame->raise();
    Transition::run(frame, "present", 1, 0, 280, Transition::easeOut(), [this, frame](double rise) {
        frame->setProperty(riseProperty, rise);
        relayout();
    });
    // Focus the first control that takes it; else the frame, so keys reach the sheet.
    focusInto(content, frame);
    update();
    Q_EMIT presented(content);
}

void SheetHost::dismiss(QWidget *content)
{
    for (int i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].content == content)
            return remove(i);
}

void SheetHost::dismissTop()
{
    if (!m_layers.isEmpty())
        remove(int(m_layers.size()) - 1);
}

void SheetHost::dismissPresentedWithin(QWidget *root)
{
    // A presenter that is gone was part of something taken away already. The window's own sheets
    // (shown for the window, which outlives `root`) stay.
    QList<QPointer<QWidget>> owned;
    for (const Layer &layer : std::as_const(m_layers)) {
        QWidget *presenter = presenterOf(layer);
        if (layer.content && (!presenter || presenter == root || root->isAncestorOf(presenter)))
            owned.append(layer.content);
    }
    // The top first, so no sheet below is uncovered and focused on the way.
    for (auto it = owned.crbegin(); it != owned.crend(); ++it)
        if (*it)
            dismiss(*it);
}

void SheetHost::remove(int index)
{
    Layer layer = m_layers.takeAt(index);
    // Its frame goes later, perhaps after this host: the content must not call back into it then.
    if (layer.content)
        disconnect(layer.content, &QObject::destroyed, this, nullptr);
    layer.frame->hide();
    if (layer.content)
        Q_EMIT dismissed(layer.content);
    // Later, also when the content is being destroyed right now (its frame still holds it).
    layer.frame->deleteLater();
    if (m_layers.isEmpty())
        hide();
    else
        relayout();
    update();
    if (layer.focusBefore && layer.focusBefore->window() == window())
        layer.focusBefore->setFocus(Qt::OtherFocusReason);
    else if (!m_layers.isEmpty() && m_layers.last().content)
        m_layers.last().content->setFocus(Qt::OtherFocusReason);
}

QWidget *SheetHost::presenterOf(const Layer &layer)
{
    return static_cast<SheetFrame *>(layer.frame)->presenter;
}

QWidget *SheetHost::presenterOf(QWidget *content) const
{
    for (const Layer &layer : m_layers)
        if (layer.content == content)
            return presenterOf(layer);
    return nullptr;
}

QWidget *SheetHost::topSheet() const
{
    return m_layers.isEmpty() ? nullptr : m_layers.last().content.data();
}

int SheetHost::count() const
{
    return int(m_layers.size());
}

QWidget *SheetHost::backgroundFrame(const QWidget *widget, QPainterPath *shape)
{
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->objectName() != QLatin1String("sheetFrame") || !qobject_cast<SheetHost *>(w->parentWidget()))
            continue;
        auto *frame = const_cast<QWidget *>(w);
        if (shape)
            *shape = sheetShape(frame->size());
        return frame;
    }
    return nullptr;
}

QWidget *SheetHost::frameOf(QWidget *content) const
{
    for (const Layer &layer : m_layers)
        if (layer.content == content)
            return layer.frame;
    return nullptr;
}

void SheetHost::setEscapeHandler(QWidget *content, std::function<void()> handler)
{
    content->setProperty(escapeProperty, QVariant::fromValue(EscapeHandler(std::move(handler))));
}

void SheetHost::keepReachable(QWidget *footer)
{
    if (m_footer)
        m_footer->removeEventFilter(this);
    m_footer = footer;
    if (footer)
        footer->installEventFilter(this);
    if (!m_layers.isEmpty())
        relayout();
}

void SheetHost::relayout()
{
    QWidget *window = parentWidget();
    QRect area = window->rect();
    if (m_footer && m_footer->isVisible() && m_footer->window() == window)
        area.setBottom(std::min(area.bottom(), m_footer->mapTo(window, QPoint(0, 0)).y() - 1));
    setGeometry(area);
    QList<QRect> places; // where each sheet rests, before any rise
    for (const Layer &layer : m_layers) {
        if (!layer.content) {
            places.append(layer.frame->geometry());
            continue;
        }
        const int width = fittedSize(layer.size, size()).width();
        const int natural = layer.content->hasHeightForWidth() ? layer.content->heightForWidth(width)
                                                               : layer.content->sizeHint().height();
        QSize fitted = fittedSize(layer.size, size(), natural);
        if (layer.size.spansBelow && !places.isEmpty())
            fitted = fitted.expandedTo(places.last().size());
        const QRect place(QPoint((this->width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        places.append(place);
        const int rise = int(std::lround(layer.frame->property(riseProperty).toDouble() * riseDistance));
        layer.frame->setGeometry(place.translated(0, rise));
    }
    // A sheet that one above it spans from its top to its bottom would show only as strips of its
    // sides (titles and buttons cut beside the sheet above): it is not drawn while covered so. It
    // stays shown to its widgets, which keep their state and take no show or hide. A smaller sheet
    // above, such as an alert, leaves the one below in view around it.
    for (int i = 0; i < m_layers.size(); ++i) {
        bool covered = false;
        for (int above = i + 1; above < m_layers.size() && !covered; ++above)
            covered = places[above].top() <= places[i].top() && places[above].bottom() >= places[i].bottom();
        setCovered(m_layers[i].frame, covered);
    }
    QWidget *dim = findChild<QWidget *>(QStringLiteral("sheetStackDim"), Qt::FindDirectChildrenOnly);
    if (m_layers.size() < 2) {
        if (dim)
            dim->hide();
        return;
    }
    if (!dim)
        dim = new StackDim(this);
    dim->setGeometry(rect());
    dim->show();
    dim->raise();
    m_layers.last().frame->raise();
}

void SheetHost::setCovered(QWidget *frame, bool covered)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(frame->graphicsEffect());
    const bool ours = effect && effect->objectName() == QLatin1String("sheetCovered");
    if (covered && !effect) {
        effect = new QGraphicsOpacityEffect(frame);
        effect->setObjectName(QStringLiteral("sheetCovered"));
        effect->setOpacity(0); // draws nothing at all
        frame->setGraphicsEffect(effect);
    } else if (!covered && ours) {
        frame->setGraphicsEffect(nullptr);
    }
}

bool SheetHost::isCovered(const QWidget *frame)
{
    const QGraphicsEffect *effect = frame->graphicsEffect();
    return effect && effect->objectName() == QLatin1String("sheetCovered");
}

bool SheetHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        if (!m_layers.isEmpty())
            relayout();
    if (watched == m_footer && !m_layers.isEmpty()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            relayout();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SheetHost::paintEvent(QPaintEvent *)
{
    // One dim over the window; the sheets below the top one lie under a second (relayout).
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
}

void SheetHost::keyPressEvent(QKeyEvent *event)
{
    QWidget *content = topSheet();
    if (!content)
        return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        const QVariant handler = content->property(escapeProperty);
        if (handler.isValid() && handler.value<EscapeHandler>())
            handler.value<EscapeHandler>()();
        else
            dismiss(content);
        return event->accept();
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QPushButton *button = defaultButton(content))
            button->click();
        return event->accept();
    }
    QWidget::keyPressEvent(event);
}

void SheetHost::onFocusChanged(QWidget *, QWidget *now)
{
    // Keep the keyboard inside the top sheet: focus that lands on the window behind (or on a
    // sheet below) is sent back.
    if (m_layers.isEmpty() || !now || now->window() != window())
        return;
    const Layer &top = m_layers.last();
    if (top.frame->isAncestorOf(now) || now == top.frame)
        return;
    if (m_footer && (m_footer == now || m_footer->isAncestorOf(now)))
        return;
    if (top.content)
        focusInto(top.content, top.frame);
}
