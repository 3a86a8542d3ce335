/*
 * Builds a fixed-width confirmation sheet and reports the answer through two callbacks. The
 * checkbox is the only state: toggling it swaps the caption below, and its value is read when
 * Delete is clicked. The Cancel button and Escape both lead to `onCancel`. The sheet does not
 * close itself, so whoever supplies the callbacks has to do that.
 */
#include "app/ui/projects/DeleteProjectSheet.h"

#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

DeleteProjectSheet::DeleteProjectSheet(
    const QString &name, std::function<void(bool)> onDelete, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("deleteProjectSheet"));
    setFixedWidth(460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    QLabel *title = KitLabels::wrapping(tr("Delete \"%1\"?").arg(name), TextStyle::headline, BrandPalette::textPrimary);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    column->addWidget(KitLabels::wrapping(tr("Removes this project and all its files from this device: every screenshot "
                                             "and preview, every release, per-screen templates and headlines, and the icon."),
        TextStyle::callout, BrandPalette::textSecondary));
    // The vault folder stands in for a cloud drive here; the switch and its meaning stay.
    m_alsoVault = new QCheckBox(tr("Also delete the vault backup"), this);
    m_alsoVault->setObjectName(QStringLiteral("alsoVault"));
    // Erasing the backup cannot be undone: the user ticks it, it never starts ticked.
    m_alsoVault->setChecked(false);
    auto *box = new QVBoxLayout();
    box->setSpacing(2);
    box->addWidget(m_alsoVault);
    // The caption starts with the text for an unticked box, matching the state set above; the
    // toggle handler is connected later and would not correct a mismatch.
    m_caption = KitLabels::wrapping(captionText(false), TextStyle::caption, BrandPalette::textTertiary);
    // The left margin indents the caption so that it reads as belonging to the checkbox label
    // above it.
    m_caption->setContentsMargins(24, 0, 0, 0);
    box->addWidget(m_caption);
    // The caption was made without a parent; adding this inner layout to the sheet's own layout
    // makes the sheet its owner.
    column->addLayout(box);
    column->addWidget(KitLabels::wrapping(tr("A backup folder you saved with Local backup is never touched."),
        TextStyle::caption, BrandPalette::textTertiary));
    auto *buttons = new QHBoxLayout();
    m_cancel = new BrandSecondaryButton(tr("Cancel"), false, this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    auto *remove = new BrandSecondaryButton(tr("Delete"), false, this);
    // The destructive style is set through the local pointer because `m_delete` is declared as a
    // QPushButton, which has no such method.
    remove->setDestructive(true);
    m_delete = remove;
    m_delete->setObjectName(QStringLiteral("delete"));
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_alsoVault, &QCheckBox::toggled, this, [this](bool on) { m_caption->setText(captionText(on)); });
    connect(m_cancel, &QPushButton::clicked, this, [onCancel] { onCancel(); });
    // The lambda keeps its own copy of the callback, since the constructor's parameter is gone by
    // the time of the click. Both callbacks are called without a check, so neither may be empty.
    connect(m_delete, &QPushButton::clicked, this, [this, onDelete] { onDelete(m_alsoVault->isChecked()); });
    // Only Cancel has a key: Escape.
    SheetHost::setEscapeHandler(this, onCancel);
}

// Static and free of widget state, so the constructor can use it for the first caption and the
// toggle handler for later ones.
QString DeleteProjectSheet::captionText(bool alsoVault)
{
    return alsoVault ? tr("The backup in your vault folder is erased too and can't be brought back.")
                     : tr("The vault backup stays, so you can bring this project back with Restore.");
}

// Fills the whole sheet with the app background, as a plain QWidget subclass paints none by
// itself.
void DeleteProjectSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
