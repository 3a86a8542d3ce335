/*
 * Builds the form for a ProfileEditorSheet and keeps it in step with that model. Typing, removing
 * the picture, Cancel and the confirm button call the model, which emits changed, and sync() then
 * copies its whole state into the widgets. Choosing a picture is the exception: the click is
 * passed on as pictureRequested, and the model takes the chosen paths in usePickedPicture(). The
 * constructor lays everything out, connects it and calls sync() last, which supplies the texts and
 * visibility left open until then.
 */
#include "app/ui/profiles/ProfileEditorSheetWidget.h"

#include "app/ui/profiles/ProfileAvatar.h"
#include "app/ui/profiles/ProfileEditorSheet.h"
#include "app/ui/profiles/ProfileSheetChrome.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandFieldLabel.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The name is the label's object name, not visible text; the colour is the same for all labels
// made here.
QLabel *secondaryText(const QString &name, const QString &text, TextStyle style, QWidget *parent)
{
    QLabel *label = KitLabels::wrapping(text, style, BrandPalette::textSecondary, std::nullopt, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

ProfileEditorSheetWidget::ProfileEditorSheetWidget(ProfileEditorSheet *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("profileEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chrome = new ProfileSheetChrome(m_model->title(), this);
    layout->addWidget(m_chrome);

    m_cancel = new BrandSecondaryButton(tr("Cancel"), false, this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_chrome->addTrailing(m_cancel);
    m_confirm = new BrandButton(m_model->confirmTitle(), BrandButtonStyle {}, this);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirm->setDefault(true);
    m_chrome->addTrailing(m_confirm);

    auto *pictureRow = new QHBoxLayout();
    pictureRow->setSpacing(16);
    // Shows the draft and not the stored profile, so a new name or picture appears here before
    // anything is saved.
    m_avatar = new ProfileAvatar(m_model->previewProfile(), 72, this);
    pictureRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *pictureColumn = new QVBoxLayout();
    pictureColumn->setSpacing(8);
    // Has no caption yet: it depends on whether there is a picture, and sync() sets it.
    m_picture = new BrandSecondaryButton(QString(), false, this);
    m_picture->setObjectName(QStringLiteral("choosePicture"));
    pictureColumn->addWidget(m_picture, 0, Qt::AlignLeft);
    m_removePicture = new QPushButton(tr("Remove Picture"), this);
    m_removePicture->setObjectName(QStringLiteral("removePicture"));
    m_removePicture->setFlat(true);
    m_removePicture->setFont(TextStyles::font(TextStyle::callout));
    // Drawn as a red text link. The %1 takes the palette colour's name in the #rrggbb form that
    // style sheets read.
    m_removePicture->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                                                  "padding: 0; text-align: left; }")
                                       .arg(BrandPalette::systemRed.name()));
    m_removePicture->setCursor(Qt::PointingHandCursor);
    pictureColumn->addWidget(m_removePicture, 0, Qt::AlignLeft);
    // The wording is fixed, so sync() only shows or hides this label.
    m_pictureError = secondaryText(
        QStringLiteral("pictureError"), ProfileEditorSheet::pictureErrorText(), TextStyle::caption, this);
    pictureColumn->addWidget(m_pictureError);
    pictureRow->addLayout(pictureColumn, 1);
    m_chrome->addContentLayout(pictureRow);

    auto *nameColumn = new QVBoxLayout();
    nameColumn->setSpacing(6);
    auto *nameLabel = new BrandFieldLabel(tr("Name"), this);
    nameColumn->addWidget(nameLabel);
    m_name = new BrandInputField(ProfileEditorSheet::namePlaceholder(), {}, this);
    m_name->setObjectName(QStringLiteral("name"));
    // The accessible name, and the label's buddy below, go to the inner line edit, where the
    // typing happens, and not to the field around it.
    m_name->lineEdit()->setAccessibleName(tr("Name"));
    // Filled before textEdited is connected further down, so the starting name cannot come back to
    // the model as an edit.
    m_name->setText(m_model->name());
    nameLabel->setBuddy(m_name->lineEdit());
    nameColumn->addWidget(m_name);
    m_chrome->addContentLayout(nameColumn);

    m_keyringWait = secondaryText(
        QStringLiteral("waitingForKeyring"), ProfileEditorSheet::waitingForKeyringText(), TextStyle::callout, this);
    m_chrome->addContent(m_keyringWait);

    m_saveError = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::systemRed, std::nullopt, this);
    m_saveError->setObjectName(QStringLiteral("saveError"));
    m_chrome->addContent(m_saveError);

    // Decided once, because the model never changes from new to existing: a profile it creates
    // goes into m_created and leaves isNew() true.
    if (m_model->isNew()) {
        QLabel *note = secondaryText(
            QStringLiteral("newProfileNote"), ProfileEditorSheet::newProfileNote(), TextStyle::callout, this);
        m_chrome->addContent(note);
    }

    connect(m_cancel, &QPushButton::clicked, m_model, &ProfileEditorSheet::cancel);
    // save() returns a task that is dropped here. The coroutine runs on by itself and reports
    // through changed or by closing the sheet.
    connect(m_confirm, &QPushButton::clicked, m_model, [this] { m_model->save(); });
    connect(m_picture, &QPushButton::clicked, this, &ProfileEditorSheetWidget::pictureRequested);
    connect(m_removePicture, &QPushButton::clicked, m_model, &ProfileEditorSheet::removePicture);
    connect(m_name, &BrandInputField::textEdited, m_model, &ProfileEditorSheet::setName);
    // Return in the field reaches the sheet, which presses Create/Save (disabled while the name is
    // blank); submitting here as well would save twice.
    connect(m_model, &ProfileEditorSheet::changed, this, &ProfileEditorSheetWidget::sync);
    sync();
}

void ProfileEditorSheetWidget::sync()
{
    m_chrome->setTitle(m_model->title());
    m_confirm->setText(m_model->confirmTitle());
    // Off while the name is blank or a save is running. Cancel is left enabled, so a save waiting
    // for the keyring can still be abandoned.
    m_confirm->setEnabled(m_model->canSave());
    m_avatar->setProfile(m_model->previewProfile());
    m_picture->setText(m_model->pictureButtonTitle());
    m_removePicture->setVisible(m_model->imageData().has_value());
    m_pictureError->setVisible(m_model->imageError());
    // Writes back the name as typed, not trimmed. With the trimmed one, the space after "My" would
    // vanish before "My Work" could be finished.
    m_name->setText(m_model->name());
    m_saveError->setText(m_model->saveError().value_or(QString()));
    // Hidden when there is no error, so a new attempt, which resets the error first, also clears
    // the old message from view.
    m_saveError->setVisible(m_model->saveError().has_value());
    m_keyringWait->setVisible(m_model->waitingForKeyring());
}
