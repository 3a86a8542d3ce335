#include "app/ui/settings/WizardClipboardChip.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/Clipboard.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/settings/WizardParts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

QString WizardClipboardChip::Detection::label(Kind kind)
{
    switch (kind) {
    case Kind::p8:
        return QStringLiteral(".p8 private key");
    case Kind::serviceJSON:
        return QStringLiteral("service-account JSON");
    case Kind::issuerID:
        return QStringLiteral("Issuer ID");
    case Kind::keyID:
        return QStringLiteral("Key ID");
    }
    return {};
}

QString WizardClipboardChip::Detection::label() const
{
    return label(kind);
}

std::optional<WizardClipboardChip::Detection> WizardClipboardChip::detect(const QString &text)
{
    using Kind = Detection::Kind;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (WizardKeyText::hasPKCS8Markers(trimmed))
        return Detection {Kind::p8, trimmed};
    if (trimmed.startsWith(u'{')) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const QJsonObject object = document.object();
            if (object.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("service_account")))
                return Detection {Kind::serviceJSON, trimmed};
            if (object.contains(QStringLiteral("private_key")) && object.contains(QStringLiteral("client_email")))
                return Detection {Kind::serviceJSON, trimmed};
            return std::nullopt;
        }
    }
    if (WizardKeyText::isUuid(trimmed))
        return Detection {Kind::issuerID, trimmed};
    static const QRegularExpression keyID(QStringLiteral("\\A[A-Z0-9]{8,12}\\z"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    if (keyID.match(trimmed).hasMatch() && digit.match(trimmed).hasMatch())
        return Detection {Kind::keyID, trimmed};
    return std::nullopt;
}

WizardClipboardChip::WizardClipboardChip(OnUse onUse, QObject *parent)
    : QObject(parent)
    , m_onUse(std::move(onUse))
{ }

QString WizardClipboardChip::buttonTitle() const
{
    return QStringLiteral("Paste detected ") + m_detectedLabel.value_or(QString());
}

QString WizardClipboardChip::missText()
{
    return QStringLiteral("Nothing usable on the clipboard.");
}

void WizardClipboardChip::refresh()
{
    m_missMessage.reset();
    const std::optional<QString> text = Clipboard::text();
    const std::optional<Detection> found = text ? detect(*text) : std::nullopt;
    if (found)
        m_detectedLabel = found->label();
    m_visible = found.has_value();
    Q_EMIT changed();
}

void WizardClipboardChip::use()
{
    const std::optional<QString> text = Clipboard::text();
    const bool used = text && !text->isEmpty() && m_onUse && m_onUse(*text);
    if (used) {
        m_visible = false;
    } else {
        Haptics::perform();
        m_visible = false;
        m_missMessage = missText();
    }
    Q_EMIT changed();
}

WizardClipboardChipWidget::WizardClipboardChipWidget(WizardClipboardChip *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("clipboardOffer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = WizardParts::capsuleButton(QString(), QStringLiteral("doc.on.clipboard"), false, this);
    m_button->setObjectName(QStringLiteral("useClipboard"));
    layout->addWidget(m_button, 0, Qt::AlignLeft);
    m_miss = KitLabels::make(WizardClipboardChip::missText(), TextStyle::caption, BrandPalette::textSecondary);
    m_miss->setObjectName(QStringLiteral("clipboardMiss"));
    layout->addWidget(m_miss, 0, Qt::AlignLeft);

    connect(m_button, &QPushButton::clicked, m_model, &WizardClipboardChip::use);
    connect(m_model, &WizardClipboardChip::changed, this, &WizardClipboardChipWidget::sync);
    // Back from the browser with a value copied: look again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_model->refresh();
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            m_model->refresh();
    });
    m_model->refresh();
    sync();
}

void WizardClipboardChipWidget::sync()
{
    m_button->setText(m_model->buttonTitle());
    m_button->setAccessibleName(m_model->buttonTitle());
    m_button->setVisible(m_model->isVisible());
    m_miss->setVisible(!m_model->isVisible() && m_model->missMessage().has_value());
    // A child only: a parentless widget shown here would become a window of its own.
    if (parentWidget())
        setVisible(m_model->isVisible() || m_model->missMessage().has_value());
}
