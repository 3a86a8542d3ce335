#include "app/ui/listing/LocalePickerViewWidget.h"

#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/listing/AddLocaleSheet.h"
#include "app/ui/listing/AddLocaleSheetWidget.h"
#include "app/model/LanguageNames.h"
#include "app/ui/listing/LocalePickerView.h"
#include "app/ui/kit/MediaParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor starYellow {0xFF, 0xCC, 0x00};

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
    top->setContentsMargins(12, 12, 12, 12);
    top->setSpacing(10);
    m_search = new LanguageSearchField(tr("Search supported languages"), 6, QMargins(8, 6, 8, 6), this);
    auto *add = new BrandButton(tr("Add Language"), BrandButtonStyle {}, this);
    add->setObjectName(QStringLiteral("addLanguage"));
    add->setSymbol(QStringLiteral("plus"));
    // The field stands level with the button's capsule, not with its shadow's room around it.
    const QMargins room = add->buttonStyle().margins();
    m_search->setFixedHeight(add->sizeHint().height() - room.top() - room.bottom());
    auto *band = new QVBoxLayout;
    band->setContentsMargins(0, room.top(), 0, room.bottom());
    band->addWidget(m_search);
    top->addLayout(band, 1);
    top->addWidget(add);
    layout->addLayout(top);
    layout->addWidget(MediaParts::divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("languageList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport's content only: a rule that reached the scroll bars would drop their kit look.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    layout->addWidget(MediaParts::divider(this));
    m_footer = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_footer);

    connect(m_search, &LanguageSearchField::textEdited, m_model, &LocalePickerView::setSearch);
    connect(add, &QPushButton::clicked, this, [this] { m_model->setShowingAddSheet(true); });
    connect(m_model, &LocalePickerView::changed, this, &LocalePickerViewWidget::sync);
    sync();
}

void LocalePickerViewWidget::sync()
{
    m_search->setText(m_model->search());
    QStringList keys;
    for (const LocalePickerView::Row &row : m_model->rows())
        keys << row.id() + QLatin1String(row.isDefault ? "*" : "") + QLatin1String(row.canDelete ? "" : "!");
    const QString empty = m_model->emptyText();
    if (!empty.isEmpty())
        keys = {QStringLiteral("empty:") + empty};
    if (keys != m_builtRows) {
        m_builtRows = keys;
        rebuildRows();
    }
    m_footer->setText(m_model->footerText());
    if (m_model->showingAddSheet() && !m_sheet)
        showAddSheet();
    if (m_model->pendingDelete() && !m_asking)
        askDelete();
}

void LocalePickerViewWidget::rebuildRows()
{
    MediaParts::clear(m_rows);
    const QString empty = m_model->emptyText();
    if (!empty.isEmpty()) {
        QLabel *text = KitLabels::wrapping(empty, TextStyle::callout, BrandPalette::textSecondary);
        text->setObjectName(QStringLiteral("emptyText"));
        text->setContentsMargins(16, 16, 16, 16);
        m_rows->addWidget(text);
        return;
    }
    const QList<LocalePickerView::Row> rows = m_model->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const LocalePickerView::Row &r = rows[i];
        auto *row = new QWidget;
        row->setObjectName(r.id());
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(10);
        QLabel *flag = KitLabels::make(LocaleCode::flag(r.locale), TextStyle::title3, BrandPalette::textPrimary);
        flag->setFixedWidth(28);
        flag->setAlignment(Qt::AlignCenter);
        h->addWidget(flag);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(KitLabels::make(
            LanguageNames::systemLanguageName(r.locale), TextStyle::body, BrandPalette::textPrimary));
        QLabel *code = KitLabels::make(r.locale.rawValue, TextStyle::caption, BrandPalette::textSecondary);
        code->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        names->addWidget(code);
        h->addLayout(names, 1);
        auto *star = new IconButton(r.isDefault ? QStringLiteral("star.fill") : QStringLiteral("star"),
            r.isDefault ? tr("Default locale") : tr("Set as default locale"), 24, 15, row);
        star->setObjectName(QStringLiteral("star"));
        star->setColor(r.isDefault ? starYellow : BrandPalette::textSecondary);
        h->addWidget(star);
        auto *trash = new IconButton(QStringLiteral("trash"),
            r.canDelete ? tr("Remove language") : tr("At least one language is required"), 24, 15, row);
        trash->setObjectName(QStringLiteral("remove"));
        trash->setColor(r.canDelete ? BrandPalette::withOpacity(BrandPalette::systemRed, 0.85)
                                    : BrandPalette::withOpacity(BrandPalette::textSecondary, 0.4));
        trash->setEnabled(r.canDelete);
        h->addWidget(trash);
        const LocaleCode locale = r.locale;
        connect(star, &QAbstractButton::clicked, m_model, [this, locale] { m_model->star(locale); });
        connect(trash, &QAbstractButton::clicked, m_model, [this, locale] { m_model->askDelete(locale); });
        m_rows->addWidget(row);
        if (i + 1 < rows.size()) {
            // Lined up with the name column.
            auto *line = new QWidget;
            auto *lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(50, 0, 0, 0);
            lineRow->addWidget(MediaParts::divider(line));
            m_rows->addWidget(line);
        }
    }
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
    host->present(sheet, {QSize(520, 620), QSize(480, 540)});
}

void LocalePickerViewWidget::askDelete()
{
    const auto question = m_model->deleteQuestion();
    if (!question)
        return;
    m_asking = true;
    Alert alert {question->title, question->message,
        {{tr("Remove"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}}};
    QPointer<LocalePickerViewWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        if (!self)
            return;
        self->m_asking = false;
        if (button == 0)
            self->m_model->confirmDelete();
        else
            self->m_model->cancelDelete();
    });
}
