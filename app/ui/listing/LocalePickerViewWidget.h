#pragma once

#include <QPointer>
#include <QWidget>

class KitButton;
class LanguageSearchField;
class LocalePickerListModel;
class LocalePickerView;
class QLabel;
class QLayout;
class QListView;
class QModelIndex;

// The language picker on screen: search and "Add Language" on top, the chosen languages in a list
// view over `LocalePickerListModel`, the footer. A click on a row's star makes it the default, one
// on its trash asks to remove it; by keyboard the list is one stop, where Space or Return stars the
// current row and Delete or Backspace asks to remove it. The removal question goes through
// AlertPresenter and the add-language sheet through the window's SheetHost.
class LocalePickerViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LocalePickerViewWidget(LocalePickerView *model, QWidget *parent = nullptr);

    // The search bar's and the footer's inset from the left and right edges (12 by default). A
    // host whose other fields stand at the picker's edges sets 0, so the search field and the Add
    // Language capsule line up with them. Returns how far the picker now reaches past its column
    // for the button's glow; each container between it and the host's padding must let it reach
    // as far (CapsuleLayout::holdGlows).
    int setSideInset(int inset);

private:
    void sync();
    void showAddSheet();
    void askDelete();
    void starLater(const QModelIndex &index);
    void askDeleteLater(const QModelIndex &index);
    bool eventFilter(QObject *watched, QEvent *event) override;

    LocalePickerView *m_model;
    LanguageSearchField *m_search;
    QLayout *m_bar;
    KitButton *m_add;
    LocalePickerListModel *m_rows;
    QListView *m_list;
    QLabel *m_footer;
    QPoint m_pressedAt; // where the last click on the list began
    QPointer<QWidget> m_sheet; // the add-language sheet while it is up
};
