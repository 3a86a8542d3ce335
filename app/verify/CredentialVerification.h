#pragma once

#include "app/model/CredentialType.h"
#include "app/play/PlayContext.h"
#include "app/verify/VerifyStatus.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class CredentialSet;

// Whether a store or GitHub credential works: one real call with it, and a verdict with one
// sentence for the user. Never throws; every error becomes a `failed` verdict in the words
// UserFacing chooses for the "credentials" activity. Main thread.
namespace CredentialVerification {

// What the wizard has just been given, before anything is saved. GitHub is verified once
// connected (from the GitHub tab), so it is never called for here.
QCoro::Task<VerifyStatus> verify(CredentialType type, std::optional<QString> keyID, std::optional<QString> issuerID,
    QByteArray secret, PlayContext play);
// A saved credential. A GitHub account goes straight to its token and the signed-in user (an
// account on this computer's git login keeps no secret of its own).
QCoro::Task<VerifyStatus> verifySaved(std::shared_ptr<CredentialSet> credential, PlayContext play);

} // namespace CredentialVerification
