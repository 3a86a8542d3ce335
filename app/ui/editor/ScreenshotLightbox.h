#pragma once

#include "app/compose/ComposedScreen.h"
#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <memory>

class EditorImages;
class ScreenRenders;
class Project;
class QLabel;
class IconButton;

// The composed screenshots of one device and language, one page per screen, large on black,
// with previous and next, a page counter and a close action. Pages are the screen numbers that
// have a source screenshot (duplicates stay: two files of one number give two pages). Main thread.
class ScreenshotLightbox : public QObject
{
    Q_OBJECT
public:
    ScreenshotLightbox(std::shared_ptr<Project> project, DeviceSlot slot, LocaleCode locale, int startScreen,
        std::function<void()> onClose, QObject *parent = nullptr);

    // The page list, read afresh.
    QList<int> screens() const;
    int index() const { return m_index; }
    // The screen shown (the page at min(index, count − 1)); nothing without pages.
    std::optional<int> currentScreen() const;
    QString counterText() const;
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index < int(screens().size()) - 1; }
    void previous();
    void next();
    void close();
    // Opening: the first page of the start screen, when it has one.
    void appear();

    std::optional<QString> screenshotPath(int screen) const;
    // The page's canvas: aspect fit of the device into 92 % × 82 % of the area (at least 50 × 50).
    QSizeF pageCanvasSize(const QSizeF &area) const;
    ComposedScreen page(int screen, const QSizeF &size, EditorImages &images, bool loadNow = false) const;
    const DeviceSlot &slot() const { return m_slot; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Project> m_project;
    DeviceSlot m_slot;
    LocaleCode m_locale;
    int m_startScreen;
    std::function<void()> m_onClose;
    int m_index = 0;
};

// The lightbox's view: the page drawn off the main thread (a placeholder until ready), the
// counter and close button on top, the paging arrows at the bottom. Escape closes.
class ScreenshotLightboxWidget : public QWidget
{
    Q_OBJECT
public:
    // `images` is the decoded-file cache the pages draw from, `renders` the pool that draws them
    // (the editor's own).
    ScreenshotLightboxWidget(
        ScreenshotLightbox *model, EditorImages &images, ScreenRenders &renders, QWidget *parent = nullptr);
    ScreenshotLightbox *model() const { return m_model; }
    // The page picture for the current size, drawn now (tests, the gallery).
    void renderNow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    QRectF pageRect() const;
    QString pageKey() const;

    ScreenshotLightbox *m_model;
    // Guarded: a cache gone before the view leaves the placeholder.
    QPointer<EditorImages> m_images;
    QPointer<ScreenRenders> m_renders;
    QWidget *m_empty;
    QWidget *m_chrome;
    QLabel *m_counter;
    IconButton *m_previous;
    IconButton *m_next;
    QImage m_picture;
    QString m_pictureKey;
};
