/*
 * Shows the state of a ManageProfilesSheet and hands clicks back to it, keeping no profile state
 * beyond a copy of what was last built. A click calls the model, the model emits changed, and
 * sync() then reads the model again. sync() first compares the model's list and waiting profile
 * with m_built and m_builtWaiting, and has rebuildRows() make the rows anew if either differs.
 * After that it updates captions, delete buttons, notes and the busy overlay in place, through the
 * widget pointers that rebuildRows() left in m_rowWidgets.
 */
#include "app/ui/profiles/ManageProfilesSheetWidget.h"

#include "app/core/ProfileStore.h"

#include "app/ui/profiles/ManageProfilesSheet.h"
#include "app/ui/profiles/ProfileAvatar.h"
#include "app/ui/profiles/ProfileSheetChrome.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/Spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The first argument becomes the object name by which the label can be found; only the second is
// shown to the user.
QLabel *captionText(const QString &name, const QString &text, TextStyle style, QWidget *parent)
{
    QLabel *label = KitLabels::wrapping(text, style, BrandPalette::textSecondary, std::nullopt, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

ManageProfilesSheetWidget::ManageProfilesSheetWidget(ManageProfilesSheet *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("manageProfiles"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chrome = new ProfileSheetChrome(tr("Profiles"), this);
    layout->addWidget(m_chrome);

    auto *done = new BrandButton(tr("Done"), BrandButtonStyle {}, this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    m_chrome->addTrailing(done);

    QLabel *intro = captionText(QStringLiteral("intro"), ManageProfilesSheet::intro(), TextStyle::callout, this);
    m_chrome->addContent(intro);

    // The panel's layout has neither margins nor spacing, so dividers run its full width. The rows
    // bring their own insets of 16 at the sides and 12 above and below.
    m_list = new GlassPanel(16, this);
    m_list->setObjectName(QStringLiteral("profileList"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_chrome->addContent(m_list);

    // Labels whose text depends on the model start empty here; the sync() that ends the
    // constructor fills them and hides the ones with nothing to say.
    m_mainNote = captionText(QStringLiteral("mainProfileNote"), QString(), TextStyle::caption, this);
    m_chrome->addContent(m_mainNote);
    m_keyringNote = captionText(QStringLiteral("keyringNote"), QString(), TextStyle::caption, this);
    m_chrome->addContent(m_keyringNote);

    auto *newProfile = new BrandSecondaryButton(tr("New Profile"), false, this);
    newProfile->setSymbol(QStringLiteral("plus"));
    newProfile->setObjectName(QStringLiteral("newProfile"));
    m_chrome->addContent(newProfile, Qt::AlignLeft);

    m_keyringWait = captionText(
        QStringLiteral("waitingForKeyring"), ManageProfilesSheet::waitingForKeyringText(), TextStyle::callout, this);
    m_chrome->addContent(m_keyringWait);

    m_error = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::systemRed, std::nullopt, this);
    m_error->setObjectName(QStringLiteral("deleteError"));
    m_chrome->addContent(m_error);

    m_note = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, this);
    m_note->setObjectName(QStringLiteral("deleteNote"));
    m_chrome->addContent(m_note);

    // While a delete runs: everything disabled, a spinner over the sheet.
    m_busy = new QWidget(this);
    // The overlay is a child of the sheet and not of m_chrome, so it stays enabled when sync()
    // disables the chrome. It is in no layout, which is why resizeEvent() has to size it.
    m_busy->setObjectName(QStringLiteral("deleting"));
    auto *busyLayout = new QVBoxLayout(m_busy);
    busyLayout->addWidget(new Spinner(32, m_busy), 0, Qt::AlignCenter);
    m_busy->hide();

    connect(done, &QPushButton::clicked, m_model, &ManageProfilesSheet::close);
    connect(newProfile, &QPushButton::clicked, m_model, &ManageProfilesSheet::newProfile);
    connect(m_model, &ManageProfilesSheet::changed, this, &ManageProfilesSheetWidget::sync);
    // The model emits nothing just because a view was attached, so the first state has to be
    // fetched by hand.
    sync();
}

void ManageProfilesSheetWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the overlay over the whole sheet. For a sheet resized to 700 by 600, rect() is (0, 0,
    // 700, 600). Needs m_busy to exist, which holds once the constructor has run.
    m_busy->setGeometry(rect());
}

void ManageProfilesSheetWidget::rebuildRows()
{
    // takeAt() hands over the layout item but leaves its widget alive under m_list, so both are
    // deleted. Deleting a row widget takes its labels, buttons and inner layouts along. The loop
    // ends when takeAt(0) returns null on the emptied layout.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The entries point into the rows just deleted. They must be gone before sync() walks the list
    // again, or it would write through dangling pointers.
    m_rowWidgets.clear();
    // These copies record what the rows show. sync() compares the model with them, so they must be
    // taken in the same pass that builds the rows.
    m_built = m_model->profiles();
    m_builtWaiting = m_model->waitingProfile();
    bool first = true;
    for (const Profile &profile : std::as_const(m_built)) {
        if (!first)
            m_rows->addWidget(MediaParts::divider(m_list));
        first = false;
        auto *row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("profileRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(12);
        h->addWidget(new ProfileAvatar(profile, 40, row));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        QLabel *name = KitLabels::make(profile.name, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, row);
        // With no minimum width and an ignored size hint, a very long name is squeezed into the
        // row and does not widen the sheet.
        name->setMinimumWidth(0);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        // Both captions are created for each listed profile, whatever its state. sync() shows or
        // hides them, so switching the active profile needs no rebuild.
        QLabel *inUse = KitLabels::make(tr("In use"), TextStyle::caption, BrandPalette::systemGreen, std::nullopt, row);
        texts->addWidget(inUse);
        QLabel *unconfirmed = KitLabels::make(ManageProfilesSheet::unconfirmedCaption(), TextStyle::caption,
            BrandPalette::systemOrange, std::nullopt, row);
        unconfirmed->setObjectName(QStringLiteral("unconfirmedCaption"));
        texts->addWidget(unconfirmed);
        h->addLayout(texts, 1);
        h->addSpacing(8);
        auto *edit = new IconButton(QStringLiteral("square.and.pencil"), tr("Rename or change picture"), 28, 16, row);
        edit->setColor(BrandPalette::textSecondary);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setAccessibleName(tr("Edit ") + profile.name);
        h->addWidget(edit);
        // Stays null for the main profile, which gets no delete button; sync() tests for that
        // before touching it.
        IconButton *remove = nullptr;
        if (ManageProfilesSheet::isMain(profile)) {
            // A stand-in as wide as the delete button, so every row's edit button lines up (a
            // spacer would not get the layout's spacing before it).
            auto *slot = new QWidget(row);
            slot->setFixedSize(28, 28);
            h->addWidget(slot);
        } else {
            remove = new IconButton(QStringLiteral("trash"), tr("Delete profile"), 28, 16, row);
            remove->setColor(BrandPalette::systemRed);
            remove->setObjectName(QStringLiteral("delete"));
            remove->setAccessibleName(tr("Delete ") + profile.name);
            h->addWidget(remove);
            // The profile is captured by value, so the handler does not depend on m_built, which
            // the next rebuild replaces.
            connect(remove, &QAbstractButton::clicked, m_model, [this, profile] { m_model->requestDelete(profile); });
        }
        connect(edit, &QAbstractButton::clicked, m_model, [this, profile] { m_model->edit(profile); });
        m_rows->addWidget(row);
        m_rowWidgets.append({profile, inUse, unconfirmed, remove});
    }
    if (m_builtWaiting) {
        // The profile in use that waits for the keyring: listed, never dropped; nothing to edit or
        // delete until it is open.
        m_rows->addWidget(MediaParts::divider(m_list));
        auto *row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("waitingProfileRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(12);
        // A name not read yet has no initials to show.
        Profile avatar = *m_builtWaiting;
        // The question mark goes into a copy. Changing m_builtWaiting itself would make it differ
        // from the model at the next sync() and rebuild the rows each time.
        if (!m_model->store().waitingProfile() || !m_model->store().waitingProfile()->name)
            avatar.name = QStringLiteral("?");
        h->addWidget(new ProfileAvatar(avatar, 40, row));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        QLabel *name
            = KitLabels::make(m_builtWaiting->name, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, row);
        name->setMinimumWidth(0);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        QLabel *caption = KitLabels::make(
            ManageProfilesSheet::waitingCaption(), TextStyle::caption, BrandPalette::systemOrange, std::nullopt, row);
        caption->setObjectName(QStringLiteral("waitingCaption"));
        texts->addWidget(caption);
        h->addLayout(texts, 1);
        // Leaves 8 + 28 + 12 + 28 = 76 pixels free at the right, the sum of the gap, edit button,
        // spacing and delete button that the other rows have there. The waiting row gets no entry
        // in m_rowWidgets, so sync() only affects it by a rebuild.
        h->addSpacing(8 + 28 + 12 + 28);
        m_rows->addWidget(row);
    }
}

void ManageProfilesSheetWidget::sync()
{
    // At the first call both copies are still empty, so any listed or waiting profile triggers the
    // first build. Later a rename, a new picture or a deletion shows up as a difference. The
    // rebuild has to come first, because the loop below works on the rows it leaves behind.
    if (m_built != m_model->profiles() || m_builtWaiting != m_model->waitingProfile())
        rebuildRows();
    for (const Row &row : std::as_const(m_rowWidgets)) {
        row.inUse->setVisible(m_model->isActive(row.profile));
        row.unconfirmed->setVisible(m_model->deletionUnconfirmed(row.profile));
        if (row.remove) {
            row.remove->setEnabled(m_model->canDelete(row.profile));
            row.remove->setToolTip(m_model->deleteTooltip(row.profile));
            // The tooltip doubles as the accessible name in the kit; keep the row's own one.
            row.remove->setAccessibleName(tr("Delete ") + row.profile.name);
        }
    }
    m_mainNote->setText(m_model->mainProfileNote());
    // Text and visibility come from the same optional, so a message that has lapsed is both
    // emptied and hidden. The error and the delete note below work the same way.
    m_keyringNote->setText(m_model->keyringNote().value_or(QString()));
    m_keyringNote->setVisible(m_model->keyringNote().has_value());
    m_keyringWait->setVisible(m_model->waitingForKeyring());
    m_error->setText(m_model->deleteError().value_or(QString()));
    m_error->setVisible(m_model->deleteError().has_value());
    m_note->setText(m_model->deleteNote().value_or(QString()));
    m_note->setVisible(m_model->deleteNote().has_value());
    // Disabling the chrome disables everything inside it at once, Done included. The buttons' own
    // enabled state is kept by Qt and applies again when the delete ends.
    m_chrome->setEnabled(!m_model->deleting());
    m_busy->setVisible(m_model->deleting());
    // Sibling widgets are stacked in order, so the overlay is put on top again to cover the
    // chrome.
    m_busy->raise();
}
