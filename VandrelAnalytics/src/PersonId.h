#pragma once

#include "Defaults.h"
#include "Internal.h"
#include "VandrelAnalytics/VandrelPersonIdStore.h"

#include <QString>

namespace vandrel {

// The person id in the system keyring (Secret Service), reached through its command-line client
// so the framework needs nothing beyond Qt Core. The item has the service
// "com.vandrelstudio.vandrelanalytics" and the account "person_id". A missing client or keyring is
// a failure, which makes the caller fall back to the id kept in the defaults.
class VANDREL_INTERNAL KeyringPersonIdStore final : public VandrelPersonIdStore
{
public:
    explicit KeyringPersonIdStore(QString program = QStringLiteral("secret-tool"));
    std::optional<QString> read() override;
    void write(const QString &id) override;

    static constexpr int errNotFound = -25300;
    static constexpr int errDuplicate = -25299;
    static constexpr int errUnavailable = -25291;

private:
    QString m_program;
};

// The id every row carries as "person_id": the keyring's, else the defaults' copy (or a new one),
// which is then written to the keyring. Never fails; the defaults always end up with the answer.
VANDREL_INTERNAL QString resolvePersonId(Defaults &defaults, VandrelPersonIdStore &store);

} // namespace vandrel
