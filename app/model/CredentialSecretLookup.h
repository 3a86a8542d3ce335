#pragma once

#include <QUuid>
#include <memory>

// What the data model needs to know about credential secrets without reaching the keyring itself
// (the keyring is a layer above the model). The secrets layer installs its lookup at start-up;
// until then no credential has a secret.
class CredentialSecretLookup
{
public:
    // The keyring's answer about one secret: kept, not kept, or it cannot tell (locked, not
    // answering, ...), which is never the same as not kept.
    enum class Kept { yes, no, cannotTell };

    virtual ~CredentialSecretLookup() = default;

    // Whether a secret is stored for the credential; a secret found only in the legacy keychain is
    // moved into the normal one on the way.
    virtual Kept secretKept(const QUuid &credentialID) = 0;

    static void install(std::shared_ptr<CredentialSecretLookup> lookup);
    static std::shared_ptr<CredentialSecretLookup> installed();
};
