// The screen gallery program: `brevano_gallery <output folder> [name filter] [WIDTHxHEIGHT]` writes
// one PNG per registered screen and state, at each screen's own size or at the size given (to see
// how a screen holds up in a small window). It fails when a screen cannot be built or grabbed,
// when two kit buttons on it stand side by side closer than the kit's gap, capsule to capsule, when
// a kit button is laid out lower than its height, or when two in one row differ in height.

#include "tests/gallery/Gallery.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/KitButton.h"
#include "tests/support/TempProfile.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

namespace gallery {

namespace {

std::vector<Screen> &registry()
{
    static std::vector<Screen> list;
    return list;
}

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Nested layouts settle one level per round, and a busy machine can spend the whole time in
    // the first one: a few rounds always run, whatever the clock says.
    int rounds = 0;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds || ++rounds < 8);
}

// Long enough for any load over the loopback peers on a loaded machine; a screen still not ready
// then fails instead of showing whatever state it reached.
constexpr int readyLimitMilliseconds = 120000;

bool waitUntilReady(const Screen &screen, QWidget *shown)
{
    if (!screen.ready)
        return true;
    QElapsedTimer timer;
    timer.start();
    QTimer tick; // wakes the wait now and then, so the limit is seen without an event
    tick.start(50);
    while (!screen.ready(shown)) {
        if (timer.elapsed() > readyLimitMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    settleWork();
    return true;
}

// A name for a button in a report: its text, else its object name.
QString named(const KitButton *button)
{
    const QString text = button->text().simplified();
    return QStringLiteral("\"%1\"").arg(text.isEmpty() ? button->objectName() : text);
}

// Whether something stands in front of the button at its capsule's centre: a sheet or a layer over
// the page it is on. Content scrolled out of view is still laid out, and counts.
bool covered(const KitButton *button, QPoint centre)
{
    const QWidget *widget = button;
    for (const QWidget *parent = widget->parentWidget(); parent && !widget->isWindow();
        widget = parent, parent = parent->parentWidget()) {
        centre = widget->mapToParent(centre);
        bool above = false;
        for (const QObject *child : parent->children()) {
            if (child == widget) {
                above = true;
                continue;
            }
            const auto *sibling = qobject_cast<const QWidget *>(child);
            if (above && sibling && !sibling->isWindow() && sibling->isVisible()
                && !sibling->testAttribute(Qt::WA_TransparentForMouseEvents) && !qobject_cast<const KitButton *>(sibling)
                && sibling->geometry().contains(centre))
                return true;
        }
    }
    return false;
}

struct Shown
{
    const KitButton *button;
    const QWidget *window;
    QRect capsule; // in the window's coordinates
    const QWidget *scroller; // the scroll area the button scrolls in, if any
    bool inView; // its capsule's centre is in view, not scrolled out
};

// Every kit button shown on the screen and its windows, not covered by a sheet or a layer.
QList<Shown> shownButtons(QWidget *root)
{
    QList<Shown> shown;
    QList<KitButton *> buttons = root->findChildren<KitButton *>();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != root && top->isVisible())
            buttons += top->findChildren<KitButton *>();
    for (const KitButton *button : std::as_const(buttons)) {
        if (!button->isVisible())
            continue;
        const QWidget *window = button->window();
        const QRect capsule
            = QRect(button->mapTo(window, QPoint(0, 0)), button->size()).marginsRemoved(button->glowRoom());
        const QPoint centre = capsule.center() - button->mapTo(window, QPoint(0, 0));
        if (covered(button, centre))
            continue;
        const QWidget *scroller = button->parentWidget();
        while (scroller && !qobject_cast<const QAbstractScrollArea *>(scroller))
            scroller = scroller->parentWidget();
        shown.append({button, window, capsule, scroller, button->visibleRegion().contains(centre)});
    }
    return shown;
}

// Every two shown buttons side by side (on one window and one layer, their capsules sharing some
// height), the left one first, with the gap between their capsules.
struct Pair
{
    const Shown *left;
    const Shown *right;
    int gap;
};
QList<Pair> sideBySide(const QList<Shown> &shown)
{
    QList<Pair> pairs;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const Shown &a = shown.at(i);
            const Shown &b = shown.at(j);
            if (a.window != b.window || a.capsule.top() > b.capsule.bottom() || b.capsule.top() > a.capsule.bottom())
                continue;
            // Content scrolled out of view stands beside what scrolls with it only.
            if (a.scroller != b.scroller && !(a.inView && b.inView))
                continue;
            const Shown &left = a.capsule.left() <= b.capsule.left() ? a : b;
            const Shown &right = &left == &a ? b : a;
            pairs.append({&left, &right, right.capsule.left() - left.capsule.right() - 1});
        }
    }
    return pairs;
}

// Reports every two kit buttons laid out side by side closer than the kit's gap, capsule to
// capsule, and returns how many there are.
int reportCrowdedButtons(const QString &screen, QWidget *root)
{
    const QList<Shown> shown = shownButtons(root);
    int crowded = 0;
    for (const Pair &pair : sideBySide(shown)) {
        if (pair.gap >= CapsuleLayout::buttonGap)
            continue;
        std::fprintf(stderr, "%s: buttons %s and %s stand %d px apart, capsule to capsule\n", qPrintable(screen),
            qPrintable(named(pair.left->button)), qPrintable(named(pair.right->button)), pair.gap);
        ++crowded;
    }
    return crowded;
}

// Reports every two kit buttons in one row (side by side, at most a few gaps apart, capsule to
// capsule) whose capsules differ in height, and returns how many there are: a row holds one height.
int reportUnevenRows(const QString &screen, QWidget *root)
{
    constexpr int rowGap = 4 * CapsuleLayout::buttonGap;
    const QList<Shown> shown = shownButtons(root);
    int uneven = 0;
    for (const Pair &pair : sideBySide(shown)) {
        const int left = pair.left->capsule.height();
        const int right = pair.right->capsule.height();
        if (pair.gap > rowGap || std::abs(left - right) <= 1)
            continue;
        std::fprintf(stderr, "%s: buttons %s and %s stand in one row %d and %d px high\n", qPrintable(screen),
            qPrintable(named(pair.left->button)), qPrintable(named(pair.right->button)), left, right);
        ++uneven;
    }
    return uneven;
}

// Reports every kit button laid out lower than its own height (its capsule and label cut), and
// returns how many there are.
int reportSqueezedButtons(const QString &screen, QWidget *root)
{
    int squeezed = 0;
    QList<KitButton *> buttons = root->findChildren<KitButton *>();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != root && top->isVisible())
            buttons += top->findChildren<KitButton *>();
    for (const KitButton *button : std::as_const(buttons)) {
        if (!button->isVisible() || button->height() >= button->sizeHint().height())
            continue;
        std::fprintf(stderr, "%s: button %s is %d px high of its %d\n", qPrintable(screen), qPrintable(named(button)),
            button->height(), button->sizeHint().height());
        ++squeezed;
        if (qEnvironmentVariableIsSet("GALLERY_DEBUG")) {
            const QMargins g = button->glowRoom();
            const QWidget *p = button->parentWidget();
            std::fprintf(stderr, "  glow %d %d %d %d; parent %s %dx%d hfw %d min %d; minHint %d\n", g.left(), g.top(),
                g.right(), g.bottom(), p->metaObject()->className(), p->width(), p->height(),
                p->heightForWidth(p->width()), p->minimumHeight(), button->minimumSizeHint().height());
        }
    }
    return squeezed;
}

// A project a screen adds to the sample profile is removed when the screen is done, and the keyring
// answers again as it does before any screen: the next screens show the sample's own projects and
// keyring, whichever screens ran before them.
class SampleState
{
public:
    explicit SampleState(ModelContext &context)
        : m_context(context)
    {
        for (const auto &project : m_context.fetch<Project>())
            m_before.insert(project->id());
    }
    ~SampleState()
    {
        for (const auto &project : m_context.fetch<Project>())
            if (!project->isDeleted() && !m_before.contains(project->id()))
                m_context.remove(project.get());
        try {
            m_context.save();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "the sample profile cannot be saved: %s\n", error.what());
        }
        KeyringAnswers::shared().setNoKeyring(false);
        KeyringAnswers::shared().note(SecretStore::Status::success);
        settle(0);
    }
    SampleState(const SampleState &) = delete;
    SampleState &operator=(const SampleState &) = delete;

private:
    ModelContext &m_context;
    QSet<QUuid> m_before;
};

} // namespace

void settleWork()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // Quiet over a few settles in a row: a result that arrives may hand the pool more work.
    for (int quiet = 0; quiet < 3;) {
        settle(0);
        if (pool->activeThreadCount() == 0) {
            ++quiet;
        } else {
            quiet = 0;
            pool->waitForDone(20);
        }
    }
}

bool add(Screen screen)
{
    registry().push_back(std::move(screen));
    return true;
}

const std::vector<Screen> &screens()
{
    return registry();
}

QWidget *onBackground(QWidget *content, int margin)
{
    auto *window = new AppBackground;
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    return window;
}

QWidget *onScrollingBackground(QWidget *content, int margin)
{
    auto *window = new AppBackground;
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(margin, margin, margin, margin);
    column->addWidget(content);
    scroll->setWidget(page);
    layout->addWidget(scroll);
    return window;
}

} // namespace gallery

int main(int argc, char **argv)
{
    // Before anything else: the sample folders the screens make go with the gallery.
    testsupport::runInOwnTemporaryFolder();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::TempUserFolders folders; // before anything reads the user's folders
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrevanoGallery"));
    QApplication::setOrganizationName(QStringLiteral("Vandrel Studio"));
    BrandPalette::apply(app);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: brevano_gallery <output folder> [name filter] [WIDTHxHEIGHT]\n");
        return 2;
    }
    const QDir output(arguments.at(1));
    if (!QDir().mkpath(output.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(output.path()));
        return 2;
    }
    const QString filter = arguments.size() > 2 ? arguments.at(2) : QString();
    QSize forcedSize;
    if (arguments.size() > 3) {
        const QStringList sides = arguments.at(3).split(u'x');
        forcedSize = sides.size() == 2 ? QSize(sides.at(0).toInt(), sides.at(1).toInt()) : QSize();
        if (forcedSize.isEmpty()) {
            std::fprintf(stderr, "size must be WIDTHxHEIGHT, such as 1000x650\n");
            return 2;
        }
    }

    // Never the machine's keyring: its answers (or its lack of a session bus) would come in the
    // middle of later screens. Screens that need a keyring of their own install one.
    const auto keyring = std::make_shared<InMemorySecretStore>();
    SecretStore::setShared(keyring);
    ProfileStore profiles(keyring, UserDefaults::standard());
    auto project = Project::make(QStringLiteral("Sample App"), {TargetPlatform::ios, TargetPlatform::android},
        {LocaleCode(QStringLiteral("en-US")), LocaleCode(QStringLiteral("de-DE"))}, LocaleCode(QStringLiteral("en-US")), {});
    profiles.container()->mainContext()->insert(project);
    profiles.container()->mainContext()->save();

    int failures = 0;
    int written = 0;
    for (const gallery::Screen &screen : gallery::screens()) {
        if (!filter.isEmpty() && !screen.name.contains(filter))
            continue;
        QTemporaryDir scratch;
        const gallery::SampleState sample(*profiles.container()->mainContext());
        gallery::Context context {profiles, project, scratch.path()};
        QWidget *widget = nullptr;
        try {
            widget = screen.build(context);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(screen.name), error.what());
        }
        if (!widget) {
            std::fprintf(stderr, "%s: not built\n", qPrintable(screen.name));
            ++failures;
            continue;
        }
        widget->resize(forcedSize.isEmpty() ? screen.size : forcedSize);
        widget->show();
        gallery::settle(30);
        gallery::settleWork();
        if (screen.afterShow) {
            screen.afterShow(widget);
            gallery::settle(30);
            gallery::settleWork();
        }
        if (!gallery::waitUntilReady(screen, widget)) {
            std::fprintf(stderr, "%s: not ready in time\n", qPrintable(screen.name));
            ++failures;
            widget->close();
            delete widget;
            gallery::settle(0);
            continue;
        }
        if (gallery::reportCrowdedButtons(screen.name, widget) > 0)
            ++failures;
        if (gallery::reportSqueezedButtons(screen.name, widget) > 0)
            ++failures;
        if (gallery::reportUnevenRows(screen.name, widget) > 0)
            ++failures;
        const QPixmap picture = widget->grab();
        const QString file = output.filePath(screen.name + QStringLiteral(".png"));
        if (picture.isNull() || !picture.save(file, "PNG")) {
            std::fprintf(stderr, "%s: could not save %s\n", qPrintable(screen.name), qPrintable(file));
            ++failures;
        } else {
            ++written;
        }
        widget->close();
        delete widget;
        gallery::settle(0);
    }
    std::printf("%d screens written to %s\n", written, qPrintable(output.path()));
    return failures == 0 && written > 0 ? 0 : 1;
}
