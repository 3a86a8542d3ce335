#pragma once

class ModelContext;

// Removes the release setup of the active profile: every release target, every local code
// folder record and every GitHub account with its token. Store keys, projects and releases stay;
// an Android target's upload keystore moves to its project's keyring entry first, and stays
// under the target when that move cannot be made safely (losing it means the app can never be
// updated). Nothing on GitHub or in the code folders is touched.
namespace ReleaseSetupReset {

struct Summary
{
    int accounts = 0;
    int repositories = 0;
    int folders = 0;
    friend bool operator==(const Summary &, const Summary &) = default;
};

// What `run` would remove.
Summary summary(ModelContext &context);
// Main thread; never throws.
void run(ModelContext &context);

} // namespace ReleaseSetupReset
