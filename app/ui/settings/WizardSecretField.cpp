#include "app/ui/settings/WizardSecretField.h"

#include "app/ui/kit/ElidedLabel.h"
#include "app/ui/kit/SymbolIcon.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/Clipboard.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolLabel.h"
#include "app/ui/settings/WizardParts.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The editor's surface: lavender fill and a 1-pt glass outline, or a 2-pt violet one while a
// file hovers.
class EditorArea : public QWidget
{
public:
    explicit EditorArea(const bool *targeted, QWidget *parent)
        : QWidget(parent)
        , m_targeted(targeted)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        painter.fillPath(shape, BrandPalette::lavenderEdge);
        if (*m_targeted)
            painter.fillPath(shape, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16));
        painter.setPen(*m_targeted ? QPen(BrandPalette::brandViolet, 2) : QPen(BrandPalette::glassStroke, 1));
        painter.drawPath(shape);
    }

private:
    const bool *m_targeted;
};

class IconCircleButton : public IconButton
{
public:
    IconCircleButton(const QString &symbol, const QString &label, QWidget *parent)
        : IconButton(symbol, label, 32, 16, parent)
    {
        setColor(BrandPalette::textPrimary);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(BrandPalette::glassStroke, 1));
            painter.setBrush(BrandPalette::glassFill);
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        IconButton::paintEvent(event);
    }
};

bool carriesUrls(const QMimeData *data)
{
    return data && data->hasUrls();
}

} // namespace

WizardSecretField::WizardSecretField(Setup setup, QWidget *parent)
    : QWidget(parent)
    , m_setup(std::move(setup))
{
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_area = new EditorArea(&m_dropTargeted, this);
    m_area->setMinimumHeight(110);
    m_area->setMaximumHeight(160);
    auto *areaLayout = new QHBoxLayout(m_area);
    areaLayout->setContentsMargins(8, 8, 8, 8);
    areaLayout->setSpacing(6);
    m_editor = new QPlainTextEdit(m_area);
    m_editor->setObjectName(QStringLiteral("keyEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(TextStyles::font(TextStyle::callout, std::nullopt, true));
    m_editor->setPlaceholderText(m_setup.placeholder);
    m_editor->setAcceptDrops(false);
    m_editor->viewport()->setAcceptDrops(false);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: white; }"));
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::PlaceholderText, BrandPalette::textTertiary);
    m_editor->setPalette(palette);
    m_editor->setAccessibleName(m_setup.dropHint);
    areaLayout->addWidget(m_editor, 1);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    m_paste = new IconCircleButton(QStringLiteral("doc.on.clipboard"), tr("Paste from clipboard"), m_area);
    m_paste->setObjectName(QStringLiteral("pasteKey"));
    m_load = new IconCircleButton(QStringLiteral("arrow.up.doc"), tr("Load from file"), m_area);
    m_load->setObjectName(QStringLiteral("loadKey"));
    buttons->addWidget(m_paste);
    buttons->addWidget(m_load);
    areaLayout->addLayout(buttons);
    areaLayout->setAlignment(buttons, Qt::AlignTop);

    m_dropLayer = new SymbolLabel(QStringLiteral("arrow.down.doc.fill"), m_setup.dropHint, TextStyle::callout, BrandPalette::brandViolet, QFont::Bold, m_area);
    m_dropLayer->setObjectName(QStringLiteral("dropHint"));
    m_dropLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropLayer->hide();
    m_area->installEventFilter(this);
    column->addWidget(m_area);

    auto *hint = new QHBoxLayout();
    hint->setSpacing(8);
    hint->addWidget(KitLabels::make(m_setup.dropHint + tr(", pick it from Files, or paste its contents."),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this));
    // The file's name on one line, cut in the middle when long: it neither wraps under the hint
    // nor widens the step.
    m_fileName = new QWidget(this);
    m_fileName->setObjectName(QStringLiteral("keyFileName"));
    auto *named = new QHBoxLayout(m_fileName);
    named->setContentsMargins(0, 0, 0, 0);
    named->setSpacing(6);
    named->addStretch(1);
    named->addWidget(new SymbolIcon(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen,
        TextStyles::spec(TextStyle::caption).pixelSize + 2, m_fileName));
    m_fileNameText = new ElidedLabel(m_fileName);
    KitLabels::setUp(m_fileNameText, TextStyle::caption, BrandPalette::systemGreen);
    m_fileNameText->setObjectName(QStringLiteral("keyFileNameText"));
    named->addWidget(m_fileNameText);
    m_fileName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_fileName->hide();
    hint->addWidget(m_fileName, 1);
    column->addLayout(hint);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // Only the user's own edits: setText blocks the editor's signals.
        Q_EMIT textEdited(m_editor->toPlainText());
    });
    connect(m_paste, &IconButton::clicked, this, &WizardSecretField::pasteFromClipboard);
    connect(m_load, &IconButton::clicked, this, &WizardSecretField::chooseFile);
}

QString WizardSecretField::text() const
{
    return m_editor->toPlainText();
}

void WizardSecretField::setText(const QString &text)
{
    if (m_editor->toPlainText() == text)
        return;
    const QSignalBlocker block(m_editor);
    m_editor->setPlainText(text);
}

void WizardSecretField::setFileName(const std::optional<QString> &name)
{
    m_fileNameText->setFullText(name.value_or(QString()));
    m_fileName->setVisible(name.has_value());
}

QWidget *WizardSecretField::fileNameLabel() const
{
    return m_fileName;
}

void WizardSecretField::pasteFromClipboard()
{
    const std::optional<QString> pasted = Clipboard::text();
    if (!pasted || pasted->isEmpty())
        return;
    QPointer<WizardSecretField> self(this);
    if (onPaste && onPaste(*pasted))
        return;
    if (!self)
        return;
    setText(*pasted);
    Q_EMIT textEdited(*pasted);
    Q_EMIT fileNameCleared();
}

void WizardSecretField::chooseFile()
{
    FilePicker::Request request;
    request.mode = FilePicker::Mode::files;
    QStringList patterns;
    for (const QString &extension : m_setup.fileExtensions)
        patterns << QStringLiteral("*.") + extension;
    if (!patterns.isEmpty())
        request.nameFilters << tr("Key files (%1)").arg(patterns.join(u' ')) << tr("All files (*)");
    QPointer<WizardSecretField> self(this);
    FilePicker::pick(window(), request, [self](const QList<QUrl> &urls) {
        if (self && !urls.isEmpty() && self->onFile)
            self->onFile(urls.first());
    });
}

void WizardSecretField::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    m_dropLayer->setVisible(targeted);
    m_area->update();
}

void WizardSecretField::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesUrls(event->mimeData()))
        return event->ignore();
    setDropTargeted(true);
    event->acceptProposedAction();
}

void WizardSecretField::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesUrls(event->mimeData()))
        event->acceptProposedAction();
}

void WizardSecretField::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void WizardSecretField::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    if (urls.isEmpty())
        return event->ignore();
    event->acceptProposedAction();
    if (onFile)
        onFile(urls.first());
}

bool WizardSecretField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        m_dropLayer->setGeometry(m_area->rect().adjusted(16, 0, -16, 0));
    return QWidget::eventFilter(watched, event);
}
