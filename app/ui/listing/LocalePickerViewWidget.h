#pragma once

#include <QPointer>
#include <QWidget>

class BrandButton;
class LanguageSearchField;
class LocalePickerView;
class QLabel;
class QVBoxLayout;

// The language picker on screen: search and "Add Language" on top, the rows, the footer. Builds
// its rows again whenever the list changes; the removal question goes through AlertPresenter and
// the add-language sheet through the window's SheetHost.
class LocalePickerViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LocalePickerViewWidget(LocalePickerView *model, QWidget *parent = nullptr);

private:
    void sync();
    void rebuildRows();
    void showAddSheet();
    void askDelete();

    LocalePickerView *m_model;
    LanguageSearchField *m_search;
    QVBoxLayout *m_rows;
    QLabel *m_footer;
    QStringList m_builtRows; // the row keys (and states) the list was built for
    bool m_asking = false;
    QPointer<QWidget> m_sheet; // the add-language sheet while it is up
};
