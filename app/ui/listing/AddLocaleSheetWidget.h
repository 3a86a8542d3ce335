#pragma once

#include <QStringList>
#include <QWidget>

class AddLocaleSheet;
class LanguageSearchField;
class QLabel;
class QVBoxLayout;

// The add-language sheet on screen: title, count and "Done", the search field, then the
// sections of languages that can still be added. A click anywhere on a row adds its language.
class AddLocaleSheetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AddLocaleSheetWidget(AddLocaleSheet *model, QWidget *parent = nullptr);

Q_SIGNALS:
    void done();

private:
    void sync();
    void rebuild();

    AddLocaleSheet *m_model;
    QLabel *m_count;
    LanguageSearchField *m_search;
    QVBoxLayout *m_list;
    QStringList m_built;
};
