/*
 * Shows sheets as child widgets of the window, and alerts and file pickers as Qt dialogs. present
 * wraps the content in a SheetLayer that becomes its parent, so dismiss and presented find sheets
 * through the widget tree and no separate list has to be kept in step. Alerts and dialogs are
 * opened without waiting and report through callbacks; a shared flag in each records that an
 * answer was given, so the closing path does not report a second one.
 */
#include "app/ui/core/ShellSheets.h"

#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace ShellSheets {

namespace {

std::function<PickResult(bool)> &pickAnswer()
{
    static std::function<PickResult(bool)> answer;
    return answer;
}

// The dimmed layer that holds one sheet; it follows the window's size.
class SheetLayer : public QWidget
{
public:
    // Takes `content` over as a child, so deleting the layer deletes the sheet too. The event
    // filter on the window is needed because a child widget is not resized along with its parent.
    SheetLayer(QWidget *window, QWidget *content, QSize size, QSize minimum)
        : QWidget(window)
        , m_content(content)
        , m_size(size)
        , m_minimum(minimum)
    {
        setObjectName(QStringLiteral("sheetLayer"));
        setAttribute(Qt::WA_DeleteOnClose);
        content->setParent(this);
        content->setAutoFillBackground(true);
        window->installEventFilter(this);
        // A sheet whose content goes away (deleted by its owner) leaves no empty layer behind.
        connect(content, &QObject::destroyed, this, &QObject::deleteLater);
        setGeometry(window->rect());
        place();
        show();
        raise();
        // Focus has to move into the sheet: a key press the focused control leaves unhandled
        // climbs through its parents to this layer, where Return and Escape are matched.
        content->setFocus();
        if (QWidget *first = content->nextInFocusChain(); first && first != content)
            first->setFocus();
    }

    QWidget *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            place();
        }
        // False lets the window handle its own resize as well.
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    // Clicks the first visible, enabled button that matches: the default one for Return or Enter,
    // or for Escape one whose dynamic property cancelButton is true, which the sheet's builder has
    // to set. Without a match the key takes the normal widget path.
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool accept = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const bool cancel = event->key() == Qt::Key_Escape;
        for (QPushButton *button : m_content->findChildren<QPushButton *>()) {
            if (!button->isVisible() || !button->isEnabled())
                continue;
            if ((accept && button->isDefault()) || (cancel && button->property("cancelButton").toBool())) {
                button->click();
                return;
            }
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    void place()
    {
        // The sheet's size, capped by the window with a margin, never below its minimum when
        // the window allows it.
        const QSize room = size() - QSize(48, 48);
        // In an 800x600 window the room is 752x552. A preferred 900x500 is cut to 752x500, then a
        // minimum of 780x400 widens it to 780x500, placed at (10, 50). The minimum may use up the
        // margin but not exceed the window.
        QSize target = m_size.boundedTo(room);
        target = target.expandedTo(m_minimum.boundedTo(size()));
        m_content->setGeometry(QRect(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target));
    }

    QWidget *m_content;
    QSize m_size;
    QSize m_minimum;
};

// Null when `content` is null or does not sit directly in a layer, which makes dismiss do nothing.
SheetLayer *layerOf(QWidget *content)
{
    return content ? dynamic_cast<SheetLayer *>(content->parentWidget()) : nullptr;
}

} // namespace

void present(QWidget *host, QWidget *content, QSize size, QSize minimum)
{
    QWidget *window = host->window();
    new SheetLayer(window, content, size, minimum);
}

void dismiss(QWidget *content)
{
    if (SheetLayer *layer = layerOf(content)) {
        // Hiding drops the sheet from presented at once; the deferred deletion lets a button
        // inside the sheet dismiss it from its own click.
        layer->hide();
        layer->deleteLater();
    }
}

QList<QWidget *> presented(QWidget *host)
{
    QList<QWidget *> sheets;
    // raise put each new layer at the end of the window's child list, hence the bottom-first
    // order.
    for (QObject *child : host->window()->children()) {
        if (auto *layer = dynamic_cast<SheetLayer *>(child); layer && layer->isVisible())
            sheets << layer->content();
    }
    return sheets;
}

QWidget *alert(QWidget *host, const QString &title, const QString &message, QList<Button> buttons)
{
    auto *box = new QMessageBox(host->window());
    box->setObjectName(QStringLiteral("alert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    box->setTextFormat(Qt::PlainText);
    if (buttons.isEmpty())
        buttons.append({QObject::tr("OK"), Button::Role::normal, {}});
    // The first button's action stands in until a cancel button replaces it; with several cancel
    // buttons the last one counts.
    std::function<void()> fallback = buttons.first().action;
    auto answered = std::make_shared<bool>(false);
    for (const Button &button : std::as_const(buttons)) {
        const auto role = button.role == Button::Role::cancel ? QMessageBox::RejectRole
            : button.role == Button::Role::destructive        ? QMessageBox::DestructiveRole
                                                              : QMessageBox::AcceptRole;
        QPushButton *b = box->addButton(button.title, role);
        if (button.role == Button::Role::cancel) {
            fallback = button.action;
            box->setEscapeButton(b);
        }
        QObject::connect(b, &QPushButton::clicked, box, [answered, action = button.action] {
            *answered = true;
            if (action)
                action();
        });
    }
    // WA_DeleteOnClose turns a close into this signal. The box is also a child of the window, so
    // deleting the window with the alert unanswered runs the fallback too.
    QObject::connect(box, &QObject::destroyed, [answered, fallback] {
        if (!*answered && fallback)
            fallback();
    });
    box->open();
    return box;
}

namespace {

void pick(QWidget *host, bool folder, PickHandler done)
{
    // With an answer set, `done` runs before pick returns; with a dialog it runs later. The
    // dialogs yield only path lists, so an exception_ptr can come only from the set answer.
    if (pickAnswer()) {
        done(pickAnswer()(folder));
        return;
    }
    auto *dialog = new QFileDialog(host->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setDirectory(QStandardPaths::writableLocation(
        folder ? QStandardPaths::DocumentsLocation : QStandardPaths::PicturesLocation));
    if (folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QObject::tr("Pictures (*.png *.jpg *.jpeg *.heic)"));
    }
    auto chosen = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [chosen, done](const QStringList &files) {
        *chosen = true;
        done(files);
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen, done] {
        if (!*chosen)
            done(QStringList());
    });
    dialog->open();
}

} // namespace

void pickFolder(QWidget *host, PickHandler done)
{
    pick(host, true, std::move(done));
}

void pickImage(QWidget *host, PickHandler done)
{
    pick(host, false, std::move(done));
}

void setPickAnswer(std::function<PickResult(bool folder)> answer)
{
    pickAnswer() = std::move(answer);
}

} // namespace ShellSheets
