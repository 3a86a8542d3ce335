#pragma once

#include <QImage>
#include <QWidget>

class BrandSecondaryButton;
class QLabel;
class StagedShotViewer;

// The picture of the viewer: the image scaled to fit, proportions kept, corners rounded.
class ShotImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ShotImageView(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // Where the image is drawn inside `area`.
    static QRectF fittedRect(QSizeF image, const QRectF &area);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// The full-size viewer sheet: a header (title, pixel size, Done), the picture, and a pager with
// the left and right arrow keys while there are two shots or more. Escape closes it.
class StagedShotViewerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StagedShotViewerWidget(StagedShotViewer *model, QWidget *parent = nullptr);

    StagedShotViewer *model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    StagedShotViewer *m_model;
    QLabel *m_title;
    QLabel *m_size;
    ShotImageView *m_image;
    QWidget *m_pager;
    BrandSecondaryButton *m_back;
    BrandSecondaryButton *m_forward;
    QLabel *m_counter;
    BrandSecondaryButton *m_done;
    int m_shownIndex = -1;
};
