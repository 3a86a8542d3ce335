#pragma once

#include <QPointer>
#include <QWidget>

class GitSetupCard;
class QVBoxLayout;

// The repository setup card on screen: the settings in a column of cards with the connect
// footer, or the connect run's progress once it has started. Rebuilt whenever the model changes;
// the fields are the kit's own.
class GitSetupCardWidget : public QWidget
{
    Q_OBJECT
public:
    // Takes the model (it becomes the widget's child); the first show restores and loads.
    explicit GitSetupCardWidget(GitSetupCard *model, QWidget *parent = nullptr);

    GitSetupCard *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Rebuilds when what is shown changes shape; otherwise only refreshes the footer, so a field
    // being typed in keeps its focus.
    void sync();
    QString shape() const;
    void rebuild();
    QWidget *repositoryCard();
    QWidget *buildCard(bool android);
    QWidget *footer();
    QWidget *progressCard();
    QWidget *limitCard();

    QPointer<GitSetupCard> m_model;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QString m_shape;
    QPointer<QWidget> m_connect;
    QPointer<class QLabel> m_caption;
};
