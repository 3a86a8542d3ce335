/*
 * Keeps a private LocaleSelection as the working copy of values that live behind the four binding
 * callbacks. The constructor seeds that copy and shows it in the picker view; the copy's `changed`
 * signal runs `write`, which hands one difference to the host, and `sync` then loads the host's
 * values back. The host therefore has the last word on what is displayed.
 */
#include "app/ui/projects/BoundLocalePicker.h"

#include "app/ui/listing/LocalePickerView.h"
#include "app/ui/listing/LocalePickerViewWidget.h"
#include "app/ui/listing/LocaleSelection.h"
#include "app/ui/kit/CapsuleLayout.h"

#include <QVBoxLayout>

BoundLocalePicker::BoundLocalePicker(Binding binding, QWidget *parent)
    : QWidget(parent)
    , m_binding(std::move(binding))
    , m_selection(new LocaleSelection(m_binding.selection(), m_binding.defaultLocale(), this))
{
    setObjectName(QStringLiteral("localePicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *model = new LocalePickerView(*m_selection);
    m_widget = new LocalePickerViewWidget(model, this);
    // The view model is built without a parent because the widget needs it first; from here the
    // widget owns it.
    model->setParent(m_widget);
    layout->addWidget(m_widget);
    connect(m_selection, &LocaleSelection::changed, this, &BoundLocalePicker::write);
}

int BoundLocalePicker::setSideInset(int inset)
{
    const int room = m_widget->setSideInset(inset);
    CapsuleLayout::holdsGlows(this);
    CapsuleLayout::holdGlows(this, room);
    return room;
}

// Writes at most one value per call. If the host holds {en, de} with default de and the picker now
// holds {en} with default en, only {en} is written, and the default shown afterwards is the one
// the host reports.
void BoundLocalePicker::write()
{
    // Only what the picker changed goes back: writing the languages may move the host's default
    // (a removed default gives way), which the picker then shows.
    const QSet<LocaleCode> selection = m_selection->selection();
    const LocaleCode defaultLocale = m_selection->defaultLocale();
    if (selection != m_binding.selection())
        m_binding.setSelection(selection);
    else if (defaultLocale != m_binding.defaultLocale())
        m_binding.setDefaultLocale(defaultLocale);
    sync();
}

void BoundLocalePicker::sync()
{
    m_selection->setSelection(m_binding.selection());
    m_selection->setDefaultLocale(m_binding.defaultLocale());
}
