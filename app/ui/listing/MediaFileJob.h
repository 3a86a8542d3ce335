#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// What a media card keeps of its file work: the counter its picture views take as an input (read
// the files again when it moves) and the text of the last failed job.
struct MediaFileState
{
    int refreshToken = 0;
    std::optional<QString> lastError;

    // After a file job: a failure keeps its text; a success clears it and the pictures are read again.
    void finish(const std::optional<QString> &failure);
};

namespace MediaFileJob {

// Runs a card's file work on the thread pool: nothing when it succeeded, else the user-facing text
// of its failure. The card checks that it is still there before it takes the answer.
QCoro::Task<std::optional<QString>> run(std::function<void()> work);

} // namespace MediaFileJob
