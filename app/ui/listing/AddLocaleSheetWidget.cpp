#include "app/ui/listing/AddLocaleSheetWidget.h"

#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/listing/AddLocaleListModel.h"
#include "app/ui/listing/AddLocaleSheet.h"
#include "app/ui/listing/RowFaces.h"
#include "app/ui/kit/MediaParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QKeyEvent>
#include <QListView>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The outer room of the list: around all rows, and between two of them.
constexpr int listMargin = 8;
constexpr int rowGap = 2;
constexpr int plusGlyph = 18;

// The list's margin above the first row and below the last, the gap below the others: the room
// around a row's own box within its place in the view.
QMargins room(const QModelIndex &index)
{
    const bool last = index.row() + 1 == index.model()->rowCount();
    return {listMargin, index.row() == 0 ? listMargin : 0, listMargin, last ? listMargin : rowGap};
}

// One language row as it stands on screen: flag, name over code, the add button.
class LanguageRowFace : public QWidget
{
public:
    explicit LanguageRowFace(QWidget *parent)
        : QWidget(parent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(12, 6, 12, 6);
        h->setSpacing(10);
        m_labels = RowFaces::addLanguageLabels(h, 24);
        m_plus = new IconButton(QStringLiteral("plus.circle.fill"), QString(), 24, plusGlyph, this);
        m_plus->setColor(BrandPalette::brandViolet);
        h->addWidget(m_plus);
    }

    void show(const QModelIndex &index)
    {
        m_labels.show(LocaleCode(index.data(AddLocaleListModel::LocaleRole).toString()), index.data().toString());
        // A language just added keeps its row until the pointer leaves, with a check mark.
        const bool added = index.data(AddLocaleListModel::AddedRole).toBool();
        m_plus->setSymbol(added ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("plus.circle.fill"));
        m_plus->setColor(added ? BrandPalette::textSecondary : BrandPalette::brandViolet);
    }

    QRect plusGeometry() const { return m_plus->geometry(); }

private:
    RowFaces::LanguageLabels m_labels;
    IconButton *m_plus;
};

// A section's header: its symbol and title.
class HeaderFace : public QWidget
{
public:
    explicit HeaderFace(QWidget *parent)
        : QWidget(parent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(12, 10, 12, 4);
        h->setSpacing(6);
        m_icon = new SymbolIcon(QString(), BrandPalette::textSecondary, 11, this);
        h->addWidget(m_icon);
        m_title = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, QFont::Bold, this);
        h->addWidget(m_title);
        h->addStretch(1);
    }

    void show(const QModelIndex &index)
    {
        m_icon->setName(index.data(AddLocaleListModel::IconRole).toString());
        m_title->setText(index.data().toString());
    }

private:
    SymbolIcon *m_icon;
    QLabel *m_title;
};

// Draws each row from a hidden face widget laid out to the row's size, painting its parts as their
// own widgets would: a row looks as it did when rows were widgets, and the list holds none.
class AddLocaleRowDelegate : public QStyledItemDelegate
{
public:
    explicit AddLocaleRowDelegate(QAbstractItemView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_language(new LanguageRowFace(view))
        , m_header(new HeaderFace(view))
        , m_message(KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, view))
    {
        m_message->setContentsMargins(12, 8, 12, 8);
        for (QWidget *face : {static_cast<QWidget *>(m_language), static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_message)}) {
            face->hide();
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = qMax(0, m_view->viewport()->width() - 2 * listMargin);
        QWidget *face = faceFor(index);
        const int height = face == m_message ? m_message->heightForWidth(width) : face->sizeHint().height();
        Q_UNUSED(option)
        return {0, room(index).top() + height + room(index).bottom()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *face = faceFor(index);
        const QRect box = option.rect.marginsRemoved(room(index));
        RowFaces::layOut(face, box.size());
        painter->save();
        painter->translate(box.topLeft());
        RowFaces::paint(painter, face);
        painter->restore();
        // The current row's add button wears the focus ring its own button would.
        if (face == m_language && m_view->hasFocus() && m_view->currentIndex() == index
            && !index.data(AddLocaleListModel::AddedRole).toBool())
            RowFaces::focusRing(painter, m_language->plusGeometry().translated(box.topLeft()));
    }

    // The tip is the add button's: it shows over the button alone.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || faceFor(index) != m_language)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QRect box = option.rect.marginsRemoved(room(index));
        RowFaces::layOut(m_language, box.size());
        if (m_language->plusGeometry().translated(box.topLeft()).contains(event->pos()))
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::hideText();
        return true;
    }

private:
    QWidget *faceFor(const QModelIndex &index) const
    {
        switch (AddLocaleListModel::Kind(index.data(AddLocaleListModel::KindRole).toInt())) {
        case AddLocaleListModel::Kind::header:
            m_header->show(index);
            return m_header;
        case AddLocaleListModel::Kind::message:
            m_message->setText(index.data().toString());
            return m_message;
        case AddLocaleListModel::Kind::language:
            break;
        }
        m_language->show(index);
        return m_language;
    }

    QAbstractItemView *m_view;
    LanguageRowFace *m_language;
    HeaderFace *m_header;
    QLabel *m_message;
};

} // namespace

AddLocaleSheetWidget::AddLocaleSheetWidget(AddLocaleSheet *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("addLocaleSheet"));
    // The sheet's frame paints the surface and its rounded outline; the list stops short of the
    // bottom edge so its rows never run over it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    header->addWidget(KitLabels::make(tr("Add Language"), TextStyle::headline, BrandPalette::textPrimary));
    header->addStretch(1);
    m_count = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setMinimumWidth(0);
    m_count->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_count, 1);
    auto *doneButton = new BrandButton(tr("Done"), BrandButtonStyle {}, this);
    doneButton->setObjectName(QStringLiteral("done"));
    doneButton->setDefault(true);
    header->addWidget(doneButton);
    layout->addLayout(header);

    m_search = new LanguageSearchField(tr("Search languages"), 8, QMargins(12, 8, 12, 8), this);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 12);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addWidget(MediaParts::divider(this));

    m_rows = new AddLocaleListModel(m_model, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("languages"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new AddLocaleRowDelegate(m_list));
    RowFaces::setUpList(m_list);
    m_list->installEventFilter(this);
    EdgeFade::attachOverBackground(m_list);
    layout->addWidget(m_list, 1);

    // A click anywhere on a language row adds it; once the click is over, as the row goes.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_list->visualRect(index).marginsRemoved(room(index)).contains(m_releasedAt))
            addLater(index);
    });
    connect(m_list, &QAbstractItemView::entered, this, [this](const QModelIndex &index) {
        if (index.flags() & Qt::ItemIsEnabled)
            m_list->viewport()->setCursor(Qt::PointingHandCursor);
        else
            m_list->viewport()->unsetCursor();
    });
    connect(m_list, &QAbstractItemView::viewportEntered, this, [this] { m_list->viewport()->unsetCursor(); });
    connect(doneButton, &QPushButton::clicked, this, &AddLocaleSheetWidget::done);
    connect(m_search, &LanguageSearchField::textEdited, m_model, &AddLocaleSheet::setSearch);
    connect(m_model, &AddLocaleSheet::changed, this, &AddLocaleSheetWidget::sync);
    sync();
}

void AddLocaleSheetWidget::sync()
{
    m_search->setText(m_model->search());
    m_count->setText(m_model->countText());
}

void AddLocaleSheetWidget::addLater(const QModelIndex &index)
{
    QPersistentModelIndex row(index);
    QPointer<AddLocaleListModel> rows(m_rows);
    QMetaObject::invokeMethod(this, [rows, row] { if (rows && row.isValid()) rows->add(row); }, Qt::QueuedConnection);
}

bool AddLocaleSheetWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Space or Return on the current row adds its language, as the row's own button would.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_list->currentIndex().isValid())
                addLater(m_list->currentIndex());
            return true;
        }
    }
    // Where the click ends: the list's margins around the rows are no part of them.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_releasedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
    // Rows stay where they are while the pointer rests on them; languages added meanwhile go
    // once it leaves.
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
            m_model->setHoldsAdded(true);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            m_model->setHoldsAdded(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
