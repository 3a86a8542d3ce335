/*
 * Shows the project editor: a heading row, a bar of tab buttons and a stack of pages. A click on a
 * tab only tells the model; its changed() signal then runs sync(), which updates the name, the
 * checked button, the page and the telemetry screen together. Pages come from the factories in the
 * parts, are made by makePage() on first use and are kept in m_pages. A tab that yields no page
 * gets a placeholder instead.
 */
#include "app/ui/projects/ProjectEditorViewWidget.h"

#include "app/compose/SymbolCatalog.h"
#include "app/model/Project.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/TopBar.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandEmptyState.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/projects/ProjectWidgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A tab of the bar: its symbol and title, on a violet capsule while chosen.
class TabButton : public QAbstractButton
{
public:
    TabButton(const QString &text, const QString &symbol, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    }

    // Adds 14 of space on either side of the symbol, the gap of 6 and the text. Text 50 wide gives
    // 14 + 6 + 50 + 28 = 98. The measurements here and in paintEvent() must stay equal, or the
    // content no longer fits as planned.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {14 + 6 + metrics.horizontalAdvance(text()) + 28, metrics.height() + 14};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.35));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        const QFontMetrics metrics(font());
        const double content = 14 + 6 + metrics.horizontalAdvance(text());
        // Centres symbol and text as one block. At the hinted width of 98 with text 50 wide, the
        // content is 70, so the symbol starts at 14 and the text at 34, which is the symbol's 14
        // and the gap of 6 further on.
        const double left = (width() - content) / 2;
        const QColor color = isChecked() ? BrandPalette::textPrimary : BrandPalette::textSecondary;
        SymbolCatalog::paint(painter, m_symbol, QRectF(left, (height() - 14) / 2.0, 14, 14), color);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRectF(left + 20, 0, width() - left - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_symbol;
};

// Returned without a parent; the stack takes ownership when sync() adds it, as it does for pages
// made by the factories.
QWidget *placeholder(const QString &title)
{
    auto *page = new QWidget();
    auto *column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(new BrandEmptyState(QString(), title,
        QObject::tr("This part of the editor isn't available in this build yet.")));
    column->addStretch();
    return page;
}

} // namespace

ProjectEditorViewWidget::ProjectEditorViewWidget(ProjectEditorView *model, ProjectAreaParts parts,
    std::function<void()> goBack, QWidget *window, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_parts(std::move(parts))
    , m_window(window)
{
    setObjectName(QStringLiteral("projectEditor"));
    // Ties the model's life to the widget's, which lets the rest of the class use m_model without
    // checks.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(16, 12, 16, 8);
    bar->setSpacing(12);
    auto *back = new PlainTextButton(tr("Projects"), TextStyle::callout, BrandPalette::textSecondary, QFont::DemiBold, this);
    back->setObjectName(QStringLiteral("back"));
    back->setSymbol(QStringLiteral("chevron.left"));
    back->setCursor(Qt::PointingHandCursor);
    // goBack is copied into the handler and may be empty, in which case the button does nothing.
    connect(back, &QAbstractButton::clicked, this, [goBack] {
        if (goBack)
            goBack();
    });
    bar->addWidget(back);
    m_title = KitLabels::make(QString(), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, this);
    m_title->setObjectName(QStringLiteral("title"));
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    auto *tabs = new QHBoxLayout();
    tabs->setContentsMargins(16, 0, 16, 8);
    tabs->setSpacing(4);
    tabs->addStretch();
    // A button group is exclusive by default: checking one tab unchecks the previous one, and a
    // click on the chosen tab can't uncheck it. sync() relies on this and only ever checks a
    // button.
    auto *group = new QButtonGroup(this);
    for (ProjectEditorView::EditorTab tab : ProjectEditorView::shownTabs()) {
        auto *button = new TabButton(ProjectEditorView::label(tab), ProjectEditorView::symbol(tab), this);
        button->setObjectName(QStringLiteral("tab.") + ProjectEditorView::rawValue(tab));
        group->addButton(button);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { m_model->setTab(tab); });
        m_buttons.insert(tab, button);
        tabs->addWidget(button);
    }
    tabs->addStretch();
    column->addLayout(tabs);
    QWidget *barEdge = MediaParts::divider(this);
    TopBar::mark(barEdge);
    column->addWidget(barEdge);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    // Attached before the first sync(), which already calls setScreen() on it. The signal is
    // connected before that sync too, so a change made while the first page is being built reaches
    // sync() as well.
    m_telemetry = TelemetryScreenBinding::attach(this, ProjectEditorView::screen(m_model->tab()));
    connect(m_model, &ProjectEditorView::changed, this, &ProjectEditorViewWidget::sync);
    sync();
}

// Both a missing factory and a factory that returns null end in the placeholder, so the result is
// never null and sync() can store it as the sign that the tab has been made.
QWidget *ProjectEditorViewWidget::makePage(ProjectEditorView::EditorTab tab)
{
    const std::shared_ptr<Project> &project = m_model->project();
    QWidget *page = nullptr;
    switch (tab) {
    case ProjectEditorView::EditorTab::listing:
        page = m_parts.listingTab ? m_parts.listingTab(project, m_window) : nullptr;
        break;
    case ProjectEditorView::EditorTab::screenshots:
        page = m_parts.screenshotsTab ? m_parts.screenshotsTab(project, m_window) : nullptr;
        break;
    case ProjectEditorView::EditorTab::releases:
        if (m_parts.releasesTab) {
            // The releases page reads and writes its selection through the model, so the choice
            // lives with the editor rather than the page. The weak pointer makes both functions
            // harmless after the model is deleted: reading gives nullopt and writing is ignored.
            QPointer<ProjectEditorView> model(m_model);
            page = m_parts.releasesTab(
                project, [model] { return model ? model->selectedReleaseID() : std::nullopt; },
                [model](std::optional<QUuid> id) {
                    if (model)
                        model->setSelectedReleaseID(std::move(id));
                },
                m_window);
        }
        break;
    default:
        break;
    }
    if (!page)
        page = placeholder(ProjectEditorView::label(tab));
    // Gives names such as "page.listing", the counterpart of "tab.listing" on the button.
    page->setObjectName(QStringLiteral("page.") + ProjectEditorView::rawValue(tab));
    return page;
}

void ProjectEditorViewWidget::sync()
{
    if (m_title->text() != m_model->title())
        m_title->setText(m_model->title());
    const ProjectEditorView::EditorTab tab = m_model->tab();
    // A tab without a button gives null here and leaves the checked button as it is.
    if (QAbstractButton *button = m_buttons.value(tab))
        button->setChecked(true);
    QWidget *page = m_pages.value(tab);
    if (!page) {
        // A tab may change the editor's state while it is being made; that sync waits for it.
        if (m_makingPage)
            return;
        // The page isn't in m_pages yet, so a nested sync() would find none and build it again.
        // For example, the releases page may select a release while being made: that emits
        // changed(), the nested call returns early, and this one carries on to show the page.
        m_makingPage = true;
        page = makePage(tab);
        m_makingPage = false;
        // Recorded so that the next visit to the tab finds the same page, with whatever state its
        // widgets hold.
        m_pages.insert(tab, page);
        m_stack->addWidget(page);
    }
    m_stack->setCurrentWidget(page);
    m_telemetry->setScreen(ProjectEditorView::screen(tab));
}

void ProjectEditorViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
