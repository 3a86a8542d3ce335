/*
 * Draws a CredentialPicker and passes user actions back to it, keeping no selection or status of
 * its own. Each `changed` signal runs `sync`, which rebuilds the menu and sets the buttons and
 * status line from the model. Clicks call the model directly, and the menu reports only choices
 * made by the user, so filling it in does not feed back. Deletion takes a detour: the model asks
 * for a question, the widget shows it, and the answer returns as a confirm or a cancel.
 */
#include "app/ui/projects/CredentialPickerWidget.h"

#include "app/compose/SymbolCatalog.h"
#include "app/model/CredentialSet.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/projects/CredentialPicker.h"
#include "app/ui/projects/ProjectWidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A credential with no badge gets a null icon, so its row shows the name alone. The others are
// drawn on a transparent 32 by 32 pixmap with a margin of 2 on each side, leaving 28 for the
// symbol.
QIcon badgeIcon(CredentialPicker::Badge badge)
{
    if (badge == CredentialPicker::Badge::none)
        return {};
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (badge == CredentialPicker::Badge::verified)
        SymbolCatalog::paint(painter, u"checkmark.seal.fill", QRectF(2, 2, 28, 28), BrandPalette::systemGreen);
    else if (badge == CredentialPicker::Badge::keyringCannotTell)
        SymbolCatalog::paint(painter, u"lock.fill", QRectF(2, 2, 28, 28), BrandPalette::systemOrange);
    else
        SymbolCatalog::paint(painter, u"exclamationmark.triangle.fill", QRectF(2, 2, 28, 28), BrandPalette::systemOrange);
    // Painting has to end before the pixmap is copied into the icon, as a pixmap should not be
    // copied while a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}

QColor toneColor(CredentialPicker::Tone tone)
{
    switch (tone) {
    case CredentialPicker::Tone::green:
        return BrandPalette::systemGreen;
    case CredentialPicker::Tone::red:
        return BrandPalette::systemRed;
    case CredentialPicker::Tone::secondary:
        break;
    }
    return BrandPalette::textSecondary;
}

} // namespace

CredentialPickerWidget::CredentialPickerWidget(CredentialPicker *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("credentialPicker"));
    // The widget takes ownership of the model it is given, so the model is deleted along with it.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(KitLabels::make(tr("Credential"), TextStyle::body, BrandPalette::textPrimary, std::nullopt, this));
    m_menu = new QComboBox(this);
    m_menu->setObjectName(QStringLiteral("credentialMenu"));
    m_menu->setAccessibleName(tr("Credential"));
    m_menu->setMinimumWidth(180);
    row->addWidget(m_menu);
    m_verify = new BrandSecondaryButton(tr("Verify"), false, this);
    m_verify->setObjectName(QStringLiteral("verify"));
    m_verify->setToolTip(tr("Test these credentials against the store now."));
    row->addWidget(m_verify);
    // Kept in a local of its concrete type because `m_delete` is a plain QWidget, which has
    // neither `setColor` nor the `clicked` signal connected below.
    auto *remove = new IconButton(QStringLiteral("trash"), tr("Delete this credential"), 28, 15, this);
    remove->setObjectName(QStringLiteral("deleteCredential"));
    remove->setColor(BrandPalette::systemRed);
    m_delete = remove;
    row->addWidget(remove);
    row->addStretch();
    auto *create = new BrandSecondaryButton(tr("New\u2026"), false, this);
    create->setObjectName(QStringLiteral("newCredential"));
    row->addWidget(create);
    column->addLayout(row);
    m_statusRow = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    m_statusSymbol = new SymbolIcon(QString(), BrandPalette::textSecondary, 12, m_statusRow);
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    m_status = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_statusRow);
    m_status->setObjectName(QStringLiteral("status"));
    status->addWidget(m_status, 1);
    column->addWidget(m_statusRow);

    // `activated` fires only when the user picks a row, even the current one, and not when `sync`
    // sets the index. The "None" row carries no data, so its invalid variant becomes an empty
    // selection.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_menu->itemData(index);
        m_model->select(data.isValid() ? std::optional(data.toUuid()) : std::nullopt);
    });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the outcome arrives through `changed`.
    connect(m_verify, &QPushButton::clicked, this, [this] { m_model->verify(); });
    connect(remove, &IconButton::clicked, m_model, &CredentialPicker::requestDelete);
    connect(create, &QPushButton::clicked, m_model, &CredentialPicker::createNew);
    connect(m_model, &CredentialPicker::changed, this, &CredentialPickerWidget::sync);
    connect(m_model, &CredentialPicker::deleteQuestionRequested, this, &CredentialPickerWidget::askDelete);
    sync();
}

// Safe to repeat at any time, since everything is read afresh from the model. The constructor
// calls it once to fill the controls before the first signal.
void CredentialPickerWidget::sync()
{
    {
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // steps from reaching listeners of the menu.
        const QSignalBlocker block(m_menu);
        m_menu->clear();
        m_menu->addItem(tr("None"));
        for (const auto &credential : m_model->filteredCredentials())
            m_menu->addItem(badgeIcon(m_model->badge(credential->id())), credential->name(), credential->id());
        const std::optional<QUuid> selection = m_model->selection();
        // `findData` gives -1 when the selected id has no row, as with a deleted credential or one
        // of another type. The menu then falls back to row 0, "None", while the model's selection
        // stays as it is.
        const int index = selection ? m_menu->findData(*selection) : 0;
        m_menu->setCurrentIndex(index < 0 ? 0 : index);
    }
    const bool selected = m_model->selectedCredential() != nullptr;
    const bool verifying = m_model->status() == CredentialPicker::Status::verifying;
    // With no keyring yet the same button makes one, key chosen or not.
    m_verify->setVisible(selected || m_model->keyringDoubt());
    m_verify->setEnabled(!verifying);
    m_verify->setText(m_model->verifyTitle());
    m_verify->setSpinner(verifying);
    // The symbol is set only when no check is running, so the spinner is left undisturbed during
    // one.
    if (!verifying)
        m_verify->setSymbol(QStringLiteral("checkmark.shield"));
    m_delete->setVisible(selected);
    const CredentialPicker::StatusLine line = m_model->statusLine();
    m_statusRow->setVisible(!line.text.isEmpty());
    m_status->setText(line.text);
    KitLabels::setColor(m_status, toneColor(line.tone));
    m_statusSymbol->setName(line.symbol);
    m_statusSymbol->setColor(toneColor(line.tone));
}

// Both answers must reach the model. Without the cancel call the credential would stay pending,
// and the model asks no new question while one is pending.
void CredentialPickerWidget::askDelete(const QString &name)
{
    ProjectWidgets::confirm(this, CredentialPicker::deleteTitle(name), CredentialPicker::deleteMessage(), tr("Delete"),
        [this] { m_model->confirmDelete(); }, [this] { m_model->cancelDelete(); });
}
