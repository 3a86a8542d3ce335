#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

class QFileDialog;
class QWidget;

// Asks the user for files or folders in a window-modal open panel, without a nested event loop:
// `pick` returns at once and the chosen items arrive through the callback, which a cancel never
// calls. Tests put a recorder in place of the panel.
namespace FilePicker {

enum class Mode { files, folders, filesAndFolders };

struct Request
{
    Mode mode = Mode::files;
    bool multiple = false;
    // Name filters in the panel's form ("Images (*.png *.jpg)"); empty offers every file.
    QStringList nameFilters;
    QString title;
    QString directory; // where the panel opens; see startFolder when empty
    // The confirm button's text; empty keeps the panel's own.
    QString acceptLabel;
    bool canCreateFolders = true;
};

using Picked = std::function<void(const QList<QUrl> &urls)>;
using Handler = std::function<void(QWidget *parent, const Request &request, Picked picked)>;

void pick(QWidget *parent, const Request &request, Picked picked);
// The folder the panel opens in: the request's own, else the user's pictures folder for image
// files (when there is one), else the home folder.
QString startFolder(const Request &request);
// Replaces the panel and returns the previous handler; an empty handler restores the panel.
Handler setHandler(Handler handler);
// The open panel itself, shown window-modal over `parent`, whatever handler is in place: what
// `pick` opens when no handler replaces it. It deletes itself when it closes.
QFileDialog *openPanel(QWidget *parent, const Request &request, Picked picked);
// What a panel hands back, each item once and in order: another spelling of a path or a link to
// it is the same item, and an item inside a folder that is chosen too comes with that folder.
QStringList distinctItems(const QStringList &paths);

// A save panel: where to write a new file. The chosen path arrives through the callback; a
// cancel never calls it.
struct SaveRequest
{
    QString title;
    // The file name the panel suggests.
    QString fileName;
    QString directory;
};
using Chosen = std::function<void(const QString &path)>;
using SaveHandler = std::function<void(QWidget *parent, const SaveRequest &request, Chosen chosen)>;

void chooseSaveLocation(QWidget *parent, const SaveRequest &request, Chosen chosen);
// Replaces the save panel and returns the previous handler; an empty handler restores it.
SaveHandler setSaveHandler(SaveHandler handler);

} // namespace FilePicker
