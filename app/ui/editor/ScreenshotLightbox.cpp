/*
 * Pages through the composed screenshots of one device and language. The model holds a zero-based
 * page index and derives the page list from the source files at each call, so the list follows the
 * folder and currentScreen clamps the index to it. Paging emits changed, on which the widget
 * refreshes its controls and repaints. Painting composes the page, asks the shared render pool for
 * a picture under a key, and repaints when the pool or the image cache reports an arrival. The
 * view owns the model, and closing leaves through the callback the model was given.
 */
#include "app/ui/editor/ScreenshotLightbox.h"

#include "app/core/ProfileStore.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/ScreenPreview.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A paging arrow: the symbol on a faint white disc with a thin ring, 50 × 50.
class PageButton : public IconButton
{
public:
    // 50 is the button's side, which the disc fills, and 20 the size handed on for the symbol.
    PageButton(const QString &symbol, const QString &label, QWidget *parent)
        : IconButton(symbol, label, 50, 20, parent)
    {
        setColor(Qt::white);
    }

protected:
    // Paints in two passes: the disc and ring first, then the base class draws the arrow on top.
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in its own block so that it is finished before
            // IconButton::paintEvent opens another; Qt allows one active painter on a widget at a
            // time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setOpacity(isEnabled() ? 1.0 : 0.3);
            p.setBrush(BrandPalette::withOpacity(Qt::white, 0.12));
            p.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.22), 1));
            // Half a pixel inward on each side keeps the one pixel wide ring wholly inside the
            // widget, where it would otherwise be cut at the edges.
            p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (isEnabled())
            IconButton::paintEvent(event);
        else {
            // Dimmed rather than greyed: the arrow stays white at 0.3.
            QPainter p(this);
            p.setOpacity(0.3);
            p.end();
            IconButton::paintEvent(event);
        }
    }
};

} // namespace

ScreenshotLightbox::ScreenshotLightbox(std::shared_ptr<Project> project, DeviceSlot slot, LocaleCode locale,
    int startScreen, std::function<void()> onClose, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_slot(std::move(slot))
    , m_locale(std::move(locale))
    , m_startScreen(startScreen)
    , m_onClose(std::move(onClose))
{ }

// The order is that of the file list, and a file whose name yields no screen number gives no page.
// Files numbered 1, 3 and 3 give the pages 1, 3, 3, so an index is a position in this list and not
// a screen number.
QList<int> ScreenshotLightbox::screens() const
{
    QList<int> list;
    const QStringList files
        = MediaFiles::sourceScreenshotFiles(ProfileStore::projectFolder(*m_project), m_slot.orientedSize.id, m_locale);
    for (const QString &file : files)
        if (const auto number = MediaFiles::screenNumber(QFileInfo(file).fileName()))
            list.append(*number);
    return list;
}

std::optional<int> ScreenshotLightbox::currentScreen() const
{
    const QList<int> list = screens();
    if (list.isEmpty())
        return std::nullopt;
    // The list may have shrunk since the index was set: with index 4 and three files left, min(4,
    // 2) shows the last page instead of reading past the end.
    return list.at(std::min(m_index, int(list.size()) - 1));
}

QString ScreenshotLightbox::counterText() const
{
    return tr("%1 / %2").arg(m_index + 1).arg(screens().size());
}

void ScreenshotLightbox::previous()
{
    if (m_index == 0)
        return;
    m_index = std::max(m_index - 1, 0);
    Q_EMIT changed();
}

// The count is read once, so the check and the new index agree on it. With no pages the limit is
// -1 and index 0 already stops here.
void ScreenshotLightbox::next()
{
    const int count = int(screens().size());
    if (m_index >= count - 1)
        return;
    m_index = std::min(m_index + 1, count - 1);
    Q_EMIT changed();
}

// The model does not hide or delete anything itself; whoever opened the lightbox does that in the
// callback. An empty callback makes this a no-op.
void ScreenshotLightbox::close()
{
    if (m_onClose)
        m_onClose();
}

void ScreenshotLightbox::appear()
{
    const QList<int> list = screens();
    // indexOf gives the first match, so with pages 1, 3, 3 and start screen 3 the index becomes 1.
    // A start screen without a page gives -1, which leaves the index at 0 and emits nothing.
    const qsizetype at = list.indexOf(m_startScreen);
    if (at >= 0) {
        m_index = int(at);
        Q_EMIT changed();
    }
}

std::optional<QString> ScreenshotLightbox::screenshotPath(int screen) const
{
    const auto folder = MediaFiles::sourceFolder(ProfileStore::projectFolder(*m_project), m_slot.orientedSize.id, m_locale);
    return folder ? MediaFiles::keptScreenshotFile(*folder, screen) : std::nullopt;
}

// Compares the shape of the box with that of the device to find which side limits the fit. In a
// 1000 × 800 area the box is 920 × 656, about 1.4. A device of aspect 0.5 is narrower, so the
// height limits it and the page is 328 × 656; one of aspect 2 is limited by the width and gets 920
// × 460.
QSizeF ScreenshotLightbox::pageCanvasSize(const QSizeF &area) const
{
    const double boxW = std::max(0.92 * area.width(), 50.0);
    const double boxH = std::max(0.82 * area.height(), 50.0);
    // A size without a height would divide by zero, so it counts as square.
    const double aspect = m_slot.orientedSize.height > 0
        ? double(m_slot.orientedSize.width) / double(m_slot.orientedSize.height)
        : 1.0;
    if (boxW / boxH > aspect)
        return {boxH * aspect, boxH};
    return {boxW, boxW / aspect};
}

ComposedScreen ScreenshotLightbox::page(int screen, const QSizeF &size, EditorImages &images, bool loadNow) const
{
    return ScreenPreview::compose(*m_project, m_slot, screen, m_locale, size, std::nullopt, images, loadNow);
}

// MARK: Widget

ScreenshotLightboxWidget::ScreenshotLightboxWidget(
    ScreenshotLightbox *model, EditorImages &images, ScreenRenders &renders, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_images(&images)
    , m_renders(&renders)
{
    // The view takes ownership, so the raw m_model pointer and the lambdas that capture the model
    // stay valid as long as the widget does.
    model->setParent(this);
    setObjectName(QStringLiteral("screenshotLightbox"));
    setAutoFillBackground(false);
    // Without a focus policy the widget would not get the arrow keys that keyPressEvent turns into
    // paging.
    setFocusPolicy(Qt::StrongFocus);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    // Empty state.
    m_empty = new QWidget(this);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(14);
    empty->addStretch(1);
    auto *photo = new SymbolIcon(QStringLiteral("photo.on.rectangle.angled"), BrandPalette::withOpacity(Qt::white, 0.6), 34, m_empty);
    empty->addWidget(photo, 0, Qt::AlignHCenter);
    empty->addWidget(KitLabels::make(tr("No screenshots uploaded for this device yet."), TextStyle::body,
                         BrandPalette::withOpacity(Qt::white, 0.85), std::nullopt, m_empty),
        0, Qt::AlignHCenter);
    auto *closeEmpty = new BrandButton(tr("Close"), BrandButtonStyle {false, false}, m_empty);
    closeEmpty->setObjectName(QStringLiteral("lightboxCloseEmpty"));
    connect(closeEmpty, &QAbstractButton::clicked, model, &ScreenshotLightbox::close);
    empty->addWidget(closeEmpty, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    // The empty state and the chrome share this layout; sync shows exactly one of them, and that
    // one fills the widget.
    stack->addWidget(m_empty);

    // Chrome over the page.
    m_chrome = new QWidget(this);
    auto *column = new QVBoxLayout(m_chrome);
    auto *top = new QHBoxLayout();
    m_counter = KitLabels::make(QString(), TextStyle::subheadline, Qt::white, QFont::DemiBold, m_chrome);
    m_counter->setObjectName(QStringLiteral("lightboxCounter"));
    m_counter->setContentsMargins(12, 6, 12, 6);
    m_counter->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.4); border-radius: 13px;"));
    top->addWidget(m_counter);
    top->addStretch(1);
    auto *close = new IconButton(QStringLiteral("xmark.circle.fill"), tr("Close"), 30, 24, m_chrome);
    close->setObjectName(QStringLiteral("lightboxClose"));
    close->setColor(Qt::white);
    connect(close, &QAbstractButton::clicked, model, &ScreenshotLightbox::close);
    top->addWidget(close);
    column->addLayout(top);
    column->addStretch(1);
    auto *paging = new QHBoxLayout();
    paging->setContentsMargins(24, 0, 24, 28);
    m_previous = new PageButton(QStringLiteral("chevron.left"), tr("Previous"), m_chrome);
    m_previous->setObjectName(QStringLiteral("lightboxPrevious"));
    m_next = new PageButton(QStringLiteral("chevron.right"), tr("Next"), m_chrome);
    m_next->setObjectName(QStringLiteral("lightboxNext"));
    connect(m_previous, &QAbstractButton::clicked, model, &ScreenshotLightbox::previous);
    connect(m_next, &QAbstractButton::clicked, model, &ScreenshotLightbox::next);
    paging->addWidget(m_previous);
    paging->addStretch(1);
    paging->addWidget(m_next);
    column->addLayout(paging);
    stack->addWidget(m_chrome);

    connect(model, &ScreenshotLightbox::changed, this, &ScreenshotLightboxWidget::sync);
    // The pool also draws for others, so a finished picture causes a repaint here only when its
    // key is that of the page now shown.
    connect(m_renders, &ScreenRenders::ready, this, [this](const QString &key) {
        if (key == pageKey())
            update();
    });
    // The cache does not say which file arrived, so each arrival repaints; paintEvent then
    // composes the page again and may find its screenshot decoded.
    connect(m_images, &EditorImages::loaded, this, [this] { update(); });
    SheetHost::setEscapeHandler(this, [model] { model->close(); });
    // Runs after the connections, so a found start screen already syncs through changed. The call
    // to sync below covers the case where appear emits nothing.
    model->appear();
    sync();
}

void ScreenshotLightboxWidget::sync()
{
    const bool empty = m_model->screens().isEmpty();
    m_empty->setVisible(empty);
    m_chrome->setVisible(!empty);
    m_counter->setText(m_model->counterText());
    m_previous->setEnabled(m_model->canGoBack());
    m_next->setEnabled(m_model->canGoForward());
    update();
}

QRectF ScreenshotLightboxWidget::pageRect() const
{
    const QSizeF page = m_model->pageCanvasSize(QSizeF(width(), height()));
    return QRectF(QPointF((width() - page.width()) / 2, (height() - page.height()) / 2), page);
}

// Names a picture by what it depends on here: device, screen, model and page size. A resize or a
// page turn therefore gives a new key, while two pages with the same screen number share one. The
// model's address keeps two open lightboxes apart in the shared pool.
QString ScreenshotLightboxWidget::pageKey() const
{
    const auto screen = m_model->currentScreen();
    const QRectF rect = pageRect();
    return QStringLiteral("lightbox|%1|%2|%3|%4x%5")
        .arg(m_model->slot().id())
        .arg(screen.value_or(0))
        .arg(quintptr(m_model))
        .arg(rect.width())
        .arg(rect.height());
}

// Passes loadNow as true and draws directly instead of going through the pool. The result is kept
// with its key, and paintEvent prefers it for as long as that key matches.
void ScreenshotLightboxWidget::renderNow()
{
    const auto screen = m_model->currentScreen();
    if (!screen || !m_images)
        return;
    const QRectF rect = pageRect();
    const double dpr = devicePixelRatioF();
    // The page is laid out in logical units but drawn in device pixels to stay sharp: a width of
    // 300.4 at a ratio of 2 becomes 601 pixels.
    m_picture = ScreenRenders::draw(m_model->page(*screen, rect.size(), *m_images, true),
        QSize(int(std::lround(rect.width() * dpr)), int(std::lround(rect.height() * dpr))));
    m_pictureKey = pageKey();
    update();
}

void ScreenshotLightboxWidget::resizeEvent(QResizeEvent *)
{
    // The page size is part of the key, so repainting is enough to have a picture of the new size
    // requested.
    update();
}

void ScreenshotLightboxWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const auto screen = m_model->currentScreen();
    if (!screen)
        return;
    const QRectF rect = pageRect();
    const QString key = pageKey();
    QImage picture;
    // A picture from renderNow wins over the pool, so a paint right after it shows the page
    // without a placeholder.
    if (m_pictureKey == key)
        picture = m_picture;
    else if (m_images && m_renders) {
        const double dpr = devicePixelRatioF();
        const ComposedScreen page = m_model->page(*screen, rect.size(), *m_images);
        // Images still loading: wait for them rather than caching a picture without them.
        const bool ready = !page.screenshotPath || page.preloadedScreenshot;
        if (ready)
            if (auto drawn = m_renders->picture(key, page,
                    QSize(int(std::lround(rect.width() * dpr)), int(std::lround(rect.height() * dpr)))))
                picture = *drawn;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip rounds the corners of the placeholder and the picture alike.
    QPainterPath clip;
    clip.addRoundedRect(rect, 18, 18);
    painter.setClipPath(clip);
    if (picture.isNull()) {
        // Placeholder while the page is drawn off the main thread.
        painter.fillRect(rect, BrandPalette::withOpacity(Qt::white, 0.06));
        return;
    }
    painter.drawImage(rect, picture);
}

// The model checks both ends of the list itself, so an arrow key on the first or last page does
// nothing. Other keys go to the base class, which lets them travel on to the parent.
void ScreenshotLightboxWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_model->close();
        return;
    }
    if (event->key() == Qt::Key_Left)
        m_model->previous();
    else if (event->key() == Qt::Key_Right)
        m_model->next();
    else
        QWidget::keyPressEvent(event);
}
