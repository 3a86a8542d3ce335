#pragma once

#include "app/ui/kit/SoftShadow.h"

#include <QWidget>
#include <functional>

class KitButton;
class QLabel;

// Fills a pane that has nothing to show yet: an optional gradient tile with a symbol, a title,
// an optional message (wrapping within 340, centred) and up to three buttons, one under the
// other: a primary one and two secondary ones. A button exists only with both a title and an
// action.
class BrandEmptyState : public QWidget
{
    Q_OBJECT
public:
    struct Action
    {
        QString title;
        std::function<void()> run;
        bool exists() const { return !title.isEmpty() && bool(run); }
    };

    BrandEmptyState(const QString &icon, const QString &title, const QString &message = {}, Action primary = {},
        Action secondary = {}, Action tertiary = {}, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QList<KitButton *> buttons() const { return m_buttons; }
    bool hasTile() const { return m_tile != nullptr; }

private:
    QWidget *m_tile = nullptr;
    QLabel *m_title;
    QLabel *m_message = nullptr;
    QList<KitButton *> m_buttons;
};
