/*
 * Holds one process-wide lookup behind a mutex. Callers get their own shared_ptr, so a replaced
 * lookup lives until its last user lets go.
 */
#include "app/model/CredentialSecretLookup.h"

#include <mutex>

namespace {

std::mutex lookupMutex;
std::shared_ptr<CredentialSecretLookup> current;

} // namespace

void CredentialSecretLookup::install(std::shared_ptr<CredentialSecretLookup> lookup)
{
    std::lock_guard lock(lookupMutex);
    current = std::move(lookup);
}

std::shared_ptr<CredentialSecretLookup> CredentialSecretLookup::installed()
{
    std::lock_guard lock(lookupMutex);
    return current;
}
