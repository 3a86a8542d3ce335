#include "app/ui/listing/AddLocaleSheetWidget.h"

#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/listing/AddLocaleSheet.h"
#include "app/model/LanguageNames.h"
#include "app/ui/kit/MediaParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A row that adds its language when clicked anywhere.
class AddRowWidget : public QWidget
{
public:
    AddRowWidget(const LocaleCode &locale, std::function<void()> onAdd, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onAdd(std::move(onAdd))
    {
        setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(12, 6, 12, 6);
        h->setSpacing(10);
        QLabel *flag = KitLabels::make(LocaleCode::flag(locale), TextStyle::title3, BrandPalette::textPrimary);
        flag->setFixedWidth(24);
        flag->setAlignment(Qt::AlignCenter);
        h->addWidget(flag);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(
            KitLabels::make(LanguageNames::systemLanguageName(locale), TextStyle::body, BrandPalette::textPrimary));
        QLabel *code = KitLabels::make(locale.rawValue, TextStyle::caption, BrandPalette::textSecondary);
        code->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        names->addWidget(code);
        h->addLayout(names, 1);
        auto *plus = new IconButton(QStringLiteral("plus.circle.fill"), AddLocaleSheetWidget::tr("Add language"), 24, 18, this);
        plus->setObjectName(QStringLiteral("add"));
        plus->setColor(BrandPalette::brandViolet);
        h->addWidget(plus);
        QObject::connect(plus, &QAbstractButton::clicked, this, [this] { m_onAdd(); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onAdd();
    }

private:
    std::function<void()> m_onAdd;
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

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("languages"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport's content only: a rule that reached the scroll bars would drop their kit look.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    m_list = new QVBoxLayout;
    m_list->setSpacing(2);
    column->addLayout(m_list);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    connect(doneButton, &QPushButton::clicked, this, &AddLocaleSheetWidget::done);
    connect(m_search, &LanguageSearchField::textEdited, m_model, &AddLocaleSheet::setSearch);
    connect(m_model, &AddLocaleSheet::changed, this, &AddLocaleSheetWidget::sync);
    sync();
}

void AddLocaleSheetWidget::sync()
{
    m_search->setText(m_model->search());
    m_count->setText(m_model->countText());
    QStringList keys;
    for (const AddLocaleSheet::Section &section : m_model->sections()) {
        keys << section.title + u'|' + section.message;
        for (const AddLocaleSheet::Row &row : section.rows)
            keys << row.id;
    }
    if (keys != m_built) {
        m_built = keys;
        rebuild();
    }
}

void AddLocaleSheetWidget::rebuild()
{
    MediaParts::clear(m_list);
    for (const AddLocaleSheet::Section &section : m_model->sections()) {
        if (!section.icon.isEmpty()) {
            auto *header = new QWidget;
            auto *h = new QHBoxLayout(header);
            h->setContentsMargins(12, 10, 12, 4);
            h->setSpacing(6);
            h->addWidget(new SymbolIcon(section.icon, BrandPalette::textSecondary, 11, header));
            h->addWidget(
                KitLabels::make(section.title, TextStyle::caption, BrandPalette::textSecondary, QFont::Bold, header));
            h->addStretch(1);
            m_list->addWidget(header);
        }
        if (!section.message.isEmpty()) {
            QLabel *text = KitLabels::wrapping(section.message, TextStyle::callout, BrandPalette::textSecondary);
            text->setObjectName(QStringLiteral("message"));
            text->setContentsMargins(12, 8, 12, 8);
            m_list->addWidget(text);
        }
        for (const AddLocaleSheet::Row &row : section.rows) {
            const LocaleCode locale = row.locale;
            QPointer<AddLocaleSheet> model(m_model);
            auto *widget = new AddRowWidget(locale, [model, locale] {
                // Adding rebuilds the list, this row included: do it once the click is over.
                if (!model)
                    return;
                QMetaObject::invokeMethod(
                    model.data(), [model, locale] { if (model) model->add(locale); }, Qt::QueuedConnection);
            });
            widget->setObjectName(row.id);
            m_list->addWidget(widget);
        }
    }
}
