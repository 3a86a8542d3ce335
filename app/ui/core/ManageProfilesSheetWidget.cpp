/*
 * Draws the list of profiles as a sheet and hands the user's clicks to the model, which holds the
 * state. The constructor builds the fixed parts once and ends with sync, and from then on the
 * model's changed signal runs sync again. sync calls rebuildRows when the model's profiles differ
 * from those last built, and otherwise only refreshes the rows, notes and busy state already
 * there. A click does not touch a row itself: it calls the model, and the view follows with the
 * next changed.
 */
#include "app/ui/core/ManageProfilesSheetWidget.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/core/ManageProfilesSheet.h"
#include "app/ui/core/ProfileAvatar.h"
#include "app/ui/core/ProfileSheetChrome.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A 28 × 28 button drawn as one symbol.
class SymbolButton : public QPushButton
{
public:
    SymbolButton(const QString &symbol, const QColor &color, QWidget *parent)
        : QPushButton(parent)
        , m_symbol(symbol)
        , m_color(color)
    {
        // The paint code relies on this size: the symbol's 16 px square starts at 6, and 6 + 16 +
        // 6 = 28 keeps it centred.
        setFixedSize(28, 28);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Replaces the button's own painting and does not call the base class, so no frame or text of
    // QPushButton appears. The button therefore needs an accessible name from whoever creates it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() && isEnabled())
            painter.fillRect(rect(), QColor(255, 255, 255, 20));
        QColor color = m_color;
        // Sets the alpha outright and does not multiply it: a colour with alpha 158 of 255 (about
        // 0.62) and an opaque one both end up at 0.35.
        if (!isEnabled())
            color.setAlphaF(0.35);
        SymbolCatalog::paint(painter, m_symbol, QRectF(6, 6, 16, 16), color);
    }

private:
    QString m_symbol;
    QColor m_color;
};

// The list's panel: a rounded, faintly filled rectangle with a thin outline.
class GlassList : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
        painter.setBrush(QColor(255, 255, 255, 14));
        // A 1 px pen is centred on the path, so the half pixel inset puts the line on whole
        // pixels: in a widget 300 wide the path runs from 0.5 to 299.5 and the line covers 0 to
        // 300, with nothing cut off at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// A wrapping label in the palette's placeholder colour. As plain text, characters such as < appear
// as they are and are not read as markup.
QLabel *captionText(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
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

    auto *done = new QPushButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    // Reparents the button to the chrome, so it is disabled along with the chrome while a delete
    // runs.
    m_chrome->addTrailing(done);

    QLabel *intro = captionText(QStringLiteral("intro"), this);
    intro->setText(ManageProfilesSheet::intro());
    m_chrome->addContent(intro);

    m_list = new GlassList(this);
    m_list->setObjectName(QStringLiteral("profileList"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_chrome->addContent(m_list);

    m_mainNote = captionText(QStringLiteral("mainProfileNote"), this);
    m_chrome->addContent(m_mainNote);

    auto *newProfile = new QPushButton(tr("New Profile"), this);
    newProfile->setObjectName(QStringLiteral("newProfile"));
    m_chrome->addContent(newProfile, Qt::AlignLeft);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("deleteError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #FF6961;"));
    m_chrome->addContent(m_error);

    // While a delete runs: everything disabled, a spinner over the sheet.
    m_busy = new QWidget(this);
    // A child of the sheet and not of the chrome, so disabling the chrome leaves the spinner
    // enabled. It is in no layout either, which is why resizeEvent has to size it.
    m_busy->setObjectName(QStringLiteral("deleting"));
    auto *busyLayout = new QVBoxLayout(m_busy);
    auto *spinner = new QProgressBar(m_busy);
    // An empty range turns the progress bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_busy->hide();

    connect(done, &QPushButton::clicked, m_model, &ManageProfilesSheet::close);
    connect(newProfile, &QPushButton::clicked, m_model, &ManageProfilesSheet::newProfile);
    // Connected before the first sync, which fills the rows and texts that the constructor left
    // empty.
    connect(m_model, &ManageProfilesSheet::changed, this, &ManageProfilesSheetWidget::sync);
    sync();
}

// Stretches the busy overlay over the whole sheet, since no layout does so.
void ManageProfilesSheetWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_busy->setGeometry(rect());
}

// Empties the list and builds one row per profile, with dividers only between rows: three profiles
// give five layout items. It also records in m_built what the rows stand for and in m_rowWidgets
// the parts that sync updates later.
void ManageProfilesSheetWidget::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // takeAt hands over the item, and deleting an item does not delete its widget, so both
        // have to go. Deleting the row takes its labels, buttons and their connections with it.
        delete item->widget();
        delete item;
    }
    // The entries point into the rows just deleted, so they must be dropped before anything reads
    // them again.
    m_rowWidgets.clear();
    // Kept for the comparison in sync; without it the next changed would rebuild the rows again.
    m_built = m_model->profiles();
    bool first = true;
    for (const Profile &profile : std::as_const(m_built)) {
        if (!first) {
            auto *divider = new QFrame(m_list);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,20); border: none;"));
            m_rows->addWidget(divider);
        }
        first = false;
        auto *row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("profileRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(12);
        h->addWidget(new ProfileAvatar(profile, 40, row));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *name = new QLabel(profile.name, row);
        // A profile's name is the user's own text, so a name like <b>A</b> must show as typed.
        name->setTextFormat(Qt::PlainText);
        QFont headline = name->font();
        headline.setWeight(QFont::DemiBold);
        name->setFont(headline);
        texts->addWidget(name);
        auto *inUse = new QLabel(tr("In use"), row);
        inUse->setStyleSheet(QStringLiteral("color: #30D158;"));
        texts->addWidget(inUse);
        h->addLayout(texts, 1);
        h->addSpacing(8);
        auto *edit = new SymbolButton(QStringLiteral("square.and.pencil"), QColor(255, 255, 255, 158), row);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setToolTip(tr("Rename or change picture"));
        edit->setAccessibleName(tr("Edit ") + profile.name);
        h->addWidget(edit);
        // Stays null for the main profile, whose row has no delete button; sync tests for this
        // before it touches the button.
        QPushButton *remove = nullptr;
        if (ManageProfilesSheet::isMain(profile)) {
            h->addSpacing(28);
        } else {
            remove = new SymbolButton(QStringLiteral("trash"), QColor(0xFF, 0x45, 0x3A), row);
            remove->setObjectName(QStringLiteral("delete"));
            remove->setAccessibleName(tr("Delete ") + profile.name);
            h->addWidget(remove);
            // The lambda holds its own copy of the profile, so a click still names the right one
            // whatever happens to m_built.
            connect(remove, &QPushButton::clicked, m_model, [this, profile] { m_model->requestDelete(profile); });
        }
        connect(edit, &QPushButton::clicked, m_model, [this, profile] { m_model->edit(profile); });
        m_rows->addWidget(row);
        m_rowWidgets.append({profile, inUse, remove});
    }
}

// Brings the whole view in line with the model and can be run at any time, as it reads the state
// afresh and keeps none of its own beyond the built rows. The rows come first, because the loop
// below needs widgets that match the current profiles.
void ManageProfilesSheetWidget::sync()
{
    if (m_built != m_model->profiles())
        rebuildRows();
    for (const Row &row : std::as_const(m_rowWidgets)) {
        row.inUse->setVisible(m_model->isActive(row.profile));
        if (row.remove) {
            row.remove->setEnabled(m_model->canDelete(row.profile));
            row.remove->setToolTip(m_model->deleteTooltip(row.profile));
        }
    }
    m_mainNote->setText(m_model->mainProfileNote());
    // With no error the label gets an empty text and is hidden, so an old message does not linger.
    m_error->setText(m_model->deleteError().value_or(QString()));
    m_error->setVisible(m_model->deleteError().has_value());
    // Disabling the chrome disables everything inside it: Done, New Profile and the buttons of the
    // rows.
    m_chrome->setEnabled(!m_model->deleting());
    m_busy->setVisible(m_model->deleting());
    // Keeps the overlay above the chrome, its sibling, which covers the same area.
    m_busy->raise();
}
