#include "app/ui/settings/SettingsView.h"

#include "app/ui/core/RootView.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/settings/AISettingsTab.h"
#include "app/ui/settings/CredentialsSettingsTab.h"
#include "app/ui/settings/SettingsComponents.h"
#include "app/secrets/WaitingTokenSave.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QHBoxLayout *titleBar(const QString &title, QWidget *parent)
{
    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(16, 12, 16, 12);
    if (!title.isEmpty())
        bar->addWidget(KitLabels::make(title, TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, parent));
    bar->addStretch(1);
    return bar;
}

BrandButton *doneButton(QWidget *parent, std::function<void()> onDone)
{
    auto *done = new BrandButton(QObject::tr("Done"), BrandButtonStyle {}, parent);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, parent, [onDone = std::move(onDone)] {
        if (onDone)
            onDone();
    });
    return done;
}

} // namespace

// --- SettingsSectionSheet -------------------------------------------------------------------------

SettingsSectionSheet::SettingsSectionSheet(SettingsSection section, ModelContext &context, ProfileStore &profiles,
    SettingsServices services, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
{
    setObjectName(QStringLiteral("settingsSection.") + rawValue(section));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout *bar = titleBar(settingsSectionTitle(section), this);
    bar->addWidget(doneButton(this, std::move(onClose)));
    column->addLayout(bar);
    column->addWidget(MediaParts::divider(this));
    if (section == SettingsSection::credentials) {
        CredentialsSettingsTab::Services tab;
        tab.googleEnabled = services.googleEnabled;
        auto *model = new CredentialsSettingsTab(context, profiles, tab);
        m_page = new CredentialsSettingsTabWidget(model, this);
        model->setParent(m_page);
    } else {
        auto *model = new AISettingsTab(services.ai);
        m_page = new AISettingsTabWidget(model, this);
        model->setParent(m_page);
    }
    column->addWidget(m_page, 1);
}

void SettingsSectionSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

// --- SettingsView ---------------------------------------------------------------------------------

SettingsView::SettingsView(ModelContext &context, ProfileStore &profiles, SettingsServices services, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_profiles(profiles)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("settingsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SettingsHome::Services home = m_services.home;
    if (!home.googleEnabled)
        home.googleEnabled = m_services.googleEnabled;
    auto *model = new SettingsHome(context, profiles, home);
    m_home = new SettingsHomeWidget(model, [this](SettingsSection section) { open(section); }, this);
    model->setParent(m_home);
    layout->addWidget(m_home, 1);
    // A token save that waits for the keyring, once its page is closed: one line, with Discard.
    // Lined up with the home's cards.
    m_waitingSave = new QWidget(this);
    m_waitingSave->setObjectName(QStringLiteral("waitingTokenSave"));
    auto *centre = new QHBoxLayout(m_waitingSave);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *lineWidget = new QWidget(m_waitingSave);
    lineWidget->setMaximumWidth(SettingsPage::maxColumnWidth);
    centre->addStretch(0);
    centre->addWidget(lineWidget, 1);
    centre->addStretch(0);
    auto *line = new QHBoxLayout(lineWidget);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    auto *symbol = new SymbolIcon(QStringLiteral("key.fill"), BrandPalette::textSecondary, 14, lineWidget);
    line->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *text = KitLabels::wrapping(WaitingTokenSave::closedLine(), TextStyle::caption, BrandPalette::textSecondary,
        std::nullopt, lineWidget);
    line->addWidget(text, 1, Qt::AlignVCenter);
    auto *discard = new BrandSecondaryButton(tr("Discard"), false, lineWidget);
    discard->setObjectName(QStringLiteral("discardWaitingSave"));
    line->addWidget(discard, 0, Qt::AlignVCenter);
    connect(discard, &QPushButton::clicked, this, [] { WaitingTokenSave::shared().discard(); });
    layout->addWidget(m_waitingSave);
    const auto sync = [this] {
        const WaitingTokenSave &waiting = WaitingTokenSave::shared();
        m_waitingSave->setVisible(waiting.isWaiting() && !waiting.pageOpen());
    };
    connect(&WaitingTokenSave::shared(), &WaitingTokenSave::changed, this, sync);
    sync();
    TelemetryScreenBinding::attach(this, TelemetryScreen::settings);
}

void SettingsView::open(SettingsSection section)
{
    // One section page at a time, made afresh every time.
    if (m_sheet)
        return;
    m_section = section;
    QPointer<SettingsView> self(this);
    auto *sheet = new SettingsSectionSheet(section, m_context, m_profiles, m_services, [self] {
        if (self && self->m_sheet)
            SheetHost::of(self)->dismiss(self->m_sheet);
    });
    m_sheet = sheet;
    SheetHost *host = SheetHost::of(this);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(host, &SheetHost::dismissed, this, [this, sheet, connection](QWidget *content) {
        if (content != sheet)
            return;
        disconnect(*connection);
        m_section.reset();
        m_home->model()->refresh();
    });
    SheetHost::Size size;
    size.ideal = QSize(760, 640);
    size.minimum = QSize(600, 480);
    // Over the settings sheet the page covers it whole at every window size: a page a little
    // smaller would leave strips of the sheet below, its Done button among them, peeking out.
    size.spansBelow = true;
    host->present(sheet, size, this);
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

// --- SettingsWindowChrome -------------------------------------------------------------------------

SettingsWindowChrome::SettingsWindowChrome(ModelContext &context, ProfileStore &profiles, std::function<void()> onDone,
    SettingsServices services, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsChrome"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(titleBar(tr("Settings"), this));
    m_view = new SettingsView(context, profiles, std::move(services), this);
    column->addWidget(m_view, 1);
    QHBoxLayout *bottom = titleBar(QString(), this);
    bottom->addWidget(doneButton(this, std::move(onDone)));
    column->addLayout(bottom);
}

void SettingsWindowChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

QWidget *makeSettingsWindowChrome(const RootViewScreens::Context &context, std::function<void()> onDone)
{
    return new SettingsWindowChrome(context.root.context(), context.profiles, std::move(onDone));
}
