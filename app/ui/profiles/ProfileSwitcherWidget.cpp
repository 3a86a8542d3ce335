/*
 * Draws the profile capsule and runs its menu, holding no profile data of its own. Each `changed`
 * from the model leads to sync, which updates the button's state and asks for a new size and
 * repaint; the menu is rebuilt when it is about to show. Choices go back to the model, whose
 * question and failure signals are shown here as alerts. sizeHint and paintEvent share the same
 * font, elided text and spacing, and must be changed together.
 */
#include "app/ui/profiles/ProfileSwitcherWidget.h"

#include "app/core/ProfileStore.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/profiles/ProfileAvatar.h"
#include "app/ui/profiles/ProfileSwitcher.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

constexpr int avatarSide = 22;
constexpr int nameMaxWidth = 220;
constexpr int busyMaxWidth = 340;
constexpr int chevronSide = 10;

QIcon symbolIcon(const QString &name)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolCatalog::paint(painter, name, QRectF(4, 4, 24, 24), Qt::white);
    return QIcon(pixmap);
}

QFont nameFont(QFont font)
{
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

ProfileSwitcherWidget::ProfileSwitcherWidget(ProfileSwitcher *model, QWidget *parent)
    : QToolButton(parent)
    , m_model(model)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("profileSwitcher"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_menu, &QMenu::aboutToShow, this, &ProfileSwitcherWidget::rebuildMenu);
    connect(m_model, &ProfileSwitcher::changed, this, &ProfileSwitcherWidget::sync);
    connect(m_model, &ProfileSwitcher::unsavedChangesQuestionRequested, this, [this](QUuid id, const QString &cause) {
        QPointer<ProfileSwitcher> model(m_model);
        // The question's sheet, so it can go by itself once the changes are saved meanwhile.
        QPointer<QWidget> question;
        // Catches the sheet that is presented while the alert call below runs. The lambda refers
        // to a local variable, so this connection must be cut before the handler returns.
        const auto watch = connect(SheetHost::of(window()), &SheetHost::presented, this,
            [&question](QWidget *content) { question = content; });
        AlertPresenter::present(window(), ProfileSwitcher::unsavedChangesQuestion(cause), [model, id](int button) {
            if (model)
                model->answerUnsavedChanges(id, button);
        });
        disconnect(watch);
        m_question = question;
    });
    connect(m_model, &ProfileSwitcher::unsavedChangesQuestionResolved, this, [this] {
        // The member is emptied before the dismissal, so a repeated signal finds nothing to close.
        // The model has already forgotten the question, so an answer arriving from the closing
        // alert is ignored.
        if (QPointer<QWidget> question = std::exchange(m_question, nullptr))
            SheetHost::of(question)->dismiss(question);
    });
    // A refused switch (another Brevano has the profile open) is told, not only kept.
    connect(m_model, &ProfileSwitcher::switchFailed, this, [this] {
        // Nothing to tell if the error was cleared before this ran.
        if (!m_model->switchError())
            return;
        QPointer<ProfileSwitcher> model(m_model);
        AlertPresenter::present(window(), Alert::notice(tr("Profile not switched"), *m_model->switchError()),
            [model](int) {
                if (model)
                    model->clearSwitchError();
            });
    });
    // Coming back to the application re-reads the list (profiles made on another computer).
    connect(qApp, &QGuiApplication::applicationStateChanged, m_model, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_model->refresh();
    });
    // `changed` reports later changes only, so the first state is read here.
    sync();
}

void ProfileSwitcherWidget::showEvent(QShowEvent *event)
{
    QToolButton::showEvent(event);
    m_model->refresh();
}

void ProfileSwitcherWidget::rebuildMenu()
{
    // Clearing deletes the actions the menu owns, and their connections with them, so rebuilding
    // does not pile up handlers.
    m_menu->clear();
    const auto &waitingProfile = m_model->store().waitingProfile();
    for (const Profile &profile : m_model->profiles()) {
        // The profile that waits for the keyring is listed once, as the item that opens it.
        if (waitingProfile && waitingProfile->id == profile.id && !m_model->isActive(profile))
            continue;
        // Names are plain text; "&" would otherwise become a mnemonic.
        QString label = profile.name;
        // A profile named "R&D" becomes "R&&D" here, which the menu shows as "R&D".
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *item = m_menu->addAction(label);
        if (m_model->isActive(profile))
            item->setIcon(symbolIcon(QStringLiteral("checkmark")));
        // The id is copied because the action outlives the loop's reference into the store's list.
        const QUuid id = profile.id;
        connect(item, &QAction::triggered, m_model, [this, id] { m_model->choose(id); });
    }
    // The profile in use that waits for the keyring is never left out, and a list the keyring has
    // not given says so.
    const std::optional<QString> waiting = m_model->waitingItem();
    const std::optional<QString> keyring = waiting ? std::nullopt : m_model->keyringItem();
    if (waiting || keyring) {
        QString label = waiting ? *waiting : *keyring;
        label.replace(QLatin1Char('&'), QStringLiteral("&&")); // a profile's name shows as typed
        // The lock icon marks an item that still depends on the keyring; a waiting profile that is
        // ready to open goes without it.
        QAction *item = waiting && m_model->waitingIsReady() ? m_menu->addAction(label)
                                                             : m_menu->addAction(symbolIcon(QStringLiteral("lock.fill")), label);
        item->setObjectName(waiting ? QStringLiteral("waitingProfile") : QStringLiteral("keyringProfiles"));
        // Disabled while an unlock is running, so the menu cannot ask for another on top of it.
        // Both kinds of item lead to the same retry.
        item->setEnabled(!m_model->store().isUnlocking());
        connect(item, &QAction::triggered, m_model, [this] { m_model->retryKeyring(); });
    }
    m_menu->addSeparator();
    QAction *newProfile = m_menu->addAction(symbolIcon(QStringLiteral("plus")), tr("New Profile\u2026"));
    newProfile->setObjectName(QStringLiteral("newProfile"));
    newProfile->setEnabled(m_model->canCreateProfile());
    connect(newProfile, &QAction::triggered, m_model, &ProfileSwitcher::newProfile);
    QAction *manage = m_menu->addAction(symbolIcon(QStringLiteral("person.2")), tr("Manage Profiles\u2026"));
    connect(manage, &QAction::triggered, m_model, &ProfileSwitcher::manageProfiles);
}

// The result feeds both the size and the painting. Busy text is cut in the middle, which keeps its
// start and end readable, and may be wider than a name: 340 against 220 pixels.
QString ProfileSwitcherWidget::elidedName() const
{
    // While a switch waits, what it waits for stands in the name's place.
    if (const std::optional<QString> busy = m_model->busyText())
        return QFontMetrics(nameFont(font())).elidedText(*busy, Qt::ElideMiddle, busyMaxWidth);
    return QFontMetrics(nameFont(font())).elidedText(m_model->activeProfile().name, Qt::ElideRight, nameMaxWidth);
}

QSize ProfileSwitcherWidget::sizeHint() const
{
    const int nameWidth = QFontMetrics(nameFont(font())).horizontalAdvance(elidedName());
    // Left to right: margin, avatar, gap, name, gap, chevron, margin. A name 60 pixels wide gives
    // 5 + 22 + 8 + 60 + 8 + 10 + 12 = 125, by 32 high.
    return {5 + avatarSide + 8 + nameWidth + 8 + chevronSide + 12, avatarSide + 10};
}

void ProfileSwitcherWidget::sync()
{
    setEnabled(m_model->isEnabled());
    setToolTip(m_model->tooltip());
    setAccessibleName(m_model->accessibleName());
    // The size hint depends on the text and the size policy is fixed, so the layout has to be told
    // to ask again; a repaint alone would keep the old width.
    updateGeometry();
    update();
}

void ProfileSwitcherWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_model->opacity());
    // The half-pixel inset keeps the one-pixel outline, which is centred on its path, inside the
    // widget. At 32 pixels high the capsule is 31, with a corner radius of 15.5.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, underMouse() ? QColor(255, 255, 255, 30) : QColor(255, 255, 255, 18));
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter.drawPath(path);

    const int top = (height() - avatarSide) / 2;
    painter.drawPixmap(5, top, ProfileAvatar::render(m_model->activeProfile(), avatarSide, devicePixelRatioF()));
    painter.setFont(nameFont(font()));
    painter.setPen(Qt::white);
    const QString name = elidedName();
    const int nameWidth = painter.fontMetrics().horizontalAdvance(name);
    const QRect nameRect(5 + avatarSide + 8, 0, nameWidth, height());
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, name);
    // QRect::right() is left + width - 1. With a 60-pixel name the rectangle starts at 35 and
    // right() is 94, so the chevron starts at 102 and ends at 112, within the 125 that sizeHint
    // asks for.
    const QRectF chevron(nameRect.right() + 8, (height() - chevronSide) / 2.0, chevronSide, chevronSide);
    SymbolCatalog::paint(painter, u"chevron.up.chevron.down", chevron, BrandPalette::brandViolet);
}
