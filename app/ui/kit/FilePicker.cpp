#include "app/ui/kit/FilePicker.h"

#include "app/core/PathIdentity.h"

#include "app/ui/kit/Seam.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

using PickerSeam = Seam<FilePicker::Handler>;
using SaveSeam = Seam<FilePicker::SaveHandler>;

// The desktop's panels choose files or folders, never both; this panel also accepts the
// folders selected when Open is pressed (a double click still opens a folder).
class FilesAndFoldersDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    bool acceptsFolders = false;

    void accept() override
    {
        if (!acceptsFolders)
            return QFileDialog::accept();
        const QStringList selected = selectedFiles();
        // Return on a typed folder's path goes into that folder, as in any file panel: the user
        // is on the way to the pictures in it. Handing the folder back here would stage its
        // pictures, and the files then chosen inside it a second time. A folder is chosen as
        // such with Open (or Return in the list goes into it, as the panel always does).
        auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name && focusWidget() == name && !name->text().trimmed().isEmpty() && selected.size() == 1
            && QFileInfo(selected.first()).isDir()) {
            setDirectory(selected.first());
            name->clear();
            return;
        }
        QStringList chosen;
        for (const QString &path : selected)
            if (QFileInfo::exists(path))
                chosen << path;
        if (chosen.isEmpty())
            return QFileDialog::accept();
        m_chosen = chosen;
        QDialog::accept();
    }
    // Each item once, whatever the panel's list and name field together selected.
    QStringList chosen() const { return FilePicker::distinctItems(m_chosen.isEmpty() ? selectedFiles() : m_chosen); }

private:
    QStringList m_chosen;
};

QFileDialog *showPanel(QWidget *parent, const FilePicker::Request &request, FilePicker::Picked picked)
{
    auto *dialog = new FilesAndFoldersDialog(parent, request.title, FilePicker::startFolder(request));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    switch (request.mode) {
    case FilePicker::Mode::files:
        dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    case FilePicker::Mode::folders:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case FilePicker::Mode::filesAndFolders:
        dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->acceptsFolders = true;
        break;
    }
    if (!request.nameFilters.isEmpty())
        dialog->setNameFilters(request.nameFilters);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!request.canCreateFolders)
        dialog->setOption(QFileDialog::ReadOnly);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, picked = std::move(picked)] {
        QList<QUrl> urls;
        for (const QString &path : dialog->chosen())
            urls << QUrl::fromLocalFile(path);
        if (picked)
            picked(urls);
    });
    dialog->open();
    return dialog;
}

void showSavePanel(QWidget *parent, const FilePicker::SaveRequest &request, FilePicker::Chosen chosen)
{
    // Never the program's working folder: without a folder of its own the panel starts at home.
    const QString folder = request.directory.isEmpty() ? QDir::homePath() : request.directory;
    const QString start = folder + u'/' + request.fileName;
    auto *dialog = new QFileDialog(parent, request.title, start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen = std::move(chosen)] {
        const QStringList files = dialog->selectedFiles();
        if (!files.isEmpty() && chosen)
            chosen(files.first());
    });
    dialog->open();
}

} // namespace

namespace FilePicker {

QString startFolder(const Request &request)
{
    if (!request.directory.isEmpty())
        return request.directory;
    // Never the program's working folder: pictures are looked for among the user's pictures,
    // everything else from the home folder.
    const bool pictures = request.mode != Mode::folders
        && std::any_of(request.nameFilters.begin(), request.nameFilters.end(), [](const QString &filter) {
               return filter.contains(QLatin1String("*.png"), Qt::CaseInsensitive)
                   || filter.contains(QLatin1String("*.jp"), Qt::CaseInsensitive)
                   || filter.contains(QLatin1String("*.heic"), Qt::CaseInsensitive);
           });
    if (pictures) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void chooseSaveLocation(QWidget *parent, const SaveRequest &request, Chosen chosen)
{
    if (SaveSeam::current())
        return SaveSeam::current()(parent, request, std::move(chosen));
    showSavePanel(parent, request, std::move(chosen));
}

SaveHandler setSaveHandler(SaveHandler replacement)
{
    return SaveSeam::replace(std::move(replacement));
}


void pick(QWidget *parent, const Request &request, Picked picked)
{
    if (PickerSeam::current())
        return PickerSeam::current()(parent, request, std::move(picked));
    showPanel(parent, request, std::move(picked));
}

QFileDialog *openPanel(QWidget *parent, const Request &request, Picked picked)
{
    return showPanel(parent, request, std::move(picked));
}

QStringList distinctItems(const QStringList &paths)
{
    // Compared by what they are on disk: another spelling of a path, or a link to it, is the
    // same item.
    QStringList folders;
    for (const QString &path : paths)
        if (QFileInfo(path).isDir()) {
            const QString folder = pathIdentity(path);
            folders << (folder.endsWith(u'/') ? folder : folder + u'/');
        }
    QStringList result;
    QSet<QString> seen;
    for (const QString &path : paths) {
        const QString id = pathIdentity(path);
        if (seen.contains(id))
            continue;
        // An item inside a folder that is chosen too comes with that folder.
        const bool inside = std::any_of(folders.begin(), folders.end(), [&](const QString &folder) {
            return id.startsWith(folder);
        });
        if (inside)
            continue;
        seen << id;
        result << path;
    }
    return result;
}

Handler setHandler(Handler replacement)
{
    return PickerSeam::replace(std::move(replacement));
}

} // namespace FilePicker
