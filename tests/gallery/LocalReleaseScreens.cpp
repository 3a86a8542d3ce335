// The release needs sheet: the store-key picker, the Team ID, a held certificate with an error,
// the keystore panel with a keystore in hand, and kept records that cannot be read.

#include "tests/gallery/Gallery.h"

#include "app/core/InMemorySecretStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SigningSlots.h"
#include "app/core/SecretStore.h"
#include "app/model/ProfileSpace.h"
#include "app/ui/localrelease/ReleaseNeedsSheetModel.h"
#include "app/ui/localrelease/ReleaseNeedsSheetWidget.h"

#include <QDir>
#include <QScrollArea>
#include <QFile>

namespace {

// The gallery has no system keyring: secrets live in memory.
void memoryKeyring()
{
    static const bool installed = [] {
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        CredentialSync::installSecretLookup();
        return true;
    }();
    (void)installed;
}

std::shared_ptr<CredentialSet> storedKey(const QString &name, const QString &team, const QString &keyID, int age)
{
    memoryKeyring();
    auto key = CredentialSet::make(name, CredentialType::appStoreConnect, QDateTime::currentDateTimeUtc().addDays(-age));
    key->setAscKeyID(keyID);
    key->setAscIssuerID(QStringLiteral("69a6de7e-0000-4000-8000-000000000001"));
    key->setAscTeamName(team);
    CredentialSync::writeSecret("-----BEGIN PRIVATE KEY-----", key->id());
    return key;
}

QWidget *needsSheet(gallery::Context &c, QList<ReleaseNeed> needs, ReleasePlatform platform,
    QList<std::shared_ptr<CredentialSet>> credentials, std::function<void(ReleaseNeedsSheetModel &)> prepare = {},
    std::function<void(const ReleaseTarget &)> keep = {})
{
    memoryKeyring();
    ReleaseTarget::Setup setup;
    setup.platform = platform;
    setup.displayName = platform == ReleasePlatform::android ? QStringLiteral("Sample App for Android")
                                                             : QStringLiteral("Sample App for iPhone");
    setup.bundleID = QStringLiteral("com.vandrel.sample");
    auto target = ReleaseTarget::make(setup);
    if (keep)
        keep(*target);
    ReleaseNeedsSheetModel::Services services;
    services.credentials = [credentials] { return credentials; };
    auto *model = new ReleaseNeedsSheetModel(ReleaseRunner::Blocked {target->id(), setup.displayName, platform, needs}, target,
        c.project, nullptr, [] {}, services);
    // The sheet fills itself in when it comes on screen; the states are set up after that.
    model->appear();
    if (prepare)
        prepare(*model);
    // As the program shows it: a sheet over its window, fitted to the window's size.
    QWidget *window = gallery::onBackground(new QWidget);
    ReleaseNeedsSheetWidget::present(window, model, nullptr);
    return window;
}

BREVANO_GALLERY_SCREEN(releaseNeedsPicker, {QStringLiteral("localrelease.needs.picker"), {700, 780}, [](gallery::Context &c) {
    return needsSheet(c, {ReleaseNeed::appStoreConnectKey, ReleaseNeed::appleTeamID}, ReleasePlatform::ios,
        {storedKey(QStringLiteral("Vandrel Studio"), QStringLiteral("Vandrel Studio"), QStringLiteral("2X9R4HXF34"), 1),
            storedKey(QStringLiteral("Old CI key"), QString(), QStringLiteral("8K3M2P7Q1Z"), 30)});
}});

BREVANO_GALLERY_SCREEN(releaseNeedsStoreKey, {QStringLiteral("localrelease.needs.storeKey"), {700, 780}, [](gallery::Context &c) {
    return needsSheet(c, {ReleaseNeed::playServiceAccount, ReleaseNeed::androidKeystore}, ReleasePlatform::android, {});
}});

BREVANO_GALLERY_SCREEN(releaseNeedsTeam, {QStringLiteral("localrelease.needs.teamID"), {700, 780}, [](gallery::Context &c) {
    return needsSheet(c, {ReleaseNeed::appStoreConnectKey, ReleaseNeed::appleTeamID}, ReleasePlatform::ios,
        {storedKey(QStringLiteral("Vandrel Studio"), QString(), QStringLiteral("2X9R4HXF34"), 1)},
        [](ReleaseNeedsSheetModel &model) {
            // The key chosen, the Team ID is the second step, with Back.
            model.useCredential(model.usableCredentials().first());
            model.target()->setTeamID(QStringLiteral("Q4T7LM2X"));
        });
}});

BREVANO_GALLERY_SCREEN(releaseNeedsCertificate, {QStringLiteral("localrelease.needs.certificate"), {700, 780},
    [](gallery::Context &c) {
        const QString file = QDir(c.scratchFolder).filePath(QStringLiteral("Apple Distribution.p12"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write("p12");
        out.close();
        return needsSheet(c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile}, ReleasePlatform::ios, {},
            [file](ReleaseNeedsSheetModel &model) {
                model.loadCertificateFile(file);
                model.setP12Password(QStringLiteral("secret"));
                model.loadProfileFile(file);
            });
    }});

// A save the keyring refused because it is locked: "Unlock it and try again", with Unlock beside it.
BREVANO_GALLERY_SCREEN(releaseNeedsSaveLocked, {QStringLiteral("localrelease.needs.saveLocked"), {700, 780},
    [](gallery::Context &c) {
        const QString file = QDir(c.scratchFolder).filePath(QStringLiteral("Apple Distribution.p12"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write("p12");
        out.close();
        return needsSheet(c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile}, ReleasePlatform::ios, {},
            [file](ReleaseNeedsSheetModel &model) {
                model.loadCertificateFile(file);
                model.setP12Password(QStringLiteral("secret"));
                auto *keyring = dynamic_cast<InMemorySecretStore *>(SecretStore::shared().get());
                if (!keyring)
                    return;
                keyring->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::locked);
                model.saveCurrentStep();
                keyring->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
            });
    }});

BREVANO_GALLERY_SCREEN(releaseNeedsKeystore, {QStringLiteral("localrelease.needs.keystore"), {700, 900}, [](gallery::Context &c) {
    const QString file = QDir(c.scratchFolder).filePath(QStringLiteral("upload-keystore.jks"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write("jks");
    out.close();
    return needsSheet(c, {ReleaseNeed::androidKeystore}, ReleasePlatform::android, {}, [file](ReleaseNeedsSheetModel &model) {
        model.loadKeystoreFile(file);
        model.setStorePassword(QStringLiteral("store-secret"));
    });
}});

// Bytes in a slot that are no record of its kind (a record cut short).
void keepDamaged(const QUuid &slot, const QByteArray &bytes)
{
    SecretStore::shared()->write(SecretStore::Keychain::dataProtection,
        {ProfileSpace::currentScopedKey(CredentialSync::secretService()), slot.toString(QUuid::WithoutBraces).toUpper(),
            bytes, false});
}

// The fixed certificate slot is shared by every state: the damaged one goes once its sheet is shown.
void forgetDamaged(const QUuid &slot)
{
    SecretStore::shared()->remove(SecretStore::Keychain::dataProtection,
        ProfileSpace::currentScopedKey(CredentialSync::secretService()), slot.toString(QUuid::WithoutBraces).toUpper());
}

BREVANO_GALLERY_SCREEN(releaseNeedsKeystoreDamaged, {QStringLiteral("localrelease.needs.keystoreDamaged"), {700, 900},
    [](gallery::Context &c) {
        return needsSheet(c, {ReleaseNeed::androidKeystore}, ReleasePlatform::android, {}, {},
            [](const ReleaseTarget &target) { keepDamaged(target.id(), R"({"jksBase64":"a","storePassword":"b"})"); });
    }});

BREVANO_GALLERY_SCREEN(releaseNeedsKeystoreDamagedAsk, {QStringLiteral("localrelease.needs.keystoreDamagedAsk"), {700, 900},
    [](gallery::Context &c) {
        const QString file = QDir(c.scratchFolder).filePath(QStringLiteral("upload-keystore.jks"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write("jks");
        out.close();
        return needsSheet(c, {ReleaseNeed::androidKeystore}, ReleasePlatform::android, {},
            [file](ReleaseNeedsSheetModel &model) {
                model.loadKeystoreFile(file);
                model.setStorePassword(QStringLiteral("store-secret"));
                model.setKeyPassword(QStringLiteral("key-secret"));
                model.saveCurrentStep();
            },
            [](const ReleaseTarget &target) { keepDamaged(target.id(), R"({"jksBase64":"a","storePa)"); });
    },
    // The question, as the user sees it once the page is scrolled to it.
    [](QWidget *shown) {
        auto *question = shown->findChild<QWidget *>(QStringLiteral("replaceQuestion"));
        for (QWidget *up = question; up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(question, 0, 40);
                break;
            }
        }
    }});

BREVANO_GALLERY_SCREEN(releaseNeedsCertificateDamaged, {QStringLiteral("localrelease.needs.certificateDamaged"), {700, 780},
    [](gallery::Context &c) {
        return needsSheet(c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile},
            ReleasePlatform::ios, {}, {},
            [](const ReleaseTarget &) { keepDamaged(SigningSlots::distributionCertificate(), R"({"p12Base64":"MIIp12"})"); });
    },
    // The sheet has read it on coming on screen.
    [](QWidget *) { forgetDamaged(SigningSlots::distributionCertificate()); }});

} // namespace
