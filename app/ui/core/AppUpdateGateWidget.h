#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class AppUpdateGate;
class QLabel;
class QPushButton;

// The reminder row: the update symbol, "Version … is available" with its line, Later and Update.
class UpdateReminderBanner : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateReminderBanner(QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QPushButton *laterButton() const { return m_later; }
    QPushButton *updateButton() const { return m_update; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QPushButton *m_later;
    QPushButton *m_update;
};

// The full-window screen of an unsupported version; nothing on it closes it.
class UpdateRequiredScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateRequiredScreen(QWidget *parent = nullptr);
    QPushButton *openButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_open;
};

// Shows the update check's outcome with the window's content: the banner in a band at the top,
// the content's layout starting below the band while the banner shows (so the banner covers none
// of it); the required screen over everything (and above the banner).
class AppUpdateGateWidget : public QWidget
{
    Q_OBJECT
public:
    AppUpdateGateWidget(AppUpdateGate *model, QWidget *content, QWidget *parent = nullptr);

    AppUpdateGate *model() const { return m_model; }
    QWidget *content() const { return m_content; }
    UpdateReminderBanner *banner() const { return m_banner; }
    UpdateRequiredScreen *requiredScreen() const { return m_required; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void place();
    // Shows or hides `part` on the gate's spring; `amount` runs from 0 (gone) to 1 (in place).
    void springTo(QWidget *part, double &amount, bool &target, bool shown, const char *key);

    AppUpdateGate *m_model;
    QPointer<QWidget> m_content;
    UpdateReminderBanner *m_banner;
    std::optional<int> m_contentTop; // the content layout's own top margin, below the band
    int m_band = 0; // the band's height, as last laid out
    UpdateRequiredScreen *m_required;
    bool m_started = false;
    double m_bannerIn = 0;
    double m_requiredIn = 0;
    bool m_bannerTarget = false;
    bool m_requiredTarget = false;
};
