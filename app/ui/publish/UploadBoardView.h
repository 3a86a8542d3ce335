#pragma once

#include "app/publish/UploadBoard.h"

#include <QSet>
#include <QWidget>
#include <memory>

class QVBoxLayout;

// One upload state as an icon: a ring while waiting, a spinner while working, a tick when done,
// a dash when not sent and a red mark when failed.
class StateIcon : public QWidget
{
    Q_OBJECT
public:
    StateIcon(UploadBoard::State state, bool small, QWidget *parent = nullptr);

    const UploadBoard::State &state() const { return m_state; }
    void setState(const UploadBoard::State &state);
    // The symbol drawn for a state; empty for working (the spinner).
    static QString symbolName(const UploadBoard::State &state);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UploadBoard::State m_state;
    bool m_small;
    class Spinner *m_spinner = nullptr;
};

// The board of a store upload: per store a section, per row a card with its state, title and
// count; an opened card (or one that is working or failed) shows a chip per cell and the
// failure lines. The only state of its own is which rows the user opened.
class UploadBoardView : public QWidget
{
    Q_OBJECT
public:
    explicit UploadBoardView(std::shared_ptr<UploadBoard> board, QWidget *parent = nullptr);

    const QSet<QString> &opened() const { return m_opened; }
    // Opens or closes a row, as a click on its header does.
    void toggle(const QString &rowID);
    // Whether a row shows its cells now.
    bool isExpanded(const UploadBoard::Row &row) const;

    // "2 of 3 languages" for locale rows, "2 of 3" otherwise.
    static QString countText(const UploadBoard::Row &row);
    // "3/5" for a working cell of several pieces; empty otherwise.
    static QString pieceText(const UploadBoard::Cell &cell);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    int columnsFor(int width) const;

    std::shared_ptr<UploadBoard> m_board;
    QSet<QString> m_opened;
    QVBoxLayout *m_layout = nullptr;
    int m_columns = 2;
};
