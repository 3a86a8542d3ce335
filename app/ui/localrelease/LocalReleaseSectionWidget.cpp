#include "app/ui/localrelease/LocalReleaseSectionWidget.h"

#include "app/model/LocalReleaseSource.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/localrelease/LocalReleaseSheets.h"
#include "app/ui/localrelease/LocalReleaseSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget *checkRow(const SetupCheck &check, LocalReleaseSection *model, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    QString symbol = QStringLiteral("checkmark.circle.fill");
    QColor color = BrandPalette::systemGreen;
    if (check.state == SetupCheck::State::problem) {
        symbol = QStringLiteral("exclamationmark.triangle.fill");
        color = BrandPalette::systemOrange;
    } else if (check.state == SetupCheck::State::handled || check.advisory) {
        symbol = QStringLiteral("info.circle.fill");
        color = BrandPalette::brandBlue;
    }
    auto *icon = new SymbolIcon(symbol, color, 14, row);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(KitLabels::make(check.title, TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold, row));
    if (!check.detail.isEmpty())
        texts->addWidget(KitLabels::wrapping(check.detail, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, row));
    layout->addLayout(texts, 1);
    if (check.state == SetupCheck::State::problem && (check.action || !check.needs.isEmpty())) {
        QString title = LocalReleaseSection::tr("Fix");
        if (check.action == SetupCheck::Action::chooseFolder)
            title = LocalReleaseSection::tr("Choose Folder…");
        else if (check.action == SetupCheck::Action::connectGitHub)
            title = LocalReleaseSection::tr("Connect GitHub");
        else if (check.action == SetupCheck::Action::setUpWithGitHub)
            title = LocalReleaseSection::tr("Set Up");
        auto *fix = new BrandSecondaryButton(title, false, row);
        QObject::connect(fix, &QPushButton::clicked, model, [model, check] { model->performCheckAction(check); });
        layout->addWidget(fix, 0, Qt::AlignTop);
    }
    return row;
}

QString runLine(const LocalReleaseSource &source)
{
    if (!source.lastTag())
        return LocalReleaseSection::tr("Not released from this folder yet.");
    const QString tag = *source.lastTag();
    const QString status = source.lastRunStatus().value_or(QString());
    if (status == QStringLiteral("pushed"))
        return LocalReleaseSection::tr("%1 was pushed. No build of it is being followed.").arg(tag);
    if (source.didSucceed())
        return LocalReleaseSection::tr("%1 was built and uploaded.").arg(tag);
    if (source.didFail())
        return LocalReleaseSection::tr("The build of %1 failed.").arg(tag);
    if (status == QStringLiteral("completed"))
        return LocalReleaseSection::tr("The build of %1 was cancelled.").arg(tag);
    return LocalReleaseSection::tr("GitHub is building %1…").arg(tag);
}

} // namespace

LocalReleaseSectionWidget::LocalReleaseSectionWidget(LocalReleaseSection *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    model->setParent(this);
    LocalReleaseSheets::attach(this, model);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(model, &LocalReleaseSection::changed, this, &LocalReleaseSectionWidget::rebuild);
    rebuild();
}

void LocalReleaseSectionWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_model)
        m_model->appear();
}

void LocalReleaseSectionWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_model)
        m_model->disappear();
}

void LocalReleaseSectionWidget::rebuild()
{
    if (!m_model)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(foldersCard());
    stack->addWidget(releaseCard());
    stack->addStretch();
    m_column->addWidget(m_content);
}

QWidget *LocalReleaseSectionWidget::foldersCard()
{
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(new CardHeader(LocalReleaseSection::tr("Code folders"), QStringLiteral("folder"), false, card));
    for (const ReleasePlatform platform : m_model->platforms()) {
        auto *row = new QWidget(card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(KitLabels::make(LocalReleaseSection::storeName(platform), TextStyle::callout,
            BrandPalette::textPrimary, QFont::DemiBold, row));
        const auto source = m_model->source(platform);
        layout->addWidget(KitLabels::make(source ? abbreviateHomePath(source->folderPath())
                                                 : LocalReleaseSection::tr("No code folder chosen"),
                              TextStyle::callout, source ? BrandPalette::textSecondary : BrandPalette::textTertiary,
                              std::nullopt, row),
            1);
        card->addWidget(row);
    }
    if (const auto problem = m_model->chooseProblem()) {
        auto *row = new QWidget(card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 14, row));
        layout->addWidget(KitLabels::wrapping(*problem, TextStyle::caption, BrandPalette::systemOrange, std::nullopt, row), 1);
        card->addWidget(row);
    }
    return card;
}

QWidget *LocalReleaseSectionWidget::releaseCard()
{
    LocalReleaseSection *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(new CardHeader(LocalReleaseSection::tr("Release from this computer"), QStringLiteral("paperplane.fill"), false, card));
    card->addWidget(KitLabels::wrapping(LocalReleaseSection::tr("Release commits your changes, tags them and pushes the "
                                                                "tag. GitHub then builds the app and sends it to the store."),
        TextStyle::callout, BrandPalette::textSecondary, std::nullopt, card));

    if (model->askingGitLogin()) {
        auto *question = new GlassCard(12, 12, card);
        question->addWidget(KitLabels::make(LocalReleaseSection::gitLoginQuestionTitle(), TextStyle::callout,
            BrandPalette::textPrimary, QFont::DemiBold, question));
        question->addWidget(KitLabels::wrapping(LocalReleaseSection::gitLoginQuestionMessage(), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, question));
        auto *buttons = new QHBoxLayout();
        auto *notNow = new BrandSecondaryButton(LocalReleaseSection::tr("Not Now"), false, question);
        auto *use = new BrandSecondaryButton(LocalReleaseSection::tr("Use It"), true, question);
        connect(notNow, &QPushButton::clicked, model, [model] { model->answerGitLogin(false); });
        connect(use, &QPushButton::clicked, model, [model] { model->answerGitLogin(true); });
        buttons->addStretch();
        buttons->addWidget(notNow);
        buttons->addWidget(use);
        question->contentLayout()->addLayout(buttons);
        card->addWidget(question);
    }

    if (const auto &notice = model->githubNotice()) {
        card->addWidget(KitLabels::wrapping(notice->title + (notice->detail ? QStringLiteral(": ") + *notice->detail : QString()),
            TextStyle::caption, BrandPalette::systemOrange, std::nullopt, card));
    }

    for (const ReleasePlatform platform : model->platforms()) {
        const auto source = model->source(platform);
        if (!source)
            continue;
        auto *row = new QWidget(card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(KitLabels::make(LocalReleaseSection::storeName(platform), TextStyle::headline,
            BrandPalette::textPrimary, std::nullopt, row));
        texts->addWidget(KitLabels::wrapping(runLine(*source), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, row));
        if (source->lastRunID() && model->noMachineRetries().value(*source->lastRunID()) > 0) {
            texts->addWidget(KitLabels::wrapping(LocalReleaseSection::tr("GitHub had no free machine, so the build was asked for again."),
                TextStyle::caption, BrandPalette::textTertiary, std::nullopt, row));
        }
        for (const QString &note : model->runNotes().value(source->id()))
            texts->addWidget(KitLabels::wrapping(note, TextStyle::caption, BrandPalette::textTertiary, std::nullopt, row));
        if (const auto report = model->reports().constFind(source->id()); report != model->reports().constEnd()) {
            const auto &failure = report->report;
            QString text = failure.noMachine ? LocalReleaseSection::tr("No machine on GitHub took the build.")
                                             : LocalReleaseSection::tr("Failed at %1.").arg(failure.stepName.value_or(
                                                   LocalReleaseSection::tr("an unnamed step")));
            if (!failure.errorLines.isEmpty())
                text += QLatin1Char('\n') + failure.errorLines.mid(0, 3).join(QLatin1Char('\n'));
            texts->addWidget(KitLabels::wrapping(text, TextStyle::caption, BrandPalette::systemRed, std::nullopt, row));
        }
        if (const auto retry = model->retryBuildNumbers(platform)) {
            texts->addWidget(KitLabels::wrapping(model->unsent().contains(platform)
                    ? LocalReleaseSection::tr("Build %1 never reached the store: Release sends it again.").arg(retry->first)
                    : LocalReleaseSection::tr("Release sends build %1.").arg(retry->second),
                TextStyle::caption, BrandPalette::textTertiary, std::nullopt, row));
        }
        layout->addLayout(texts, 1);
        auto *release = new BrandButton(LocalReleaseSection::tr("Release"), BrandButtonStyle {true, false}, row);
        release->setEnabled(model->canRelease(platform));
        connect(release, &QPushButton::clicked, model, [model, platform] { model->askToRelease(platform); });
        layout->addWidget(release, 0, Qt::AlignTop);
        card->addWidget(row);
    }

    for (const SetupCheck &check : model->checks()) {
        if (model->platformsWithFolder().contains(check.platform))
            card->addWidget(checkRow(check, model, card));
    }

    auto *footer = new QWidget(card);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 4, 0, 0);
    footerLayout->setSpacing(8);
    QString status;
    QColor color = BrandPalette::textSecondary;
    if (model->checking() || !model->checkedOnce()) {
        footerLayout->addWidget(new Spinner(12, footer));
        status = LocalReleaseSection::tr("Checking the code folders…");
    } else if (const int count = int(model->problems().size()); count > 0) {
        status = count == 1 ? LocalReleaseSection::tr("One thing to fix before releasing.")
                            : LocalReleaseSection::tr("%1 things to fix before releasing.").arg(count);
        color = BrandPalette::systemOrange;
    } else if (!model->platformsWithFolder().isEmpty()) {
        status = LocalReleaseSection::tr("Ready to release.");
        color = BrandPalette::systemGreen;
    } else {
        status = LocalReleaseSection::tr("Choose a code folder to release from this computer.");
    }
    footerLayout->addWidget(KitLabels::wrapping(status, TextStyle::caption, color, std::nullopt, footer), 1);
    card->addWidget(footer);
    return card;
}
