#pragma once

#include <QStringList>
#include <QWidget>

class AddLocaleListModel;
class AddLocaleSheet;
class LanguageSearchField;
class QLabel;
class QListView;
class QModelIndex;

// The add-language sheet on screen: title, count and "Done", the search field, then the
// sections of languages that can still be added, in a list view over `AddLocaleListModel`. A click
// anywhere on a row, or Space or Return on the current one, adds its language.
class AddLocaleSheetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AddLocaleSheetWidget(AddLocaleSheet *model, QWidget *parent = nullptr);

Q_SIGNALS:
    void done();

private:
    void sync();
    void addLater(const QModelIndex &index);
    bool eventFilter(QObject *watched, QEvent *event) override;

    AddLocaleSheet *m_model;
    QLabel *m_count;
    LanguageSearchField *m_search;
    AddLocaleListModel *m_rows;
    QListView *m_list;
    QPoint m_releasedAt; // where the last click on the list ended
};
