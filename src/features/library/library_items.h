#pragma once
// The content library's items: every insertable element (text boxes, text
// styles, font pairings, animated texts, shapes, lines, decorations,
// stickers) as a `LibraryItem` with its id, label, keywords, section and the
// build that makes its layer for a canvas. Icons are items made on demand
// from their id ("icon:Heart", "icon-fill:ArrowUpRight").
//
// Pure logic: no widgets. The build-time preview program compiles these files
// with the engine alone, so nothing here may include an interface header.

#include "document/records.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tovasco::ui {

// The drag-and-drop type of library items; the data is the item id.
inline const QString libraryItemDragType = QStringLiteral("application/x-tovasco-library-item");

// A library failure with the sentence to show ("Unknown shape \"name\"").
class LibraryError : public std::runtime_error {
public:
    explicit LibraryError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// How a tile draws its item.
struct LibraryPreview {
    // "image", "path", "rect", "ellipse", "polygon", "star", "line".
    QString kind;
    // image: "square" or "wide", and the colour behind the picture.
    QString aspect = QStringLiteral("square");
    std::optional<QString> background;
    // path: 0..100 path data; `stroke` draws it as a line; `pathAspect` is
    // height / width.
    QString path;
    bool stroke = false;
    double pathAspect = 1;
    // polygon, star
    int sides = 6;
    int points = 5;
    double innerRatio = 0.45;
    // line
    QString startHead = QStringLiteral("none");
    QString endHead = QStringLiteral("none");
    bool dashed = false;
};

using LibraryBuild = std::function<model::Layer(const model::Canvas&)>;

struct LibraryItem {
    QString id;
    QString label;
    QStringList keywords;
    // "shapes", "lines", "decor", "stickers", "text-default", "text-style",
    // "text-pairing" or "text-animated".
    QString section;
    std::optional<QString> group;
    LibraryBuild build;
    std::optional<LibraryPreview> preview;
    std::optional<QString> presetId;
};

// Every item in registry order: basic shapes, path shapes, lines,
// decorations, stickers, default texts, text styles, pairings, animated texts.
const std::vector<LibraryItem>& allLibraryItems();
// The items of one section, in registry order.
std::vector<const LibraryItem*> libraryItemsOfSection(const QString& section);
const LibraryItem* findLibraryItem(const QString& id);

// "icon-fill:" + name for the filled style, else "icon:" + name.
QString iconItemId(const QString& iconName, const QString& style = QStringLiteral("outline"));
// An icon item made on the spot for "icon:Name" / "icon-fill:Name" (a name
// of at least one character), else the registry's item, else none.
std::optional<LibraryItem> resolveLibraryItem(const QString& id);

// ---- catalogue groups in display order
const QStringList& shapeGroupOrder();
const QStringList& decorationGroupOrder();
const QStringList& textStyleMoods();

// ---- the pieces of the registry (each in its own order)
std::vector<LibraryItem> basicShapeItems();
std::vector<LibraryItem> pathShapeItems();
std::vector<LibraryItem> lineItems();
std::vector<LibraryItem> decorationItems();
std::vector<LibraryItem> stickerItems();
std::vector<LibraryItem> defaultTextItems();
std::vector<LibraryItem> textStyleItems();
std::vector<LibraryItem> pairingItems();
std::vector<LibraryItem> animatedTextItems();

}  // namespace tovasco::ui
