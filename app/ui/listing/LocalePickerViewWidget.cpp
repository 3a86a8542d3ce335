#include "app/ui/listing/LocalePickerViewWidget.h"

#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/listing/AddLocaleSheet.h"
#include "app/ui/listing/AddLocaleSheetWidget.h"
#include "app/ui/listing/LocalePickerListModel.h"
#include "app/ui/listing/LocalePickerView.h"
#include "app/ui/listing/RowFaces.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor starYellow {0xFF, 0xCC, 0x00};
// The hairline between two rows starts at the name column.
constexpr int dividerInset = 50;

bool isLast(const QModelIndex &index)
{
    return index.row() + 1 == index.model()->rowCount();
}

// A row's own box within its place in the view: the hairline below it is not part of it.
QRect boxOf(const QRect &place, const QModelIndex &index)
{
    return place.adjusted(0, 0, 0, isLast(index) ? 0 : -1);
}

// One chosen language as it stands on screen: flag, name over code, the star and the trash.
class LanguageRowFace : public QWidget
{
public:
    explicit LanguageRowFace(QWidget *parent)
        : QWidget(parent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(10);
        m_labels = RowFaces::addLanguageLabels(h, 28);
        m_star = new IconButton(QStringLiteral("star"), QString(), 24, 15, this);
        h->addWidget(m_star);
        m_trash = new IconButton(QStringLiteral("trash"), QString(), 24, 15, this);
        h->addWidget(m_trash);
    }

    void show(const QModelIndex &index)
    {
        m_labels.show(LocaleCode(index.data(LocalePickerListModel::LocaleRole).toString()), index.data().toString());
        const bool isDefault = index.data(LocalePickerListModel::DefaultRole).toBool();
        m_star->setSymbol(isDefault ? QStringLiteral("star.fill") : QStringLiteral("star"));
        m_star->setColor(isDefault ? starYellow : BrandPalette::textSecondary);
        const bool canDelete = index.data(LocalePickerListModel::CanDeleteRole).toBool();
        m_trash->setColor(canDelete ? BrandPalette::withOpacity(BrandPalette::systemRed, 0.85)
                                    : BrandPalette::withOpacity(BrandPalette::textSecondary, 0.4));
        m_trash->setEnabled(canDelete);
    }

    QRect starGeometry() const { return m_star->geometry(); }
    QRect trashGeometry() const { return m_trash->geometry(); }

private:
    RowFaces::LanguageLabels m_labels;
    IconButton *m_star;
    IconButton *m_trash;
};

// Draws each row from a hidden face laid out to the row's size (see RowFaces), with the hairline
// below every row but the last; the message row is a wrapping label.
class LocalePickerRowDelegate : public QStyledItemDelegate
{
public:
    enum class Part { none, star, trash };

    explicit LocalePickerRowDelegate(QAbstractItemView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_language(new LanguageRowFace(view))
        , m_message(KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, view))
    {
        // Polished first: a frame polished at its small first size drops margins taller than itself.
        m_message->ensurePolished();
        m_message->setContentsMargins(16, 16, 16, 16);
        m_language->hide();
        m_message->hide();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        QWidget *face = faceFor(index);
        const int height = face == m_message ? m_message->heightForWidth(m_view->viewport()->width())
                                             : face->sizeHint().height();
        return {0, height + (isLast(index) ? 0 : 1)};
    }

    // What the rows ask for as they would stand in a column: the faces' own size hints.
    QSize contentSizeHint() const
    {
        const QAbstractItemModel *model = m_view->model();
        QSize out(0, 0);
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QSize face = faceFor(index)->sizeHint();
            out.setWidth(qMax(out.width(), face.width()));
            out.rheight() += face.height() + (isLast(index) ? 0 : 1);
        }
        return out;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *face = faceFor(index);
        const QRect box = boxOf(option.rect, index);
        RowFaces::layOut(face, box.size());
        painter->save();
        painter->translate(box.topLeft());
        RowFaces::paint(painter, face);
        painter->restore();
        if (!isLast(index))
            painter->fillRect(QRect(option.rect.left() + dividerInset, box.bottom() + 1, option.rect.width() - dividerInset, 1),
                BrandPalette::hairline);
        // The current row's star wears the focus ring its own button would.
        if (face == m_language && m_view->hasFocus() && m_view->currentIndex() == index)
            RowFaces::focusRing(painter, m_language->starGeometry().translated(box.topLeft()));
    }

    // The star's and the trash's square in the view's coordinates; empty for the message.
    QRect partRect(const QModelIndex &index, Part part) const
    {
        if (part == Part::none || faceFor(index) != m_language)
            return {};
        const QRect box = boxOf(m_view->visualRect(index), index);
        RowFaces::layOut(m_language, box.size());
        const QRect square = part == Part::star ? m_language->starGeometry() : m_language->trashGeometry();
        return square.translated(box.topLeft());
    }

    Part partAt(const QModelIndex &index, QPoint at) const
    {
        for (Part part : {Part::star, Part::trash}) {
            if (partRect(index, part).contains(at))
                return part;
        }
        return Part::none;
    }

    // The tips are the buttons': each shows over its own square alone.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &, const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const Part part = partAt(index, event->pos());
        if (part == Part::none) {
            QToolTip::hideText();
            return true;
        }
        const int role = part == Part::star ? LocalePickerListModel::StarTipRole : LocalePickerListModel::TrashTipRole;
        QToolTip::showText(event->globalPos(), index.data(role).toString(), view->viewport(), partRect(index, part));
        return true;
    }

private:
    QWidget *faceFor(const QModelIndex &index) const
    {
        if (LocalePickerListModel::Kind(index.data(LocalePickerListModel::KindRole).toInt())
            == LocalePickerListModel::Kind::message) {
            m_message->setText(index.data().toString());
            return m_message;
        }
        m_language->show(index);
        return m_language;
    }

    QAbstractItemView *m_view;
    LanguageRowFace *m_language;
    QLabel *m_message;
};

// The list asks for the room its rows take in a column, up to a bound, as a scrolled column of
// rows does; measured once, when first asked, so the picker keeps the room it was laid out with
// while languages come and go.
class LanguageListView : public QListView
{
public:
    using QListView::QListView;

    QSize sizeHint() const override
    {
        if (!m_hint) {
            auto *rows = static_cast<LocalePickerRowDelegate *>(itemDelegate());
            const int line = fontMetrics().height();
            const int frame = 2 * frameWidth();
            m_hint = (rows->contentSizeHint() + QSize(frame, frame)).boundedTo(QSize(36 * line, 24 * line));
        }
        return *m_hint;
    }

private:
    mutable std::optional<QSize> m_hint;
};

} // namespace

LocalePickerViewWidget::LocalePickerViewWidget(LocalePickerView *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("localePicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QHBoxLayout;
    m_bar = top;
    top->setContentsMargins(12, 12, 12, 12);
    top->setSpacing(10);
    m_search = new LanguageSearchField(tr("Search supported languages"), 6, QMargins(8, 6, 8, 6), this);
    auto *add = new BrandButton(tr("Add Language"), BrandButtonStyle {}, this);
    m_add = add;
    add->setObjectName(QStringLiteral("addLanguage"));
    add->setSymbol(QStringLiteral("plus"));
    // Laid out by its capsule all round: the bar's 12 points and the 10 to the field are the
    // capsule's, and the field stands level with it. The glow lies in the bar's padding.
    CapsuleLayout::byCapsule(add);
    const QMargins room = add->buttonStyle().margins();
    m_search->setFixedHeight(add->sizeHint().height() - room.top() - room.bottom());
    top->addWidget(m_search, 1);
    top->addWidget(add);
    layout->addLayout(top);
    layout->addWidget(MediaParts::divider(this));

    m_rows = new LocalePickerListModel(m_model, this);
    m_list = new LanguageListView(this);
    m_list->setObjectName(QStringLiteral("languageList"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new LocalePickerRowDelegate(m_list));
    RowFaces::setUpList(m_list);
    // Reached by Tab, as the row buttons were; a click acts without taking the focus, as theirs did.
    m_list->setFocusPolicy(Qt::TabFocus);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list, 1);
    // A row cut by the list's edge fades into the background while more lies beyond.
    EdgeFade::attachOverBackground(m_list);

    layout->addWidget(MediaParts::divider(this));
    m_footer = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_footer);

    connect(m_search, &LanguageSearchField::textEdited, m_model, &LocalePickerView::setSearch);
    connect(add, &QPushButton::clicked, this, [this] { m_model->setShowingAddSheet(true); });
    connect(m_model, &LocalePickerView::changed, this, &LocalePickerViewWidget::sync);
    connect(m_model, &LocalePickerView::deleteQuestionRequested, this, &LocalePickerViewWidget::askDelete);
    sync();
}

int LocalePickerViewWidget::setSideInset(int inset)
{
    QMargins bar = m_bar->contentsMargins();
    bar.setLeft(inset);
    bar.setRight(inset);
    m_bar->setContentsMargins(bar);
    QMargins footer = m_footer->contentsMargins();
    footer.setLeft(inset);
    footer.setRight(inset);
    m_footer->setContentsMargins(footer);
    // The Add Language capsule then ends at the picker's edge: the picker reaches past its column
    // by the rest of the glow's room, its own content staying in the column.
    const int room = std::max(0, m_add->glowRoom().right() - inset);
    CapsuleLayout::holdsGlows(this);
    CapsuleLayout::holdGlows(this, room);
    return room;
}

void LocalePickerViewWidget::sync()
{
    m_search->setText(m_model->search());
    m_footer->setText(m_model->footerText());
    if (m_model->showingAddSheet() && !m_sheet)
        showAddSheet();
}

void LocalePickerViewWidget::starLater(const QModelIndex &index)
{
    QPersistentModelIndex row(index);
    QPointer<LocalePickerListModel> rows(m_rows);
    QMetaObject::invokeMethod(this, [rows, row] { if (rows && row.isValid()) rows->star(row); }, Qt::QueuedConnection);
}

void LocalePickerViewWidget::askDeleteLater(const QModelIndex &index)
{
    QPersistentModelIndex row(index);
    QPointer<LocalePickerListModel> rows(m_rows);
    QMetaObject::invokeMethod(this, [rows, row] { if (rows && row.isValid()) rows->askDelete(row); }, Qt::QueuedConnection);
}

bool LocalePickerViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    using Part = LocalePickerRowDelegate::Part;
    auto *rows = static_cast<LocalePickerRowDelegate *>(m_list->itemDelegate());
    // Space or Return on the current row stars it, Delete or Backspace asks to remove it: the
    // actions of the row's two buttons.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = m_list->currentIndex();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (current.isValid())
                starLater(current);
            return true;
        }
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            if (current.isValid())
                askDeleteLater(current);
            return true;
        }
    }
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_pressedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
            break;
        case QEvent::MouseButtonRelease: {
            // A button's click: pressed and let go on the same square.
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = m_list->indexAt(at);
            if (mouse->button() == Qt::LeftButton && index.isValid() && index == m_list->indexAt(m_pressedAt)) {
                const Part part = rows->partAt(index, at);
                if (part != Part::none && part == rows->partAt(index, m_pressedAt)) {
                    if (part == Part::star)
                        starLater(index);
                    else
                        askDeleteLater(index);
                }
            }
            break;
        }
        case QEvent::MouseMove: {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = m_list->indexAt(at);
            const Part part = index.isValid() ? rows->partAt(index, at) : Part::none;
            const bool acts = part == Part::star
                || (part == Part::trash && index.data(LocalePickerListModel::CanDeleteRole).toBool());
            if (acts)
                m_list->viewport()->setCursor(Qt::PointingHandCursor);
            else
                m_list->viewport()->unsetCursor();
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LocalePickerViewWidget::showAddSheet()
{
    SheetHost *host = SheetHost::of(this);
    if (!host) {
        m_model->setShowingAddSheet(false);
        return;
    }
    auto *sheetModel = new AddLocaleSheet(m_model->selection());
    auto *sheet = new AddLocaleSheetWidget(sheetModel);
    m_sheet = sheet;
    sheetModel->setParent(sheet);
    connect(sheet, &AddLocaleSheetWidget::done, host, [host, sheet] { host->dismiss(sheet); });
    QPointer<LocalePickerView> model(m_model);
    connect(host, &SheetHost::dismissed, sheet, [model, sheet](QWidget *content) {
        if (content == sheet && model)
            model->setShowingAddSheet(false);
    });
    host->present(sheet, {QSize(520, 620), QSize(480, 540)}, this);
}

void LocalePickerViewWidget::askDelete()
{
    const auto question = m_model->deleteQuestion();
    if (!question)
        return;
    Alert alert {question->title, question->message,
        {{tr("Remove"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}}};
    QPointer<LocalePickerViewWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        if (!self)
            return;
        if (button == 0)
            self->m_model->confirmDelete();
        else
            self->m_model->cancelDelete();
    });
}
