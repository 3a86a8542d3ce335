/*
 * Checks that the removal message leaves a plain startup id bare and quotes one holding a space, a
 * quote or a backslash, the last two escaped by a backslash.
 */
#include "app/ui/StartupFeedback.h"

#include <gtest/gtest.h>

TEST(StartupFeedback, RemoveMessageQuotesOnlyWhatMustBe)
{
    const struct
    {
        QByteArray id;
        QByteArray message;
    } cases[] = {
        {"openbox-1234-host-Brevano-0_TIME8765", "remove: ID=openbox-1234-host-Brevano-0_TIME8765"},
        {"with space_TIME1", "remove: ID=\"with space_TIME1\""},
        {"q\"uote", "remove: ID=\"q\\\"uote\""},
        {"back\\slash", "remove: ID=\"back\\\\slash\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StartupFeedback::removeMessage(c.id), c.message) << c.id.constData();
}
