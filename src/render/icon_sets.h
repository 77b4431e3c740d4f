#pragma once
// The two icon sets of icon layers: the Lucide outline icons (drawn with a
// stroke in a 24 x 24 box) and the Phosphor filled icons (a 256 x 256 box),
// compiled in as resources and read once each, in the background, on first
// need. Icons become SVG text and decoded pictures (cached per name, colour
// and stroke width); the sets can be searched by name, tags and category.
//
// Every function may be called from any thread. Listeners are always called
// on the thread of the QCoreApplication (queued), after a set or the category
// data has finished loading.

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tovasco::engine {

// One element of an outline icon: its name ("path", "circle") and its
// attributes in their published order.
struct IconSvgElement {
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
};

// Outline icons by PascalCase name ("ArrowUpRight"), and the names in the
// set's own order.
struct OutlineIconSet {
    QStringList names;
    QHash<QString, std::vector<IconSvgElement>> icons;
};

struct IconCategory {
    QString id;
    QString title;
};

// Category data of the outline set: the categories and each icon's category ids.
struct OutlineIconCategories {
    std::vector<IconCategory> categories;
    QHash<QString, QStringList> icons;
};

struct FilledIcon {
    QString markup;           // inner SVG markup in a 256 x 256 box
    std::vector<int> categories;  // indexes into FilledIconSet::categories
    QStringList tags;
};

// Filled icons by PascalCase name ("CheckCircle"), the names in the set's
// own order, and the category names in lower case.
struct FilledIconSet {
    QStringList categories;
    QStringList names;
    QHash<QString, FilledIcon> icons;
};

using OutlineIconSetPtr = std::shared_ptr<const OutlineIconSet>;
using OutlineIconCategoriesPtr = std::shared_ptr<const OutlineIconCategories>;
using FilledIconSetPtr = std::shared_ptr<const FilledIconSet>;

// ---------------------------------------------------------------- loading

// Registers a listener called whenever a set or the category data has
// loaded. Returns the function that removes it.
std::function<void()> onIconSetsLoaded(std::function<void()> listener);
// How many listeners are registered.
size_t iconSetsListenerCount();

// Start loading once; later calls get the same pending (or finished) result.
// A set that cannot be read finishes as an empty set.
QFuture<OutlineIconSetPtr> loadOutlineIcons();
QFuture<FilledIconSetPtr> loadFilledIcons();
QFuture<OutlineIconCategoriesPtr> loadOutlineIconCategories();

// The loaded data, or null while not loaded.
OutlineIconSetPtr getOutlineIcons();
FilledIconSetPtr getFilledIcons();
OutlineIconCategoriesPtr getOutlineIconCategories();

// loadFilledIcons for "fill", else loadOutlineIcons.
QFuture<void> loadIconSet(const QString& style);

// ---------------------------------------------------------------- pictures

// The SVG text of an icon in `color` ("fill" ignores the stroke width), or
// none while its set is not loaded or when the set has no such name. Never
// starts a load.
std::optional<QString> iconSvgMarkup(const QString& name, const QString& color, double strokeWidth,
                                     const QString& style = QStringLiteral("outline"));

// Size of a decoded icon picture (the SVG's own width and height).
inline constexpr int iconPictureSize = 96;

// The decoded picture of an icon, or a null image while it is not ready: its
// set is loading (the load is started here) or it has no such icon. Pictures
// are decoded once per name, colour and stroke width (name and colour for
// filled icons) and kept.
QImage iconImage(const QString& name, const QString& color, double strokeWidth,
                 const QString& style = QStringLiteral("outline"));
// The same icon drawn sharp for `pixels` device pixels on its longer side:
// the picture above up to its own size, else one rendered from the SVG at
// the next of 192, 384, 768, 1536 or 2048 pixels. Those larger pictures are
// kept in a cache of bounded size.
QImage iconImageAtSize(const QString& name, const QString& color, double strokeWidth, const QString& style,
                       int pixels);

struct IconRequest {
    QString name;
    QString color;
    double strokeWidth = 2;
    QString style = QStringLiteral("outline");
};

// Finishes when every listed icon's picture has been decoded (or has none):
// loads the sets the styles need first. Already finished when those sets are
// loaded. Off the application's thread, `preloadIcons(list).waitForFinished()`
// is the blocking form.
QFuture<void> preloadIcons(const std::vector<IconRequest>& icons);

// ---------------------------------------------------------------- names and search

// "ArrowUpRight" -> "Arrow up right", "Building2" -> "Building 2".
QString iconDisplayName(const QString& name);

// Names of the set whose display name holds every word of the query, in the
// set's order, at most `limit`; only icons of `category` when one is given and
// the category data is loaded. No words and no category: the popular icons.
QStringList searchOutlineIcons(const OutlineIconSet& set, const QString& query, int limit = 120,
                               const std::optional<QString>& category = std::nullopt);

// The same over display name and tags; the category is one of the set's
// category names (an unknown one matches nothing).
QStringList searchFilledIcons(const FilledIconSet& set, const QString& query, int limit = 120,
                              const std::optional<QString>& category = std::nullopt);

// {id, title} of the style's categories; empty while not loaded.
std::vector<IconCategory> iconCategories(const QString& style);

// The icons shown before a search, in order (names missing from a set are
// left out by the searches).
const QStringList& popularOutlineIcons();
const QStringList& popularFilledIcons();

// The licence texts of the icon sets ("Lucide", "Phosphor Icons") for the
// open-source notices.
std::vector<std::pair<QString, QString>> iconLicences();

// ---------------------------------------------------------------- tests

// Number of pictures in the cache (decoded or failed).
int iconPictureCacheSize();
// Forgets the loaded sets and pictures, after waiting for pending loads.
// Returns how many loads had been started.
int resetIconSetsForTests();

}  // namespace tovasco::engine
