/*
 * Shows the automation page as one scrolled column: cards on top, then the add button, then the
 * accounts button. The widget holds no data of its own; sync() rebuilds the cards from the
 * AutomationTab model on each changed() signal and refreshes the button texts. Sheets and target
 * cards come from the callbacks in ProjectAreaParts. A delete goes from a card's button to the
 * model's requestDelete(), returns as deleteQuestionRequested() to askDelete(), and the chosen
 * alert button then calls the model again. Callbacks that may run later hold guarded pointers,
 * since the widget can be gone by then.
 */
#include "app/ui/projects/AutomationTabWidget.h"

#include "app/model/ReleaseTarget.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/projects/AutomationTab.h"
#include "app/ui/projects/ProjectWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A numbered step of "How it works".
QWidget *step(int number, const QString &title, const QString &detail)
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    auto *disc = new QLabel(QString::number(number), row);
    disc->setFixedSize(26, 26);
    disc->setAlignment(Qt::AlignCenter);
    disc->setFont(TextStyles::font(TextStyle::headline));
    // The radius is half of the 26-pixel side, which turns the square label into a circle; a new
    // size needs a new radius.
    disc->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 13px; }")
                            .arg(BrandPalette::brandViolet.name()));
    layout->addWidget(disc, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(KitLabels::wrapping(title, TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold, row));
    texts->addWidget(KitLabels::wrapping(detail, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, row));
    layout->addLayout(texts, 1);
    return row;
}

// Stands in for a target's card until the release-target screens are part of the build: its name,
// repository and delete button.
QWidget *plainTargetCard(const std::shared_ptr<ReleaseTarget> &target, std::function<void()> onDelete)
{
    auto *card = new GlassCard(16, 16);
    auto *row = new QHBoxLayout();
    row->setSpacing(12);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(KitLabels::make(target->displayName(), TextStyle::headline, BrandPalette::textPrimary));
    texts->addWidget(KitLabels::make(target->repoFullName(), TextStyle::caption, BrandPalette::textSecondary));
    row->addLayout(texts, 1);
    auto *remove = new IconButton(QStringLiteral("trash"), QObject::tr("Delete this deployment"), 28, 15);
    remove->setObjectName(QStringLiteral("deleteTarget"));
    remove->setColor(BrandPalette::textSecondary);
    // The button is also the context object, so the connection and its copy of onDelete go away
    // with the card.
    QObject::connect(remove, &IconButton::clicked, remove, [onDelete] { onDelete(); });
    row->addWidget(remove);
    card->contentLayout()->addLayout(row);
    return card;
}

} // namespace

AutomationTabWidget::AutomationTabWidget(AutomationTab *model, ProjectAreaParts parts, QWidget *window, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_parts(std::move(parts))
    , m_window(window)
{
    setObjectName(QStringLiteral("automationTab"));
    // The widget becomes the model's owner: the model is destroyed with it, so a caller must not
    // delete it separately or keep using it afterwards.
    m_model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    m_cards = new QWidget(content);
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(16);
    column->addWidget(m_cards);
    // Kept as a layout of its own so that sync() can swap the add button without disturbing its
    // place between the cards and the accounts button.
    m_addHolder = new QVBoxLayout();
    column->addLayout(m_addHolder);
    m_accounts = new BrandSecondaryButton(QString(), false, content);
    m_accounts->setObjectName(QStringLiteral("accounts"));
    m_accounts->setSymbol(QStringLiteral("person.crop.circle"));
    m_accounts->setFillsWidth(true);
    // Without a callback the button stays disabled, so a click can't reach the call of an empty
    // function below.
    m_accounts->setEnabled(bool(m_parts.manageAccounts));
    connect(m_accounts, &QPushButton::clicked, this, [this] {
        // The inner callback is handed to the sheet's maker and may be called after this widget is
        // destroyed; the guarded pointer then reads as null and nothing is dismissed.
        QPointer<AutomationTabWidget> self(this);
        present(m_parts.manageAccounts([self] {
            if (self && self->m_window)
                SheetHost::of(self->m_window)->dismissTop();
        }));
    });
    column->addWidget(m_accounts);
    column->addStretch();
    // The 680 is the width of the cards themselves; the 32 makes up for the 16-pixel margins at
    // both sides of the column, 712 in all.
    outer->addWidget(ProjectWidgets::scrolled(ProjectWidgets::centred(content, 680 + 32), 0));
    connect(m_model, &AutomationTab::changed, this, &AutomationTabWidget::sync);
    connect(m_model, &AutomationTab::deleteQuestionRequested, this, &AutomationTabWidget::askDelete);
    // Runs last because it needs the cards layout, the add holder and the accounts button, and
    // because it gives the buttons their texts, which are empty until then.
    sync();
}

void AutomationTabWidget::present(QWidget *sheet)
{
    // A callback may return no sheet, in which case nothing is shown.
    if (!sheet)
        return;
    // The sheet is hosted by the window given at construction; if there was none or it has been
    // destroyed, this widget is used to find the host.
    SheetHost::of(m_window ? m_window.data() : this)->present(sheet, {QSize(720, 720), QSize(600, 480)}, this);
}

void AutomationTabWidget::sync()
{
    // A card's own delete button may be what led here: old cards go once the click is over.
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        if (QWidget *card = item->widget()) {
            // A card taken out of the layout is still a visible child until the event loop deletes
            // it, so it is hidden now to keep it from showing beside the new ones.
            card->hide();
            card->deleteLater();
        }
        // takeAt() hands the layout item to the caller. Deleting the item does not delete the
        // card, which deleteLater() takes care of.
        delete item;
    }
    const auto targets = m_model->projectTargets();
    // A project without targets gets the pitch and the three steps; otherwise the summary of the
    // configured targets, if there are any, comes before a card for every target.
    if (targets.isEmpty()) {
        auto *pitch = new GlassCard(16, 16);
        pitch->setObjectName(QStringLiteral("pitch"));
        pitch->addWidget(new CardHeader(tr("Ship on autopilot"), QStringLiteral("bolt.badge.automatic")));
        pitch->addWidget(KitLabels::wrapping(m_model->pitch(), TextStyle::callout, BrandPalette::textSecondary));
        m_cardsLayout->addWidget(pitch);
        auto *how = new GlassCard(16, 16);
        how->setObjectName(QStringLiteral("howItWorks"));
        how->addWidget(new CardHeader(tr("How it works"), QStringLiteral("list.number")));
        how->addWidget(step(1, tr("Pick the repo"), tr("We find this app's repo on GitHub and match it automatically.")));
        how->addWidget(step(2, tr("We wire it up"),
            tr("A release workflow is committed and your signing secrets are pushed \u2014 encrypted.")));
        how->addWidget(step(3, tr("Releases ship themselves"),
            tr("Click Run or push a tag; the build lands in the store automatically.")));
        m_cardsLayout->addWidget(how);
    } else {
        const auto configured = m_model->configuredTargets();
        // Targets can exist while none has finished its setup; the "Setup is complete" card is
        // left out then.
        if (!configured.isEmpty()) {
            auto *done = new GlassCard(16, 16);
            done->setObjectName(QStringLiteral("setupComplete"));
            auto *head = new QHBoxLayout();
            head->setSpacing(12);
            head->addWidget(new SymbolIcon(QStringLiteral("checkmark.seal.fill"), BrandPalette::brandViolet, 30));
            auto *texts = new QVBoxLayout();
            texts->setSpacing(2);
            texts->addWidget(KitLabels::make(tr("Setup is complete"), TextStyle::headline, BrandPalette::textPrimary));
            texts->addWidget(KitLabels::wrapping(m_model->completeLine(), TextStyle::caption, BrandPalette::textSecondary));
            head->addLayout(texts, 1);
            done->contentLayout()->addLayout(head);
            for (const auto &target : configured) {
                const std::optional<QString> line = AutomationTab::summaryLine(*target);
                // A configured target without a trigger has no line and no command, so it is
                // skipped here, though it still gets its own card further down.
                if (!line)
                    continue;
                auto *rowBox = new QHBoxLayout();
                rowBox->setSpacing(8);
                // Compares an optional with a value: an empty one would simply be unequal, but the
                // check above has already ruled that out.
                const bool tag = target->releaseTrigger() == ReleaseTrigger::tag;
                auto *symbol = new SymbolIcon(tag ? QStringLiteral("tag.fill") : QStringLiteral("arrow.triangle.branch"),
                    BrandPalette::brandViolet, 15);
                symbol->setFixedWidth(22);
                rowBox->addWidget(symbol, 0, Qt::AlignTop);
                auto *lines = new QVBoxLayout();
                lines->setSpacing(2);
                lines->addWidget(
                    KitLabels::wrapping(*line, TextStyle::caption, BrandPalette::textPrimary, QFont::DemiBold));
                // The fallback to an empty text is a formality: command() has a value whenever
                // summaryLine() has one, as both depend on the trigger alone.
                QLabel *command = KitLabels::wrapping(
                    AutomationTab::command(*target).value_or(QString()), TextStyle::caption, BrandPalette::textSecondary);
                command->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
                // Lets the user select the command with the mouse and copy it into a terminal.
                command->setTextInteractionFlags(Qt::TextSelectableByMouse);
                command->setObjectName(QStringLiteral("command"));
                lines->addWidget(command);
                rowBox->addLayout(lines, 1);
                done->contentLayout()->addLayout(rowBox);
            }
            done->addWidget(KitLabels::make(
                tr("Or press Run below to ship right now."), TextStyle::caption, BrandPalette::textTertiary));
            m_cardsLayout->addWidget(done);
        }
        for (const auto &target : targets) {
            // The card must not keep a removed target alive, so its callback holds a weak pointer.
            // A click locks it for the length of the request and does nothing if the target or the
            // model is gone.
            std::weak_ptr<ReleaseTarget> weak = target;
            QPointer<AutomationTab> model(m_model);
            auto onDelete = [model, weak] {
                if (auto t = weak.lock(); t && model)
                    model->requestDelete(t);
            };
            // The supplied card maker takes precedence; the plain card is used when there is none.
            // Both get the same onDelete, so deleting goes through the model's question either
            // way.
            QWidget *card = m_parts.targetCard ? m_parts.targetCard(target, onDelete) : plainTargetCard(target, onDelete);
            m_cardsLayout->addWidget(card);
        }
    }

    // The add link: primary while there is nothing yet, secondary once there are targets.
    const bool first = targets.isEmpty();
    // The button is made anew only when there is none yet or its kind no longer fits. When the
    // first target arrives, first is false while the existing button is a BrandButton, so it is
    // replaced by a secondary one; a second target leaves that one in place. Deleting a widget
    // also takes it out of its layout, so the holder contains one button at a time.
    if (!m_add || (dynamic_cast<BrandButton *>(m_add) != nullptr) != first) {
        delete m_add;
        m_add = first ? static_cast<KitButton *>(new BrandButton(QString(), BrandButtonStyle {false, false}))
                      : new BrandSecondaryButton(QString(), false);
        m_add->setObjectName(QStringLiteral("addAutomation"));
        m_add->setSymbol(QStringLiteral("bolt.fill"));
        m_add->setFillsWidth(true);
        CapsuleLayout::byCapsule(m_add);
        // Disabled without a callback, as with the accounts button, because the click handler
        // calls it unchecked.
        m_add->setEnabled(bool(m_parts.addReleaseTarget));
        connect(m_add, &QPushButton::clicked, this, [this] {
            QPointer<AutomationTabWidget> self(this);
            // The project is read from the model at the moment of the click, and the callback
            // passed along closes the top sheet of the window, provided that this widget and the
            // window still exist.
            present(m_parts.addReleaseTarget(m_model->project(), [self] {
                if (self && self->m_window)
                    SheetHost::of(self->m_window)->dismissTop();
            }));
        });
        m_addHolder->addWidget(m_add);
    }
    // Set on every pass, also when the button was kept, since the titles depend on the current
    // targets and credentials.
    m_add->setText(m_model->addTitle());
    m_accounts->setText(m_model->accountsTitle());
}

void AutomationTabWidget::askDelete()
{
    const auto &pending = m_model->pendingDelete();
    // The question can be asked again after an export, and the pending target may have been
    // dropped by then.
    if (!pending)
        return;
    // Asked once and kept, so that the message and the buttons offered agree with each other.
    const bool keystore = m_model->pendingHasKeystore();
    Alert alert;
    alert.title = AutomationTab::deleteTitle(pending->displayName());
    alert.message = AutomationTab::deleteMessage(keystore);
    // The order matters, as the handler below goes by position: 0 cancels, 1 deletes, 2 deletes
    // and erases the keystore, 3 exports. The last two are appended only when there is a keystore,
    // so a button added to this list must not shift the others.
    alert.buttons = {{tr("Cancel"), Alert::Button::Role::cancel}, {tr("Delete"), Alert::Button::Role::normal}};
    if (keystore) {
        alert.buttons.append({tr("Delete and Erase Keystore"), Alert::Button::Role::destructive});
        alert.buttons.append({tr("Export Keystore…"), Alert::Button::Role::primary});
    }
    QPointer<AutomationTabWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        if (!self)
            return;
        // Exporting does not answer the question: the handler returns without touching the pending
        // target, which the export and the next askDelete() still need.
        if (button == 3) {
            self->exportPendingKeystore();
            return;
        }
        if (button == 0)
            self->m_model->cancelDelete();
        else
            self->m_model->confirmDelete(button == 2);
    });
}

void AutomationTabWidget::exportPendingKeystore()
{
    // The file is written first; the question comes back so the user still decides.
    FilePicker::SaveRequest request;
    request.title = tr("Export the upload keystore");
    // Taken from the pending target before the picker opens, so the suggested name belongs to the
    // deployment in question.
    request.fileName = m_model->pendingExportFileName();
    QPointer<AutomationTabWidget> self(this);
    FilePicker::chooseSaveLocation(this, request, [self](const QString &path) {
        if (!self)
            return;
        // A returned text means failure and is shown as a notice; no value means the file was
        // written. The delete question follows in both cases, and nothing has been deleted up to
        // this point.
        if (const auto failure = self->m_model->exportPendingKeystore(path))
            AlertPresenter::present(self, Alert::notice(tr("The keystore was not exported"), *failure));
        self->askDelete();
    });
}

void AutomationTabWidget::paintEvent(QPaintEvent *)
{
    // The background covers the widget's whole rectangle, and the child widgets are drawn over it
    // afterwards.
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
