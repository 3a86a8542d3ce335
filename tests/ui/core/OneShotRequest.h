#pragma once

#include <functional>
#include <gtest/gtest.h>

namespace uitest {

// A model's request that a view presents once: how to make it, how to change the model while it
// stands (the view would sync each time), how to answer it, and how often its signal came so far.
struct OneShotRequest
{
    const char *name;
    std::function<void()> raise;
    std::function<void()> stir;
    std::function<void()> answer;
    std::function<int()> raised;
    std::function<int()> changes; // how often the model announced a change
};

// The signal comes once while the request stands, however often the model changes or the request
// is made again, nothing comes with the answer, and a request made anew is raised anew.
inline void expectRaisedOncePerRequest(const OneShotRequest &request)
{
    SCOPED_TRACE(request.name);
    const int before = request.raised();
    request.raise();
    EXPECT_EQ(request.raised(), before + 1) << "raised when it appears";
    const int changes = request.changes();
    request.stir();
    request.raise();
    request.stir();
    EXPECT_GT(request.changes(), changes + 1) << "the model changed while it stood";
    EXPECT_EQ(request.raised(), before + 1) << "not again while it stands";
    request.answer();
    request.stir();
    EXPECT_EQ(request.raised(), before + 1) << "nothing for the answer";
    request.raise();
    EXPECT_EQ(request.raised(), before + 2) << "raised again when asked anew";
    request.answer();
}

} // namespace uitest
