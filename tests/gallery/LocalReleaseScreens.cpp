// The release needs sheet: the store-key picker, the Team ID, a held certificate with an error,
// the keystore panel with a keystore in hand, kept records that cannot be read, and the questions
// asked before what is kept is replaced.

#include "tests/gallery/Gallery.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/SecretStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SecretRecordCoding.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/localrelease/ReleaseNeedsSheetModel.h"
#include "app/ui/localrelease/ReleaseNeedsSheetWidget.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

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
    std::function<void(const ReleaseTarget &)> kept = {})
{
    memoryKeyring();
    if (auto *keyring = dynamic_cast<InMemorySecretStore *>(SecretStore::shared().get()))
        keyring->setLocked(false);
    ReleaseTarget::Setup setup;
    setup.platform = platform;
    setup.displayName = platform == ReleasePlatform::android ? QStringLiteral("Sample App for Android")
                                                             : QStringLiteral("Sample App for iPhone");
    setup.bundleID = QStringLiteral("com.vandrel.sample");
    auto target = ReleaseTarget::make(setup);
    if (kept)
        kept(*target);
    ReleaseNeedsSheetModel::Services services;
    services.credentials = [credentials] { return credentials; };
    // The gallery's .p12 files are stand-ins: the password says what trying them finds.
    services.checkCertificate = [](QByteArray, QString password, std::shared_ptr<CancelToken>) {
        if (password == QStringLiteral("wrong horse") || password == QStringLiteral("mistyped"))
            return CertificateFile::Verdict::wrongPassword;
        if (password == QStringLiteral("older"))
            return CertificateFile::Verdict::needsLegacyProvider;
        return CertificateFile::Verdict::opens;
    };
    auto *model = new ReleaseNeedsSheetModel(ReleaseRunner::Blocked {target->id(), setup.displayName, platform, needs}, target,
        c.project, nullptr, [] {}, services);
    // The sheet fills itself in when it comes on screen; the states are set up after that, and the
    // passwords they type are tried before the picture.
    model->appear();
    gallery::settleWork();
    if (prepare)
        prepare(*model);
    gallery::settleWork();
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
                testsupport::runTask(model.loadCertificateFile(file));
                model.setP12Password(QStringLiteral("secret"));
                testsupport::runTask(model.loadProfileFile(file));
            });
    }});

// A picked .p12 that is a named pipe, picked once the sheet is on screen: told at once, brought
// into view, nothing taken.
BREVANO_GALLERY_SCREEN(releaseNeedsCertificatePipe, {QStringLiteral("localrelease.needs.certificatePipe"), {700, 780},
    [](gallery::Context &c) {
        ::mkfifo(QFile::encodeName(QDir(c.scratchFolder).filePath(QStringLiteral("Apple Distribution.p12"))).constData(),
            0600);
        QWidget *window = needsSheet(
            c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile}, ReleasePlatform::ios, {});
        window->setProperty("pipe", QDir(c.scratchFolder).filePath(QStringLiteral("Apple Distribution.p12")));
        return window;
    },
    [](QWidget *shown) {
        if (auto *sheet = shown->findChild<ReleaseNeedsSheetWidget *>())
            testsupport::runTask(sheet->model()->loadCertificateFile(shown->property("pipe").toString()));
        gallery::settleWork();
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
                testsupport::runTask(model.loadCertificateFile(file));
                model.setP12Password(QStringLiteral("secret"));
                gallery::settleWork();
                auto *keyring = dynamic_cast<InMemorySecretStore *>(SecretStore::shared().get());
                if (!keyring)
                    return;
                // Locked as the save reaches it, and still locked when the picture is taken (the next
                // sheet opens it again): a keyring that answered again would take the sentence away.
                keyring->lockAfter(0);
                model.saveCurrentStep();
            });
    }});

BREVANO_GALLERY_SCREEN(releaseNeedsKeystore, {QStringLiteral("localrelease.needs.keystore"), {700, 900}, [](gallery::Context &c) {
    const QString file = QDir(c.scratchFolder).filePath(QStringLiteral("upload-keystore.jks"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write("jks");
    out.close();
    return needsSheet(c, {ReleaseNeed::androidKeystore}, ReleasePlatform::android, {}, [file](ReleaseNeedsSheetModel &model) {
        testsupport::runTask(model.loadKeystoreFile(file));
        model.setStorePassword(QStringLiteral("store-secret"));
    });
}});

// Back to the certificate's step after Save and continue: the step is built with the password's
// answer there, which stands clear of the sheet's fade at the window's smallest size.
BREVANO_GALLERY_SCREEN(releaseNeedsCertificateBack, {QStringLiteral("localrelease.needs.certificate.back"), {1000, 650},
    [](gallery::Context &c) {
        const QString file = QDir(c.scratchFolder).filePath(QStringLiteral("Apple Distribution.p12"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write("p12");
        out.close();
        return needsSheet(c, {ReleaseNeed::appleTeamID, ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile},
            ReleasePlatform::ios, {}, [file](ReleaseNeedsSheetModel &model) {
                model.setTeamID(QStringLiteral("Q4T7LM2XKW"));
                model.saveCurrentStep();
                model.loadCertificateFile(file);
                model.setP12Password(QStringLiteral("secret"));
                gallery::settleWork();
                model.saveCurrentStep();
                model.goBack();
            });
    }});

// Save pressed over what is kept: the question in front of the sheet.
void pressSave(QWidget *shown)
{
    if (auto *primary = shown->findChild<BrandButton *>(QStringLiteral("primary")))
        primary->click();
}

QString heldFile(gallery::Context &c, const QString &name, const QByteArray &bytes)
{
    const QString file = QDir(c.scratchFolder).filePath(name);
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    return file;
}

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

// The password tried as it is typed: a wrong one is said under the field, and Save waits for the right one.
BREVANO_GALLERY_SCREEN(releaseNeedsCertificateWrongPassword, {QStringLiteral("localrelease.needs.certificate.wrongPassword"),
    {700, 780}, [](gallery::Context &c) {
        const QString file = heldFile(c, QStringLiteral("Apple Distribution.p12"), "p12");
        return needsSheet(c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile}, ReleasePlatform::ios, {},
            [file](ReleaseNeedsSheetModel &model) {
                testsupport::runTask(model.loadCertificateFile(file));
                model.setP12Password(QStringLiteral("wrong horse"));
            });
    }});

// A .p12 of the older layout on a computer without OpenSSL's legacy provider: said, and it may still be saved.
BREVANO_GALLERY_SCREEN(releaseNeedsCertificateOlderLayout, {QStringLiteral("localrelease.needs.certificate.olderLayout"),
    {700, 780}, [](gallery::Context &c) {
        const QString file = heldFile(c, QStringLiteral("Apple Distribution.p12"), "p12");
        return needsSheet(c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile}, ReleasePlatform::ios, {},
            [file](ReleaseNeedsSheetModel &model) {
                testsupport::runTask(model.loadCertificateFile(file));
                model.setP12Password(QStringLiteral("older"));
            });
    }});

// The kept certificate's own password does not open it: named like a damaged record, with what to do.
BREVANO_GALLERY_SCREEN(releaseNeedsCertificateMistyped, {QStringLiteral("localrelease.needs.certificateMistyped"), {700, 780},
    [](gallery::Context &c) {
        return needsSheet(c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile},
            ReleasePlatform::ios, {}, {}, [](const ReleaseTarget &) {
                SigningCertificate {QStringLiteral("b2xk"), QStringLiteral("mistyped"), QStringLiteral("Distribution.p12"),
                    QDateTime::currentDateTimeUtc(), std::nullopt}
                    .save(SigningSlots::distributionCertificate());
            });
    },
    [](QWidget *) { forgetDamaged(SigningSlots::distributionCertificate()); }});

BREVANO_GALLERY_SCREEN(releaseNeedsKeystoreDamaged, {QStringLiteral("localrelease.needs.keystoreDamaged"), {700, 900},
    [](gallery::Context &c) {
        return needsSheet(c, {ReleaseNeed::androidKeystore}, ReleasePlatform::android, {}, {},
            [](const ReleaseTarget &target) { keepDamaged(target.id(), R"({"jksBase64":"a","storePassword":"b"})"); });
    }});

BREVANO_GALLERY_SCREEN(releaseNeedsKeystoreDamagedAsk, {QStringLiteral("localrelease.needs.keystoreDamagedAsk"), {700, 900},
    [](gallery::Context &c) {
        const QString file = heldFile(c, QStringLiteral("upload-keystore.jks"), "jks");
        return needsSheet(c, {ReleaseNeed::androidKeystore}, ReleasePlatform::android, {},
            [file](ReleaseNeedsSheetModel &model) {
                testsupport::runTask(model.loadKeystoreFile(file));
                model.setStorePassword(QStringLiteral("store-secret"));
                model.setKeyPassword(QStringLiteral("key-secret"));
            },
            [](const ReleaseTarget &target) { keepDamaged(target.id(), R"({"jksBase64":"a","storePa)"); });
    },
    pressSave});

BREVANO_GALLERY_SCREEN(releaseNeedsCertificateDamaged, {QStringLiteral("localrelease.needs.certificateDamaged"), {700, 780},
    [](gallery::Context &c) {
        return needsSheet(c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile},
            ReleasePlatform::ios, {}, {},
            [](const ReleaseTarget &) { keepDamaged(SigningSlots::distributionCertificate(), R"({"p12Base64":"MIIp12"})"); });
    },
    // The sheet has read it on coming on screen.
    [](QWidget *) { forgetDamaged(SigningSlots::distributionCertificate()); }});


BREVANO_GALLERY_SCREEN(releaseNeedsKeystoreReplace, {QStringLiteral("localrelease.needs.keystore.replace"), {700, 900},
    [](gallery::Context &c) {
        const QString file = heldFile(c, QStringLiteral("upload-keystore.jks"), "jks");
        return needsSheet(c, {ReleaseNeed::androidKeystore}, ReleasePlatform::android, {},
            [file](ReleaseNeedsSheetModel &model) {
                testsupport::runTask(model.loadKeystoreFile(file));
                model.setStorePassword(QStringLiteral("store-secret"));
                model.setKeyPassword(QStringLiteral("key-secret"));
            },
            [](const ReleaseTarget &target) {
                ReleaseKeystore {QStringLiteral("b2xk"), QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("upload")}
                    .save(target.id());
            });
    },
    pressSave});

// The certificate's slot is shared by every screen: what was there before comes back once the
// question is up.
std::optional<QByteArray> &certificateBefore()
{
    static std::optional<QByteArray> before;
    return before;
}

BREVANO_GALLERY_SCREEN(releaseNeedsCertificateReplace, {QStringLiteral("localrelease.needs.certificate.replace"), {700, 780},
    [](gallery::Context &c) {
        const QString file = heldFile(c, QStringLiteral("Apple Distribution.p12"), "p12");
        return needsSheet(c, {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile}, ReleasePlatform::ios,
            {},
            [file](ReleaseNeedsSheetModel &model) {
                testsupport::runTask(model.loadCertificateFile(file));
                model.setP12Password(QStringLiteral("secret"));
            },
            [](const ReleaseTarget &) {
                const auto before = SecretRecordCoding::secret(SigningSlots::distributionCertificate());
                certificateBefore() = before.isFound() ? std::optional<QByteArray>(before.value()) : std::nullopt;
                SigningCertificate {QStringLiteral("b2xk"), QStringLiteral("old"), QStringLiteral("Old.p12"),
                    QDateTime::currentDateTimeUtc(), std::nullopt}
                    .save(SigningSlots::distributionCertificate());
            });
    },
    [](QWidget *shown) {
        pressSave(shown);
        if (const auto &before = certificateBefore())
            CredentialSync::writeSecret(*before, SigningSlots::distributionCertificate());
        else
            CredentialSync::deleteSecret(SigningSlots::distributionCertificate());
    }});

} // namespace
