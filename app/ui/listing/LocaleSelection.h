#pragma once

#include "app/model/LocaleCode.h"

#include <QObject>
#include <QSet>

// The two values the language picker edits for its host: the chosen languages and the default
// language. The host (the new-project wizard, the project settings) owns it, fills it and
// listens to `changed`; the picker and its add-language sheet share it, so an addition in the
// open sheet shows in the picker at once. The default may lie outside the selection when the
// host gives it so.
class LocaleSelection : public QObject
{
    Q_OBJECT
public:
    explicit LocaleSelection(QSet<LocaleCode> selection = {}, LocaleCode defaultLocale = {}, QObject *parent = nullptr);

    const QSet<LocaleCode> &selection() const { return m_selection; }
    void setSelection(QSet<LocaleCode> selection);
    const LocaleCode &defaultLocale() const { return m_default; }
    void setDefaultLocale(LocaleCode code);

Q_SIGNALS:
    void changed();

private:
    QSet<LocaleCode> m_selection;
    LocaleCode m_default;
};
