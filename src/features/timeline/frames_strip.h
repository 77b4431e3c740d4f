/*
 * Declares the widgets with which frames are shown, picked and reordered. A FrameCard keeps only
 * its frame's id and gets everything it shows through setFrame; a drag, a hover and a move by
 * keyboard have their entry points in FramesStrip, which receives the card itself as an argument.
 * FramesStrip holds the cards and the transition buttons in two separate lists, and FrameNavigator
 * shows frames in a grid inside a popover. All of them hold references to the editor and, apart
 * from cards and transition buttons, to the thumbnails, so both must outlive the widgets.
 */
#pragma once
// The frames strip (every frame as a card with its thumbnail, number and
// length; reorder by dragging or with Alt + arrow keys; rename, duplicate,
// delete; the transition buttons between cards; "New frame") and the frame
// navigator of the timeline's bar.

#include "features/timeline/frames_strip_logic.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QScrollArea;
class QGridLayout;

namespace tovasco::ui {

class Editor;
class FrameThumbnails;
class Button;
class FramesStrip;
class Popover;

// Makes the frame active, pauses playback and moves the clock to the frame's start.
void selectFrameAndSeek(Editor& editor, const QString& frameId);

// A frame's picture scaled into a box, or its background colour until it is drawn.
void paintFramePreview(QPainter& painter, const QRectF& box, const QImage& thumbnail);

// The frame id is given once, at construction, and has no public setter; name, index, length,
// active state and picture arrive together through setFrame.
class FrameCard final : public QWidget {
    Q_OBJECT
public:
    FrameCard(FramesStrip* strip, Editor& editor, QString frameId);
    const QString& frameId() const { return frameId_; }
    void setFrame(const model::Frame& frame, int index, int count, bool active, const QImage& thumbnail);
    bool isCurrent() const { return active_; }
    // The rename field exists only during a rename, so the pointer doubles as the state: it has to
    // be null again once the rename ends.
    bool isEditing() const { return editor_field_ != nullptr; }
    void startRename();
    QLabel* nameLabel() const { return name_; }
    Button* menuButton() const { return menuButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishRename(bool commit);
    void updateMenuVisibility();

    FramesStrip* strip_;
    Editor& editor_;
    QString frameId_;
    QString frameName_;
    int index_ = 0;
    double durationMs_ = 0;
    bool active_ = false;
    QImage thumbnail_;
    QLabel* name_;
    QLineEdit* editor_field_ = nullptr;
    Button* menuButton_;
    QAction* deleteAction_ = nullptr;
    // Holds a value only between a press and its end, so an empty one means that pointer movement
    // is no drag.
    std::optional<QPointF> pressAt_;
    bool dragging_ = false;
};

// The button in the gap after a frame's card.
class FrameTransitionButton final : public QWidget {
    Q_OBJECT
public:
    FrameTransitionButton(Editor& editor, QString frameId, QWidget* parent = nullptr);
    // Both frames are needed because the button's name mentions both, while the transition itself
    // belongs to the first one, in its transitionOut.
    void setFrames(const model::Frame& frame, const model::Frame& next, bool open);
    void setRevealed(bool revealed);
    Button* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Editor& editor_;
    QString frameId_;
    Button* button_;
    bool hasTransition_ = false;
    bool open_ = false;
    bool revealed_ = false;
};

class FramesStrip final : public QWidget {
    Q_OBJECT
public:
    FramesStrip(Editor& editor, FrameThumbnails& thumbnails, QWidget* parent = nullptr);
    void refresh();
    const std::vector<FrameCard*>& cards() const { return cards_; }
    QScrollArea* list() const { return scroll_; }

    // ---- card reordering
    void cardDragged(FrameCard* card, QPoint globalPos);
    void cardDropped(FrameCard* card, QPoint globalPos);
    void cardHovered(FrameCard* card, bool hovered);
    void moveCardBy(FrameCard* card, int step);
    // Empty when there is no place to drop at; index 0 is a real place, so test for a value and
    // not for zero.
    std::optional<int> dropIndex() const { return dropIndex_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> indexAt(QPoint globalPos) const;
    void updateReveals();

    Editor& editor_;
    FrameThumbnails& thumbnails_;
    QLabel* count_;
    QScrollArea* scroll_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    Button* newFrame_;
    std::vector<FrameCard*> cards_;
    std::vector<FrameTransitionButton*> gaps_;
    // Turns null by itself when the card is deleted, which draggedCard_, a plain pointer, does
    // not.
    QPointer<FrameCard> hovered_;
    std::optional<int> dropIndex_;
    FrameCard* draggedCard_ = nullptr;
};

class FrameNavigator final : public QWidget {
    Q_OBJECT
public:
    FrameNavigator(Editor& editor, FrameThumbnails& thumbnails, QWidget* parent = nullptr);
    void refresh();
    void refreshIcons();
    Popover* popover() const { return popover_; }
    QScrollArea* grid() const { return gridScroll_; }

private:
    void rebuildGrid();

    Editor& editor_;
    FrameThumbnails& thumbnails_;
    Button* previous_;
    Button* picker_;
    Button* next_;
    Button* add_;
    Popover* popover_;
    QScrollArea* gridScroll_;
    QWidget* gridBody_;
    QGridLayout* gridLayout_;
};

}  // namespace tovasco::ui
