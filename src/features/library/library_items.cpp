/*
 * Joins the separate item lists into one registry and looks items up in it by section or id. Icons
 * are not in the registry: their ids carry a prefix and a name, from which an item is made at each
 * request.
 */
#include "features/library/library_items.h"

#include "document/factories.h"
#include "render/icon_sets.h"

namespace tovasco::ui {

const std::vector<LibraryItem>& allLibraryItems() {
    // Built once, on first use, and constant afterwards, so the pointers that the two lookup
    // functions return stay valid while the program runs.
    static const std::vector<LibraryItem> items = [] {
        std::vector<LibraryItem> all;
        for (auto part : {basicShapeItems, pathShapeItems, lineItems, decorationItems, stickerItems, defaultTextItems,
                          textStyleItems, pairingItems, animatedTextItems}) {
            std::vector<LibraryItem> some = part();
            all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
        }
        return all;
    }();
    return items;
}

std::vector<const LibraryItem*> libraryItemsOfSection(const QString& section) {
    std::vector<const LibraryItem*> out;
    for (const LibraryItem& item : allLibraryItems())
        if (item.section == section) out.push_back(&item);
    return out;
}

const LibraryItem* findLibraryItem(const QString& id) {
    // A linear search; if two items shared an id, the earlier one in registry order would win.
    for (const LibraryItem& item : allLibraryItems())
        if (item.id == id) return &item;
    return nullptr;
}

QString iconItemId(const QString& iconName, const QString& style) {
    return (style == QLatin1String("fill") ? QStringLiteral("icon-fill:") : QStringLiteral("icon:")) + iconName;
}

std::optional<LibraryItem> resolveLibraryItem(const QString& id) {
    for (const QString& prefix : {QStringLiteral("icon:"), QStringLiteral("icon-fill:")}) {
        // "icon-fill:Heart" does not start with "icon:", so the order of the prefixes does not
        // matter. A bare "icon:" has no name and falls through to the registry.
        if (!id.startsWith(prefix) || id.size() <= prefix.size()) continue;
        const QString name = id.mid(prefix.size());
        const bool filled = prefix == QLatin1String("icon-fill:");
        LibraryItem item;
        item.id = id;
        item.label = engine::iconDisplayName(name);
        item.keywords = {name.toLower(), QStringLiteral("icon")};
        item.section = QStringLiteral("shapes");
        const QString label = item.label;
        // Captures copies, because the builder is called after this function has returned.
        item.build = [name, label, filled](const model::Canvas& canvas) {
            model::Layer l = model::createIconLayer(canvas, name);
            l.name = label;
            if (filled) l.iconStyle = QStringLiteral("fill");
            return l;
        };
        return item;
    }
    if (const LibraryItem* item = findLibraryItem(id)) return *item;
    return std::nullopt;
}

}  // namespace tovasco::ui
