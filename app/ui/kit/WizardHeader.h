#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;

// The header of a step-by-step wizard: an optional leading control, the title with the step
// caption under it, an optional trailing control, and a bar of one capsule per step, the steps
// done filled with the brand gradient.
class WizardHeader : public QWidget
{
    Q_OBJECT
public:
    WizardHeader(const QString &title, QWidget *leading = nullptr, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    void setStep(int step, int totalSteps, const QString &stepTitle = {});
    void setTitle(const QString &title);
    int step() const { return m_step; }
    int totalSteps() const { return m_total; }
    QLabel *captionLabel() const { return m_caption; }

    // "Step 2 of 4 · Keys": the step as given, the total at least 1, the step title when not empty.
    static QString stepCaption(int step, int totalSteps, const QString &stepTitle);
    static int segmentCount(int totalSteps);
    static bool segmentFilled(int segment, int step);

private:
    QLabel *m_title;
    QLabel *m_caption;
    QWidget *m_bar;
    int m_step = 0;
    int m_total = 1;
};
