/*
 * Holds the introduction's texts and the position within them. The index starts at 0 and moves one
 * page at a time; back, next and skip check the header's predicates first, which keeps it within 0
 * to 4. A real move emits changed, while finishing calls the callback and leaves the index alone.
 */
#include "app/ui/core/TutorialView.h"

#include <QCoreApplication>

const QList<TutorialView::Page> &TutorialView::pages()
{
    // Must hold exactly pageCount() entries: with fewer, page() would index past the end, and with
    // more, the extra pages would not be reached. The texts are translated once, on the first
    // call, and keep that language.
    static const QList<Page> list {
        {QStringLiteral("sparkles"), tr("Welcome to Brevano"),
            tr("Everything an App Store and Play Store listing needs. Screenshots, copy, keywords and translations, "
               "prepared in one place and published from here.")},
        {QStringLiteral("square.grid.2x2.fill"), tr("Start with a project"),
            tr("One project per app. Import an existing listing straight from the App Store or Play Store to pull in "
               "what you already have, or start from a blank one.")},
        {QStringLiteral("key.fill"), tr("Connect your stores"),
            tr("Add an App Store Connect API key and a Play Store service account once. Guided wizards walk through "
               "generating each one, and they are stored encrypted in your system keyring and reused by every project.")},
        {QStringLiteral("wand.and.stars"), tr("Let AI write the copy"),
            tr("Generate names, subtitles, descriptions, keywords and translations from a short brief.")},
        {QStringLiteral("photo.on.rectangle.angled"), tr("Design and publish"),
            tr("Drop in raw screenshots, pick a style, and get images in a device frame at every size each store "
               "demands. Then publish text and images straight to both stores, or export the whole set to a "
               "folder.")},
    };
    return list;
}

TutorialView::TutorialView(std::function<void()> onFinish, QObject *parent)
    : QObject(parent)
    , m_onFinish(std::move(onFinish))
{ }

QString TutorialView::nextTitle() const
{
    return isLastPage() ? tr("Get Started") : tr("Next");
}

QString TutorialView::dotsLabel() const
{
    return tr("Page %1 of %2").arg(m_index + 1).arg(pageCount());
}

void TutorialView::back()
{
    if (!canGoBack())
        return;
    --m_index;
    Q_EMIT changed();
}

void TutorialView::next()
{
    // On page 5 the index stays at 4 and changed is not emitted; pressing again calls the callback
    // again.
    if (isLastPage()) {
        if (m_onFinish)
            m_onFinish();
        return;
    }
    ++m_index;
    Q_EMIT changed();
}

void TutorialView::skip()
{
    if (canSkip() && m_onFinish)
        m_onFinish();
}
