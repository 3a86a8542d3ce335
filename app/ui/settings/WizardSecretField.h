#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class IconButton;
class QLabel;
class QPlainTextEdit;
class ElidedLabel;

// The input for multi-line key material (a .p8 private key, a service-account JSON key): an
// editor the user types or pastes into, a paste button, a file button, and the whole editor as a
// drop target for a file. It keeps no key material of its own: the owner shows its text with
// `setText`/`setFileName` and decides what a paste or a file means through `onPaste`/`onFile`.
class WizardSecretField : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        QString placeholder;
        QString dropHint; // "Drop AuthKey_….p8 here"
        QStringList fileExtensions; // offered by the file panel only
    };

    explicit WizardSecretField(Setup setup, QWidget *parent = nullptr);

    // Offered every non-empty clipboard text first; true means the owner took it.
    std::function<bool(const QString &text)> onPaste;
    // A chosen file, or the first dropped one.
    std::function<void(const QUrl &url)> onFile;

    QString text() const;
    void setText(const QString &text);
    void setFileName(const std::optional<QString> &name);
    bool isDropTargeted() const { return m_dropTargeted; }

    // The paste button: the clipboard's text to the owner, else into the editor as it is.
    void pasteFromClipboard();
    // The file button: the open panel for one file of the set-up's types.
    void chooseFile();

    QPlainTextEdit *editor() const { return m_editor; }
    IconButton *pasteButton() const { return m_paste; }
    IconButton *loadButton() const { return m_load; }
    QWidget *fileNameLabel() const;
    QWidget *dropLayer() const { return m_dropLayer; }

Q_SIGNALS:
    // Typing, or a paste the owner did not take.
    void textEdited(const QString &text);
    // A paste the owner did not take replaced the text: it no longer comes from a file.
    void fileNameCleared();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setDropTargeted(bool targeted);

    Setup m_setup;
    QWidget *m_area;
    QPlainTextEdit *m_editor;
    QWidget *m_dropLayer;
    IconButton *m_paste;
    IconButton *m_load;
    QWidget *m_fileName;
    ElidedLabel *m_fileNameText;
    bool m_dropTargeted = false;
};
