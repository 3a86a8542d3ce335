// The numbers a run sends to the build machine, checked before anything starts.
#include "app/release/ReleaseRunner.h"

#include "app/model/AppleDevice.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalRelease.h"

namespace ReleaseRunner {

namespace {

// The device's own display title ("iPhone and iPad", "Mac", …), as the release screens show it.
QString deviceTitle(ReleaseWorkflowTemplate::Device device)
{
    // visionos breaks out to the last line, which also gives a value outside the enum a title, so
    // there is no path without a return.
    switch (device) {
    case ReleaseWorkflowTemplate::Device::ios:
        return title(AppleDevice::iphone);
    case ReleaseWorkflowTemplate::Device::macos:
        return title(AppleDevice::mac);
    case ReleaseWorkflowTemplate::Device::tvos:
        return title(AppleDevice::tv);
    case ReleaseWorkflowTemplate::Device::visionos:
        break;
    }
    return title(AppleDevice::vision);
}

} // namespace

// Checks the platform's version and build first, then the pair of each built device, and stops at
// the first problem, so the user hears of one at a time. Empty numbers are skipped, not refused.
std::optional<Failure> unsafeNumbers(const ReleaseTarget &target, const Request &request)
{
    const ReleasePlatform platform = platformOf(target);
    const QString name = platformName(platform);
    std::optional<LocalRelease::Problem> problem;
    if (const QString version = request.versions.value(platform); !version.trimmed().isEmpty())
        problem = LocalRelease::unsafeVersion(version, name + QStringLiteral(" version"));
    if (const QString build = request.builds.value(platform); !problem && !build.trimmed().isEmpty())
        problem = LocalRelease::unsafeBuild(build, name + QStringLiteral(" build number"));
    // An empty device list stands for ios here just as in runInputs. If the two defaults drifted
    // apart, a number could be sent without having been checked.
    if (!target.isAndroid()) {
        // Only the devices the run builds send their numbers (see runInputs).
        const QList<ReleaseWorkflowTemplate::Device> built
            = request.devices.isEmpty() ? QList<ReleaseWorkflowTemplate::Device> {ReleaseWorkflowTemplate::Device::ios} : request.devices;
        for (auto it = request.numbers.cbegin(); !problem && it != request.numbers.cend(); ++it) {
            // With an empty device list, a pair entered for macos is passed over, because
            // runInputs would not send it either.
            if (!built.contains(it.key()))
                continue;
            const auto &[version, build] = it.value();
            if (!version.trimmed().isEmpty())
                problem = LocalRelease::unsafeVersion(version, deviceTitle(it.key()) + QStringLiteral(" version"));
            // The loop condition rules out a problem on entry, but the version check may just have
            // found one, which must not be overwritten.
            if (!problem && !build.trimmed().isEmpty())
                problem = LocalRelease::unsafeBuild(build, deviceTitle(it.key()) + QStringLiteral(" build number"));
        }
    }
    if (!problem)
        return std::nullopt;
    // The false says that choosing another folder would not solve this.
    return Failure {target.displayName(), problem->detail, problem->title, false};
}

} // namespace ReleaseRunner
