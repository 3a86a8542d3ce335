/*
 * Builds the small widgets and layout helpers that the publish sheet's pages are put together
 * from. The rows show state rather than decide it: a user's action goes out through a callback or
 * to the `PublishSheet`, and the owner writes the resulting state back through setters or
 * `sync()`. Where writing back would emit a change signal that is listened to, signals are
 * blocked, so showing a state is not mistaken for a user's choice. Nothing here watches the model,
 * so rows must be synced again after it changes.
 */
#include "app/ui/publish/PublishSheetParts.h"

#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/publish/PublishSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>

namespace PublishSheetParts {

QLabel *caption(const QString &text, const QColor &color, QWidget *parent)
{
    return KitLabels::wrapping(text, TextStyle::caption, color, std::nullopt, parent);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    return KitLabels::make(text, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, parent);
}

// The child is moved into the new box, which owns it from then on; callers place the returned box,
// not the child, in their own layout.
QWidget *indented(QWidget *child, QWidget *parent, int indent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(indent, 0, 0, 0);
    layout->setSpacing(6);
    child->setParent(box);
    layout->addWidget(child);
    return box;
}

// Hands back two things: the box to place, and through `layout` the column to fill. `layout` must
// point to a real variable, as it is written without a check.
QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layout)
{
    auto *box = new QWidget(parent);
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return box;
}

// Prepares the scroll area and returns an empty page that has no parent and is not yet set on it.
// The caller fills the column and then gives the page to the scroll area, which is also what gives
// the page an owner.
QWidget *scrollingPage(QScrollArea *scroll, int spacing, QVBoxLayout **column)
{
    // Lets the page follow the viewport's width, so wrapping labels break anew when the sheet is
    // resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // What the page's edge cuts fades into the sheet while more lies beyond.
    EdgeFade::attachOverBackground(scroll);
    auto *page = new QWidget;
    *column = new QVBoxLayout(page);
    (*column)->setContentsMargins(20, 20, 20, 20);
    (*column)->setSpacing(spacing);
    return page;
}

} // namespace PublishSheetParts

SymbolCaption::SymbolCaption(const QString &symbol, const QColor &tint, const QString &text, const QColor &color,
    QWidget *parent, TextStyle style)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_icon = new SymbolIcon(symbol, tint, 13, this);
    // Top alignment keeps the icon beside the first line when the text wraps over several.
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_label = KitLabels::wrapping(text, style, color, std::nullopt, this);
    layout->addWidget(m_label, 1);
}

// Restyles the existing icon and label instead of building new ones, so it suits repeated calls
// from a sync.
void SymbolCaption::show(const QString &symbol, const QColor &tint, const QString &text, const QColor &color)
{
    m_icon->setName(symbol);
    m_icon->setColor(tint);
    KitLabels::setColor(m_label, color);
    setText(text);
}

void SymbolCaption::setText(const QString &text)
{
    // An unchanged text is skipped, which spares the label a needless update on each sync.
    if (m_label->text() != text)
        m_label->setText(text);
}

QString SymbolCaption::text() const
{
    return m_label->text();
}

// `changed` must hold a function, since it is called without a check. It runs when the user flips
// the box, not when `setOn()` does.
ToggleRow::ToggleRow(const QString &symbol, const QString &text, std::function<void(bool)> changed, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_box = new QCheckBox(this);
    layout->addWidget(m_box);
    layout->addWidget(new SymbolIcon(symbol, BrandPalette::textSecondary, 15, this));
    m_label = KitLabels::make(text, TextStyle::body, BrandPalette::textPrimary, std::nullopt, this);
    m_label->setBuddy(m_box);
    layout->addWidget(m_label);
    layout->addStretch(1);
    // The label already has its text; this call is needed for the box's object name and accessible
    // name.
    setText(text);
    QObject::connect(m_box, &QCheckBox::toggled, this, [changed = std::move(changed)](bool value) { changed(value); });
}

void ToggleRow::setOn(bool on)
{
    // `setChecked()` emits `toggled` when the value changes. Without the blocker, showing the
    // model's state would run the callback as if the user had clicked.
    const QSignalBlocker quiet(m_box);
    m_box->setChecked(on);
}

void ToggleRow::setText(const QString &text)
{
    // The object name follows the text: "Screenshots" gives "toggle-Screenshots", and a later text
    // change renames the box for any lookup by name.
    m_box->setObjectName(QStringLiteral("toggle-") + text);
    m_box->setAccessibleName(text);
    if (m_label->text() != text)
        m_label->setText(text);
}

// One choice of a group, drawn from child widgets. A click changes the button's own checked flag
// but not the mark, and no other row is cleared here. The owner therefore has to call
// `setChosen()` on the rows of the group after a choice.
RadioRow::RadioRow(const QString &symbol, const QString &label, const QString &help, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("radio-") + label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    m_mark = new SymbolIcon(QStringLiteral("circle"), BrandPalette::textSecondary, 16, this);
    // With a help text the row has several lines, so the mark sits at the top by the label; a
    // single line centres it.
    layout->addWidget(m_mark, 0, help.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop);
    if (!symbol.isEmpty()) {
        auto *icon = new SymbolIcon(symbol, BrandPalette::textPrimary, 16, this);
        // A fixed width lines up the labels of rows whose symbols differ in width.
        icon->setFixedWidth(18);
        layout->addWidget(icon);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(KitLabels::make(label, help.isEmpty() ? TextStyle::body : TextStyle::callout,
        BrandPalette::textPrimary, std::nullopt, this));
    if (!help.isEmpty())
        texts->addWidget(KitLabels::wrapping(help, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this));
    layout->addLayout(texts, 1);
    // Lets clicks on the icons and labels fall through to the button itself. It must come after
    // all children are created, because a widget added later would swallow the clicks over it.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RadioRow::setChosen(bool chosen)
{
    // Sets flag and mark together, which also corrects the flag after a click on a row that was
    // already chosen.
    setChecked(chosen);
    m_mark->setName(chosen ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"));
    m_mark->setColor(chosen ? BrandPalette::brandViolet : BrandPalette::textSecondary);
}

// This and the next three methods pass on the layout's answers, so the row grows taller when its
// help text wraps in a narrow sheet. They rely on the layout set in the constructor.
QSize RadioRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize RadioRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool RadioRow::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

int RadioRow::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

// Starts with an empty column inside the padding; the content is added to the box's layout by
// whoever creates it.
NoticeBox::NoticeBox(const QColor &fill, const std::optional<QColor> &outline, int padding, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_outline(outline)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(4);
}

void NoticeBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps it inside the
    // widget and sharp. A box 100 wide is drawn from 0.5 to 99.5, and its stroke fills exactly the
    // outermost pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(m_fill);
    painter.setPen(m_outline ? QPen(*m_outline, 1) : Qt::NoPen);
    painter.drawRoundedRect(box, 6, 6);
}

// The model must exist here and whenever `sync()` runs, as both use it directly; only the two
// signal handlers check that it is still there.
CredentialRow::CredentialRow(PublishSheet *model, CredentialType store, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(store)
{
    setObjectName(QStringLiteral("credentialRow-") + rawValue(store));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_status = new SymbolCaption(QStringLiteral("link"), BrandPalette::systemOrange, QString(), BrandPalette::systemOrange, this);
    m_status->setObjectName(QStringLiteral("credentialStatus"));
    layout->addWidget(m_status, 1, Qt::AlignVCenter);
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("credentialPicker"));
    QPointer guard(model);
    // `activated` is sent for a user's choice only, not when `sync()` sets the index from code.
    connect(m_picker, &QComboBox::activated, this, [this, guard](int index) {
        if (!guard)
            return;
        const QString id = m_picker->itemData(index).toString();
        // The first entry, "Choose…", carries an empty id, so picking it passes no credential
        // instead of an invalid id.
        guard->linkCredential(m_store, id.isEmpty() ? std::nullopt : std::optional(QUuid(id)));
    });
    layout->addWidget(m_picker);
    m_setUp = new BrandSecondaryButton(QStringLiteral("Set up now"), false, this);
    m_setUp->setObjectName(QStringLiteral("setUpNow"));
    m_setUp->setFont(TextStyles::font(TextStyle::caption, QFont::Bold));
    connect(m_setUp, &QPushButton::clicked, this, [this, guard] {
        if (!guard)
            return;
        // A key the keyring cannot tell about is unlocked, not made anew.
        if (guard->credentialStatus(m_store).kind == PublishSheet::CredentialStatus::Kind::keyringCannotTell)
            guard->actOnKeyring(m_store);
        else
            guard->setWizardStore(m_store);
    });
    layout->addWidget(m_setUp);
    sync();
}

void CredentialRow::sync()
{
    const PublishSheet::CredentialStatus status = m_model->credentialStatus(m_store);
    using Kind = PublishSheet::CredentialStatus::Kind;
    const QString symbol = status.kind == Kind::ready ? QStringLiteral("checkmark.seal.fill")
        : status.kind == Kind::chooseCredential       ? QStringLiteral("link")
        : status.kind == Kind::keyringCannotTell      ? QStringLiteral("lock.fill")
                                                      : QStringLiteral("exclamationmark.triangle.fill");
    const QColor tint = status.ready() ? BrandPalette::systemGreen : BrandPalette::systemOrange;
    m_status->show(symbol, tint, status.text, tint);

    const auto available = m_model->credentials(m_store);
    QList<std::pair<QString, QString>> items;
    for (const auto &credential : available)
        items.append({credential->name(), credential->id().toString()});
    // The list is rebuilt only when a name or id changed, order included; otherwise each sync
    // would clear the picker under the user's hands. Comparing names too means a renamed
    // credential is shown at once.
    if (items != m_pickerItems) {
        m_pickerItems = items;
        const QSignalBlocker quiet(m_picker);
        m_picker->clear();
        m_picker->addItem(QStringLiteral("Choose…"), QString());
        for (const auto &[name, id] : std::as_const(items))
            m_picker->addItem(name, id);
    }
    const auto linked = m_model->linkedCredentialID(m_store);
    // `findData()` gives -1 for an id that is not listed, and both that and no link fall back to
    // entry 0, "Choose…". With two credentials at entries 1 and 2, a link to the second selects 2.
    const int current = linked ? m_picker->findData(linked->toString()) : -1;
    {
        const QSignalBlocker quiet(m_picker);
        m_picker->setCurrentIndex(current < 0 ? 0 : current);
    }
    // Set on every sync because the names of either store can change it; both rows need syncing
    // for their widths to stay equal.
    m_picker->setFixedWidth(pickerWidth());
    m_picker->setVisible(available.size() >= 2);
    const bool keyring = status.kind == Kind::keyringCannotTell;
    m_setUp->setText(keyring ? KeyringDoubt::actionTitle(status.keyring) : QStringLiteral("Set up now"));
    // With no credential, or one that is not ready, the button shows and the picker hides. With
    // two or more the picker takes over, and the button joins it only when the keyring cannot
    // tell.
    m_setUp->setVisible(keyring || (available.size() < 2 && !status.ready()));
}

int CredentialRow::pickerWidth() const
{
    // One width for the pickers of both stores, from the longest entry either offers: they stand
    // one under the other at the sheet's trailing edge and so share their left edge too.
    QStringList entries {QStringLiteral("Choose…")};
    for (const CredentialType store : {CredentialType::appStoreConnect, CredentialType::googlePlay})
        for (const auto &credential : m_model->credentials(store))
            entries << credential->name();
    const QFontMetrics metrics = m_picker->fontMetrics();
    int longest = 0;
    for (const QString &entry : std::as_const(entries))
        longest = std::max(longest, metrics.horizontalAdvance(entry));
    QStyleOptionComboBox option;
    option.initFrom(m_picker);
    const QSize contents(longest, metrics.height());
    // The style adds the room for its frame and arrow to the bare text size, so the width suits
    // whichever desktop style is in use.
    const int width = m_picker->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, m_picker).width();
    // A very long name is cut short in the picker rather than squeezing the status beside it.
    return std::min(width, maxPickerWidth);
}
