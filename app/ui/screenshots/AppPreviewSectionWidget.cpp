/*
 * Draws the App Previews section as nested widgets: the foldable section, a card per device that
 * also takes drops, and a row per stored movie. User actions go down to the models, and the
 * models' changed signals come back to a sync method on each level, which reads the state anew. A
 * card builds its list again only when its files, its refresh counter or its import state differ
 * from the last build. It owns the row models and carries them over by file path, so a running
 * conversion survives the rebuild while the row widgets are replaced.
 */
#include "app/ui/screenshots/AppPreviewSectionWidget.h"

#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/screenshots/AppPreviewSection.h"
#include "app/ui/kit/MediaParts.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// URLs that aren't local files, such as a dragged web link, are left out without a message. The
// list may come out empty; addPreviews then stores nothing and just clears the earlier refusals.
QList<QString> localFiles(const QList<QUrl> &urls)
{
    QList<QString> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// One stored preview: thumbnail, name, facts, problems, Convert and remove.
class AppPreviewRowWidget : public QWidget
{
public:
    AppPreviewRowWidget(AppPreviewRow *row, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_row(row)
    {
        setObjectName(row->fileName());
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(8, 8, 8, 8);
        h->setSpacing(10);
        m_thumb = new QLabel(this);
        // The crop and the placeholder in sync are worked out for these 44 by 60 pixels, so the
        // numbers must change together.
        m_thumb->setFixedSize(44, 60);
        m_thumb->setAlignment(Qt::AlignCenter);
        h->addWidget(m_thumb, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        QLabel *name = KitLabels::make(row->fileName(), TextStyle::caption, BrandPalette::textPrimary);
        name->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        texts->addWidget(name);
        m_facts = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::textSecondary);
        m_facts->setObjectName(QStringLiteral("facts"));
        texts->addWidget(m_facts);
        m_ready = new SymbolLabel(QStringLiteral("checkmark.seal.fill"), tr("Ready for the App Store"), TextStyle::caption,
            BrandPalette::systemGreen);
        m_ready->setObjectName(QStringLiteral("ready"));
        texts->addWidget(m_ready);
        m_problems = new QVBoxLayout;
        m_problems->setSpacing(2);
        texts->addLayout(m_problems);
        m_error = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemRed);
        m_error->setObjectName(QStringLiteral("convertError"));
        texts->addWidget(m_error);
        h->addLayout(texts, 1);
        h->addSpacing(8);
        m_convert = new BrandSecondaryButton(tr("Convert"), false, this);
        m_convert->setObjectName(QStringLiteral("convert"));
        m_convert->setSymbol(QStringLiteral("wand.and.rays"));
        h->addWidget(m_convert, 0, Qt::AlignTop);
        m_remove = new IconButton(QStringLiteral("trash"), tr("Remove this preview"), 26, 15, this);
        m_remove->setObjectName(QStringLiteral("remove"));
        m_remove->setColor(BrandPalette::systemRed);
        h->addWidget(m_remove, 0, Qt::AlignTop);
        // The task's end needs no handling here, because the row reports progress, result and
        // error through its changed signal. With the row as context the click does nothing once
        // the row is gone.
        connect(m_convert, &QPushButton::clicked, row, [row] { QCoro::connect(row->convert(), row, [] {}); });
        connect(m_remove, &QAbstractButton::clicked, row, [row] { row->remove(); });
        // This widget is the context, so the connection ends with it while the row may live on and
        // be shown by a new widget.
        connect(row, &AppPreviewRow::changed, this, [this] { sync(); });
        sync();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, BrandPalette::withOpacity(Qt::white, 0.05));
    }

private:
    void sync()
    {
        if (!m_row->thumbnail().isNull()) {
            // Scaled to cover the well, then cut from the middle. A portrait image of 886×1920
            // becomes 44×95, and the cut starts at x 0 and y (95 - 60) / 2 = 17.
            const QPixmap pixmap = QPixmap::fromImage(m_row->thumbnail())
                                       .scaled(m_thumb->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            m_thumb->setPixmap(pixmap.copy((pixmap.width() - 44) / 2, (pixmap.height() - 60) / 2, 44, 60));
        } else {
            QPixmap placeholder(44, 60);
            placeholder.fill(Qt::transparent);
            QPainter p(&placeholder);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(0, 0, 44, 60), 6, 6);
            p.fillPath(path, BrandPalette::withOpacity(Qt::white, 0.08));
            SymbolIcon symbol(QStringLiteral("film"), BrandPalette::textSecondary, 18);
            symbol.resize(18, 18);
            // Centres the 18 pixel symbol: (44 - 18) / 2 = 13 and (60 - 18) / 2 = 21.
            symbol.render(&p, QPoint(13, 21));
            // The painter has to finish before the pixmap it draws on is handed to the label.
            p.end();
            m_thumb->setPixmap(placeholder);
        }
        const auto facts = m_row->factsLine();
        m_facts->setVisible(facts.has_value());
        m_facts->setText(facts.value_or(QString()));
        m_ready->setVisible(m_row->isReady());
        // The problem labels are made anew on each sync, so the old ones have to go first or they
        // would pile up.
        MediaParts::clear(m_problems);
        for (const AppPreviewCheck::Problem &problem : m_row->problems()) {
            m_problems->addWidget(KitLabels::wrapping(problem.message, TextStyle::caption,
                problem.fixable ? BrandPalette::systemOrange : BrandPalette::systemRed));
        }
        m_error->setVisible(m_row->convertError().has_value());
        m_error->setText(m_row->convertError().value_or(QString()));
        // During a conversion the row keeps its old facts until the reload, so the button stays
        // visible with its spinner. It goes away once the new facts show no problems.
        m_convert->setVisible(m_row->showsConvert());
        m_convert->setEnabled(!m_row->converting());
        m_convert->setText(m_row->converting() ? tr("Converting…") : tr("Convert"));
        m_convert->setSpinner(m_row->converting());
        m_convert->setToolTip(m_row->convertHelp());
        // Matches the row's remove(), which ignores calls while it converts.
        m_remove->setEnabled(!m_row->converting());
    }

    // Owned by the card widget, which may show the same row in a later widget.
    AppPreviewRow *m_row;
    QLabel *m_thumb;
    QLabel *m_facts;
    SymbolLabel *m_ready;
    QVBoxLayout *m_problems;
    QLabel *m_error;
    BrandSecondaryButton *m_convert;
    IconButton *m_remove;
};

// One device's previews: header with the count and "Choose…", the rows, the import state and
// the refusals of the last import. The whole card takes dropped files.
class AppPreviewCardWidget : public DropWell
{
public:
    AppPreviewCardWidget(AppPreviewCard *card, QWidget *parent = nullptr)
        : DropWell(parent)
        , m_card(card)
    {
        setObjectName(card->slot().id());
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto *header = new QHBoxLayout;
        header->setContentsMargins(12, 10, 12, 10);
        header->setSpacing(8);
        header->addWidget(MediaParts::symbolWell(sfSymbol(card->slot().platform), this));
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(
            KitLabels::make(displayName(card->slot().platform), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold));
        names->addWidget(KitLabels::make(card->spec().summary(), TextStyle::caption, BrandPalette::textSecondary));
        header->addLayout(names, 1);
        m_count = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
        m_count->setObjectName(QStringLiteral("count"));
        header->addWidget(m_count);
        m_choose = new BrandSecondaryButton(tr("Choose…"), false, this);
        m_choose->setObjectName(QStringLiteral("choose"));
        header->addWidget(m_choose);
        v->addLayout(header);
        v->addWidget(MediaParts::divider(this));
        m_list = new QVBoxLayout;
        m_list->setContentsMargins(12, 12, 12, 12);
        m_list->setSpacing(6);
        v->addLayout(m_list);

        connect(m_choose, &QPushButton::clicked, this, [this] {
            FilePicker::Request request;
            request.multiple = true;
            // Both spellings are listed because name filters can be case-sensitive.
            request.nameFilters = {tr("Movies (*.mov *.mp4 *.m4v *.MOV *.MP4 *.M4V)")};
            // The section may replace the card while the panel is open; the guarded pointer then
            // turns the choice into nothing.
            QPointer<AppPreviewCard> card(m_card);
            FilePicker::pick(this, request, [card](const QList<QUrl> &urls) {
                if (card)
                    QCoro::connect(card->addPreviews(localFiles(urls), true), card.data(), [] {});
            });
        });
        // Drops aren't held back by the state of the Choose button; addPreviews itself turns them
        // away while an import runs or the card is full.
        connect(this, &DropWell::dropped, this, [this](const QList<QUrl> &urls) {
            QCoro::connect(m_card->addPreviews(localFiles(urls), false), m_card, [] {});
        });
        connect(card, &AppPreviewCard::changed, this, [this] { sync(); });
        sync();
    }

private:
    void sync()
    {
        const QStringList files = m_card->files();
        // The count and the button are brought up to date before the early return below, so they
        // are right even when the list is not built again.
        m_count->setText(m_card->countText());
        m_choose->setEnabled(m_card->canChoose());
        QStringList keys = files;
        // One file at refresh 4 with no import running gives the path, "4" and "0". These two
        // extra entries make even the keys of an empty card differ from the empty m_built, so the
        // first sync builds the list.
        keys << QString::number(m_card->refresh()) << QString::number(m_card->importing());
        if (keys == m_built)
            return;
        m_built = keys;
        MediaParts::clear(m_list);
        if (m_card->showsDropHint()) {
            auto *hint = new QWidget;
            hint->setMinimumHeight(56);
            auto *h = new QHBoxLayout(hint);
            h->setSpacing(8);
            h->addStretch(1);
            h->addWidget(new SymbolIcon(QStringLiteral("film"), BrandPalette::textTertiary, 16, hint));
            h->addWidget(KitLabels::make(
                tr("Drop a .mov, .m4v or .mp4 here, or choose one."), TextStyle::caption, BrandPalette::textSecondary));
            h->addStretch(1);
            m_list->addWidget(hint);
        }
        QPointer<AppPreviewCard> card(m_card);
        // The rows outlive their widgets: a conversion under way keeps its state (and its row
        // keeps its trash button disabled) when the list is built again.
        QHash<QString, AppPreviewRow *> kept;
        for (const QString &file : files) {
            // Taking a row out of m_rows marks it as reused; what is left after the loop belongs
            // to files that are no longer listed.
            AppPreviewRow *row = m_rows.take(file);
            if (!row) {
                // The row is a child of this widget, not of the card, so its callback has to check
                // that the card still exists.
                row = new AppPreviewRow(file, m_card->spec(), [card] {
                    if (card)
                        card->rowChanged();
                }, m_card->converter(), this);
            }
            kept.insert(file, row);
            m_list->addWidget(new AppPreviewRowWidget(row));
            // A converting row loads itself when it is done. A load ends in the row's own changed
            // signal, not the card's, so it updates the row widget without building this list
            // again.
            if (!row->converting())
                QCoro::connect(row->load(), row, [] {});
        }
        // Deferred because this may run inside such a row: its remove() calls back to the card,
        // whose changed signal leads here, and the row must outlast that call.
        for (AppPreviewRow *gone : std::as_const(m_rows))
            gone->deleteLater();
        m_rows = kept;
        // The drop hint is hidden during an import, so the spinner and the hint don't appear
        // together, even on an empty card.
        if (m_card->importing()) {
            auto *busy = new QWidget;
            auto *h = new QHBoxLayout(busy);
            h->setSpacing(8);
            h->addStretch(1);
            h->addWidget(new Spinner(14, busy));
            h->addWidget(KitLabels::make(tr("Checking the video…"), TextStyle::caption, BrandPalette::textSecondary));
            h->addStretch(1);
            m_list->addWidget(busy);
        }
        // These come from the last import, or from the card this one replaced, and vanish when the
        // next import starts.
        for (const AppPreviewCard::Refusal &refusal : m_card->refused()) {
            auto *entry = new QWidget;
            entry->setObjectName(QStringLiteral("refusal"));
            auto *e = new QVBoxLayout(entry);
            e->setContentsMargins(0, 0, 0, 0);
            e->setSpacing(2);
            e->addWidget(new SymbolLabel(QStringLiteral("xmark.octagon.fill"), tr("%1 wasn't added").arg(refusal.name),
                TextStyle::caption, BrandPalette::systemRed, QFont::Bold));
            for (const QString &reason : refusal.reasons)
                e->addWidget(KitLabels::wrapping(reason, TextStyle::caption, BrandPalette::textSecondary));
            m_list->addWidget(entry);
        }
    }

    // Owned by the section model, which may replace it; the section widget then clears this widget
    // when cardsChanged arrives.
    AppPreviewCard *m_card;
    QLabel *m_count;
    BrandSecondaryButton *m_choose;
    QVBoxLayout *m_list;
    // The keys of the last build, compared in sync to skip a rebuild that would show the same.
    QStringList m_built;
    QHash<QString, AppPreviewRow *> m_rows; // by file, children of this card
};

} // namespace

AppPreviewSectionWidget::AppPreviewSectionWidget(AppPreviewSection *model, QWidget *playVideoField, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("appPreviews"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    const MediaParts::FoldableSection section = MediaParts::foldableSection(
        this, v, QStringLiteral("play.rectangle.fill"), tr("App Previews"), AppPreviewSection::intro());
    m_title = section.title;
    m_title->setObjectName(QStringLiteral("previewsTitle"));
    m_caption = section.caption;
    m_body = section.body;
    QVBoxLayout *body = section.bodyLayout;
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    body->addLayout(m_cards);

    auto *android = new GlassPanel(12, m_body);
    android->setObjectName(QStringLiteral("androidPreview"));
    m_android = android;
    auto *a = new QVBoxLayout(android);
    a->setContentsMargins(0, 0, 0, 0);
    a->setSpacing(0);
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(12, 10, 12, 10);
    strip->setSpacing(8);
    auto *playWell = MediaParts::symbolWell(QString(), android);
    // The well is made without a symbol and filled with the Play Store icon instead, which relies
    // on symbolWell giving it a layout.
    playWell->layout()->addWidget(new PlayStoreIcon(BrandPalette::textPrimary, 14, playWell));
    strip->addWidget(playWell);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(KitLabels::make(tr("Android · Play Store"), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold));
    names->addWidget(KitLabels::make(
        tr("One YouTube link, shown on phones and tablets"), TextStyle::caption, BrandPalette::textSecondary));
    strip->addLayout(names, 1);
    a->addLayout(strip);
    a->addWidget(MediaParts::divider(android));
    // The field is optional; without it the panel shows the strip and the divider alone. Adding
    // the layout to the panel makes the panel the field's parent.
    if (playVideoField) {
        auto *field = new QVBoxLayout;
        field->setContentsMargins(12, 12, 12, 12);
        field->addWidget(playVideoField);
        a->addLayout(field);
    }
    body->addWidget(android);

    // The title doesn't fold the body directly: the model stores the choice and emits changed, and
    // sync then sets the title and the body from the stored value.
    connect(m_title, &FoldableTitle::collapsedChanged, m_model, &AppPreviewSection::setCollapsed);
    connect(m_model, &AppPreviewSection::changed, this, &AppPreviewSectionWidget::sync);
    connect(m_model, &AppPreviewSection::cardsChanged, this, &AppPreviewSectionWidget::rebuildCards);
    // The model made its first cards in its constructor, before these connections existed, so the
    // first build and sync are called by hand.
    rebuildCards();
    sync();
}

void AppPreviewSectionWidget::rebuildCards()
{
    // Deleting a card widget also deletes its rows. A conversion still running then finishes on
    // the copies in its frame and finds its row gone.
    MediaParts::clear(m_cards);
    for (AppPreviewCard *card : m_model->cards())
        m_cards->addWidget(new AppPreviewCardWidget(card));
}

void AppPreviewSectionWidget::sync()
{
    // Touches the section's own parts; each card widget follows its card's changed signal by
    // itself. The section shows while a device takes previews or the Android row applies.
    setVisible(m_model->isVisible());
    const bool collapsed = m_model->isCollapsed();
    m_title->setCollapsed(collapsed);
    m_caption->setText(m_model->caption());
    m_body->setVisible(!collapsed);
    m_android->setVisible(m_model->showsAndroidRow());
}
