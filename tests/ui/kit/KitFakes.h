#pragma once

// Stand-ins for the kit's seams in widget tests: each records what the screen asked for and
// puts the real seam back when it goes out of scope.

#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/Clipboard.h"
#include "app/ui/kit/FilePicker.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kittest {

// Records alerts; a test answers them with `answer`.
class RecordedAlerts
{
public:
    struct Shown
    {
        QPointer<QWidget> over;
        Alert alert;
        AlertPresenter::Answer answer;
    };

    RecordedAlerts()
    {
        m_previous = AlertPresenter::setHandler([this](QWidget *over, const Alert &alert, AlertPresenter::Answer answer) {
            shown.append({over, alert, std::move(answer)});
        });
    }
    ~RecordedAlerts() { AlertPresenter::setHandler(std::move(m_previous)); }
    RecordedAlerts(const RecordedAlerts &) = delete;
    RecordedAlerts &operator=(const RecordedAlerts &) = delete;

    // Presses button `index` of alert `which` (the last one by default).
    void answer(int index, int which = -1)
    {
        Shown &entry = shown[which < 0 ? shown.size() - 1 : which];
        if (entry.answer)
            entry.answer(index);
    }

    QList<Shown> shown;

private:
    AlertPresenter::Handler m_previous;
};

// A clipboard holding `text` (nullopt: no text at all).
class FakeClipboard
{
public:
    explicit FakeClipboard(std::optional<QString> initial = std::nullopt)
        : text(std::move(initial))
    {
        m_previous = Clipboard::setHandler({[this] { return text; }, [this](const QString &value) { text = value; }});
    }
    ~FakeClipboard() { Clipboard::setHandler(std::move(m_previous)); }
    FakeClipboard(const FakeClipboard &) = delete;
    FakeClipboard &operator=(const FakeClipboard &) = delete;

    std::optional<QString> text;

private:
    Clipboard::Handler m_previous;
};

// Records file requests; a test confirms one with `choose` (a cancel is simply never choosing).
class RecordedFilePicks
{
public:
    struct Request
    {
        FilePicker::Request request;
        FilePicker::Picked picked;
    };

    RecordedFilePicks()
    {
        m_previous = FilePicker::setHandler([this](QWidget *, const FilePicker::Request &request, FilePicker::Picked picked) {
            requests.append({request, std::move(picked)});
        });
    }
    ~RecordedFilePicks() { FilePicker::setHandler(std::move(m_previous)); }
    RecordedFilePicks(const RecordedFilePicks &) = delete;
    RecordedFilePicks &operator=(const RecordedFilePicks &) = delete;

    void choose(const QList<QUrl> &urls, int which = -1)
    {
        Request &entry = requests[which < 0 ? requests.size() - 1 : which];
        if (entry.picked)
            entry.picked(urls);
    }

    QList<Request> requests;

private:
    FilePicker::Handler m_previous;
};

} // namespace kittest
