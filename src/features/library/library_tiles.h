#pragma once
// The library's tiles and the grids and sections that hold them, shared by
// the Elements and Text tabs. A tile is a button labelled "Add " + label that
// inserts its item when clicked and drags its id onto the canvas.

#include "features/library/library_items.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QDrag;
class QMimeData;
class QPainter;

namespace tovasco::ui {

class Button;
class Tooltip;

// What clicking a tile does with its item id.
using LibraryItemAction = std::function<void(const QString& itemId)>;

// The drag data of an item: its id under libraryItemDragType.
QMimeData* libraryItemMimeData(const QString& itemId);

// Starts a copy drag of an item id when a press on `widget` moves past the
// drag distance; the click that a drag replaces is swallowed.
class LibraryDragSource : public QObject {
    Q_OBJECT
public:
    LibraryDragSource(QWidget* widget, QString itemId);
    QString itemId() const { return itemId_; }

    // Runs a prepared drag with the actions it offers (copy); by default
    // QDrag::exec. Tests put their own runner in to see what a drag carries.
    using DragRunner = std::function<void(QDrag& drag, Qt::DropActions actions)>;
    static void setDragRunner(DragRunner runner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    QString itemId_;
    QPoint pressAt_;
    bool pressed_ = false;
};

// Path data in the 0..100 box as a painter path (odd-even, so reversed
// inner contours are holes).
QPainterPath libraryPainterPath(const QString& pathData);

// Draws an item's preview into `box` in `ink` (the text colour): a picture,
// a shape, a stroked path or a line, else the label's first character.
void paintLibraryPreview(QPainter& painter, const LibraryItem& item, const QRectF& box, const QColor& ink);

// A library button's frame: a rounded box that lightens under the pointer,
// darkens while pressed and shows the focus ring only for keyboard focus.
class TileButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Draws the frame; the subclass paints its content over it.
    void paintFrame(QPainter& painter) const;
    bool hovered() const { return hovered_; }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool keyboardFocus_ = false;
    bool hovered_ = false;
};

// One item as a button: its preview (or one the caller paints) with the
// label under it.
class LibraryTile : public TileButton {
    Q_OBJECT
public:
    using PreviewPainter = std::function<void(QPainter&, const QRectF&, const QColor& ink)>;
    LibraryTile(const LibraryItem& item, LibraryItemAction action, QWidget* parent = nullptr);
    ~LibraryTile() override;

    QString itemId() const { return item_.id; }
    const LibraryItem& item() const { return item_; }
    Tooltip* tooltip() const { return tooltip_; }
    void setPreviewPainter(PreviewPainter painter);
    // Height of the preview over the width: 0.5 for wide pictures, else 1.
    double previewRatio() const;
    // A small tile: a glyph over the label, one row high.
    void setCompact(bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !compact_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryItem item_;
    PreviewPainter previewPainter_;
    Tooltip* tooltip_;
    bool compact_ = false;
};

// An icon item ("icon:Heart") as a button "Add <name> icon" drawing the icon
// in the text colour, with or without its name under it.
class IconItemTile : public TileButton {
    Q_OBJECT
public:
    // `lowerCaseName`: "Add heart icon" rather than "Add Heart icon".
    IconItemTile(const QString& iconName, const QString& style, LibraryItemAction action, bool withLabel,
                 bool lowerCaseName = false, QWidget* parent = nullptr);
    ~IconItemTile() override;
    QString itemId() const { return itemId_; }
    QString iconName() const { return name_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {24, 24}; }
    // Without a label the tile is square.
    bool hasHeightForWidth() const override { return !withLabel_; }
    int heightForWidth(int width) const override { return withLabel_ ? 64 : width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QString style_;
    QString itemId_;
    QString label_;
    bool withLabel_;
    QPixmap picture_;     // the icon drawn for pictureKey_
    QString pictureKey_;  // colour and size it was drawn for
    std::function<void()> removeListener_;
};

// Items in a grid: `columns` when given, else libraryGridColumns.
class LibraryTileGrid : public QWidget {
    Q_OBJECT
public:
    LibraryTileGrid(const std::vector<const LibraryItem*>& items, LibraryItemAction action, int columns = 0,
                    QWidget* parent = nullptr);
    int columns() const { return columns_; }
    QList<LibraryTile*> tiles() const;

private:
    int columns_;
};

// One section per group in `order`, then "More"; each with its heading and a grid.
class LibraryGroupedGrid : public QWidget {
    Q_OBJECT
public:
    LibraryGroupedGrid(const std::vector<const LibraryItem*>& items, const QStringList& order,
                       LibraryItemAction action, int columns = 0, QWidget* parent = nullptr);
    QStringList groupTitles() const { return titles_; }

private:
    QStringList titles_;
};

// A titled block of the panels; with an action, a "See all" link at the right.
class LibrarySection : public QWidget {
    Q_OBJECT
public:
    LibrarySection(const QString& title, QWidget* content, std::function<void()> seeAll = {},
                   QWidget* parent = nullptr);
    QString title() const { return title_; }
    QAbstractButton* seeAllButton() const { return seeAll_; }
    QWidget* content() const { return content_; }

private:
    QString title_;
    QWidget* content_;
    QAbstractButton* seeAll_ = nullptr;
};

// Whether a focus change came from the keyboard (focus rings show only then).
bool isKeyboardFocus(Qt::FocusReason reason);

// A small heading in the panels' style.
QLabel* librarySectionHeading(const QString& text, QWidget* parent = nullptr);
// A note in the panels' style: small muted text that wraps.
QLabel* libraryNote(const QString& text, QWidget* parent = nullptr);

}  // namespace tovasco::ui
