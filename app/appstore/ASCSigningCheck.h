#pragma once

#include "app/appstore/ASCUploader.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The pre-flight shown before automatic signing is switched on: what the Apple team's
// distribution certificates and App Store profiles look like for this key, as a verdict with a
// sentence for the user. Also the probe that tells whether a key may create certificates.
// Stateless; main thread; never fails.
namespace ASCSigningCheck {

struct Verdict
{
    enum class Kind {
        needsManualSigning, // the key cannot manage certificates
        warning, // automatic signing can work, but something needs attention
        unknown, // the check did not complete
        looksFine,
    };

    Kind kind = Kind::looksFine;
    // The sentence for the user; empty for `looksFine`.
    QString text;

    static Verdict needsManualSigning(QString text) { return {Kind::needsManualSigning, std::move(text)}; }
    static Verdict warning(QString text) { return {Kind::warning, std::move(text)}; }
    static Verdict unknown(QString text) { return {Kind::unknown, std::move(text)}; }
    static Verdict looksFine() { return {Kind::looksFine, {}}; }

    friend bool operator==(const Verdict &, const Verdict &) = default;
};

struct Result
{
    Verdict verdict;
    // Distribution certificates listed (0 when the listing failed).
    int distributionCertificates = 0;
    // Whether the profile lookup found an App Store profile for the bundle ID.
    bool hasAppStoreProfile = false;

    friend bool operator==(const Result &, const Result &) = default;
};

QCoro::Task<Result> run(ASCUploader::Credentials credentials, QString bundleID);

// True when the key may create certificates, false when App Store Connect refuses it the
// right, none when that could not be told.
QCoro::Task<std::optional<bool>> canManageCertificates(ASCUploader::Credentials credentials);

} // namespace ASCSigningCheck
