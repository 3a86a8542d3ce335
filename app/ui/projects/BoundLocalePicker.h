#pragma once

#include "app/model/LocaleCode.h"

#include <QSet>
#include <QWidget>
#include <functional>

class LocalePickerViewWidget;
class LocaleSelection;

// The language picker over values its host keeps (the wizard's state, a project's languages):
// what the picker changes is written through the binding, and `sync` shows the host's values
// again after a change made elsewhere.
class BoundLocalePicker : public QWidget
{
    Q_OBJECT
public:
    struct Binding
    {
        std::function<QSet<LocaleCode>()> selection;
        std::function<void(const QSet<LocaleCode> &)> setSelection;
        std::function<LocaleCode()> defaultLocale;
        std::function<void(const LocaleCode &)> setDefaultLocale;
    };

    explicit BoundLocalePicker(Binding binding, QWidget *parent = nullptr);

    LocaleSelection *selection() const { return m_selection; }
    void sync();
    // See LocalePickerViewWidget::setSideInset; call it once the picker is in its host's layout.
    int setSideInset(int inset);

private:
    void write();

    Binding m_binding;
    LocaleSelection *m_selection;
    LocalePickerViewWidget *m_widget;
};
