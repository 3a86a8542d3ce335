#pragma once

#include "app/github/GitHubClient.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <gtest/gtest.h>

namespace githubtest {

using testsupport::errorOf;
using testsupport::runTask;

// Own user folders with the GitHub settings pointed at a fresh fake.
class FakeGitHubTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override { github.install(); }

    QString token() const { return testsupport::FakeGitHub::token(); }

    testsupport::FakeGitHub github;
};

} // namespace githubtest
