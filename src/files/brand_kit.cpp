/*
 * Keeps a small library of colors, fonts and logos in key-value storage and applies its entries to
 * the open project. A change loads the stored kit first, checks the input, alters the copy in
 * memory, then announces and stores it. The record names the files, while their bytes lie under
 * keys of their own, and reading joins the two again. Using a font or logo goes through the
 * project's assets, where equal bytes are reused instead of imported twice.
 */
#include "files/brand_kit.h"

#include "document/colors.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "document/text_commands.h"
#include "files/storage.h"
#include "media/asset_store.h"
#include "media/canvas_placement.h"
#include "media/font_import.h"
#include "media/media_import.h"

#include <QSet>
#include <algorithm>

namespace tovasco::engine {

const char* const brandKitKey = "tovasco-motion:brand-kit";

namespace {

using model::Json;

// A font with the id "abc" gets "tovasco-motion:brand-kit:font:abc". Reading, writing and the
// sweep of leftover files all rely on this shape, so changing it would cut stored files off from
// their entries.
QString fileKey(const char* kind, const QString& id) {
    return QString::fromLatin1(brandKitKey) + QLatin1Char(':') + QLatin1String(kind) + QLatin1Char(':') + id;
}

QString fontKey(const QString& id) { return fileKey("font", id); }
QString logoKey(const QString& id) { return fileKey("logo", id); }

bool isText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }

// Call only after isText has accepted the same key: the const lookup needs the key to exist, and
// get throws on a value that isn't a string.
QString text(const Json& object, const char* key) { return QString::fromStdString(object[key].get<std::string>()); }

// The file name without its last extension, trimmed; `fallback` when empty.
QString nameOfFile(const QString& fileName, const QString& fallback) {
    // "Acme.Bold.ttf" has its last dot at 9 and gives "Acme.Bold"; ".ttf" has it at 0, which
    // leaves nothing, so the fallback is used.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString name = (dot < 0 ? fileName : fileName.left(dot)).trimmed();
    return name.isEmpty() ? fallback : name;
}

// "Logo.PNG" gives "png". A name without a dot, or one ending in a dot, gives an empty string.
QString extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// The picture kinds a logo can be, for the refusal sentence.
constexpr auto kLogoKinds = "PNG, JPG, WebP, SVG";

}  // namespace

BrandKit readBrandKit(const QByteArray& record,
                      const std::function<std::optional<QByteArray>(const QString& key)>& fileBytes) {
    BrandKit kit;
    // The last argument turns parse exceptions off: a malformed record comes back as a discarded
    // value, which isn't an object, and so ends as the empty kit. Errors thrown by fileBytes are
    // not caught here and reach the caller.
    const Json value = Json::parse(record.constData(), record.constData() + record.size(), nullptr, false);
    if (!value.is_object()) return kit;
    if (value.contains("colors") && value["colors"].is_array()) {
        for (const Json& entry : value["colors"]) {
            if (!entry.is_string()) continue;
            const auto color = model::normalizeHex(QString::fromStdString(entry.get<std::string>()));
            // Compared after normalizing, so two spellings that normalize to the same color are
            // kept once, at the place of the first.
            if (color && !kit.colors.contains(*color)) kit.colors.append(*color);
        }
    }
    if (value.contains("fonts") && value["fonts"].is_array()) {
        for (const Json& entry : value["fonts"]) {
            if (!entry.is_object() || !isText(entry, "id") || !isText(entry, "family") || !isText(entry, "fileName") ||
                !isText(entry, "extension"))
                continue;
            BrandFont font{text(entry, "id"), text(entry, "family"), text(entry, "fileName"), text(entry, "extension"),
                           {}};
            const auto bytes = fileBytes(fontKey(font.id));
            // An entry without its bytes is dropped and takes no place in the limit. With ten font
            // entries of which the second has no bytes, the kit gets the first and the third to
            // ninth, eight in all. Logos below follow the same rule.
            if (!bytes) continue;
            font.bytes = *bytes;
            kit.fonts.push_back(std::move(font));
            if (static_cast<int>(kit.fonts.size()) == maxBrandFonts) break;
        }
    }
    if (value.contains("logos") && value["logos"].is_array()) {
        for (const Json& entry : value["logos"]) {
            if (!entry.is_object() || !isText(entry, "id") || !isText(entry, "name") || !isText(entry, "fileName") ||
                !isText(entry, "mime"))
                continue;
            BrandLogo logo{text(entry, "id"), text(entry, "name"), text(entry, "fileName"), text(entry, "mime"), {}};
            const auto bytes = fileBytes(logoKey(logo.id));
            if (!bytes) continue;
            logo.bytes = *bytes;
            kit.logos.push_back(std::move(logo));
            if (static_cast<int>(kit.logos.size()) == maxBrandLogos) break;
        }
    }
    while (kit.colors.size() > maxBrandColors) kit.colors.removeLast();
    return kit;
}

// Holds no file bytes, only the texts that readBrandKit asks for. The key names must match there:
// a font or logo entry lacking one of its four texts is skipped on the next read, and the next
// write would then remove its bytes as well.
QByteArray brandKitRecord(const BrandKit& kit) {
    Json colors = Json::array();
    for (const QString& c : kit.colors) colors.push_back(c.toStdString());
    Json fonts = Json::array();
    for (const BrandFont& f : kit.fonts)
        fonts.push_back({{"id", f.id.toStdString()},
                         {"family", f.family.toStdString()},
                         {"fileName", f.fileName.toStdString()},
                         {"extension", f.extension.toStdString()}});
    Json logos = Json::array();
    for (const BrandLogo& l : kit.logos)
        logos.push_back({{"id", l.id.toStdString()},
                         {"name", l.name.toStdString()},
                         {"fileName", l.fileName.toStdString()},
                         {"mime", l.mime.toStdString()}});
    const Json record{{"colors", colors}, {"fonts", fonts}, {"logos", logos}};
    return QByteArray::fromStdString(record.dump());
}

BrandKitStore::BrandKitStore(KeyvalStore& storage) : storage_(storage) {}

const BrandKit& BrandKitStore::loadBrandKit() {
    if (loaded_) return kit_;
    try {
        const auto record = storage_.get(QString::fromLatin1(brandKitKey));
        // No record is a successful read of an empty kit, unlike a StorageError, so the first
        // change may write one.
        if (record)
            kit_ = readBrandKit(*record, [this](const QString& key) { return storage_.get(key); });
        readable_ = true;
    } catch (const StorageError&) {
        // Shown empty, and never written over: what is stored may come back.
        kit_ = {};
        readable_ = false;
    }
    // Set after a failed read too, so that repeated calls don't go back to the storage each time;
    // loadForChange clears it when a new attempt is needed.
    loaded_ = true;
    changed.emit();
    return kit_;
}

void BrandKitStore::loadForChange() {
    loadBrandKit();
    if (readable_) return;
    // The stored kit couldn't be read: read it again rather than write over it.
    loaded_ = false;
    loadBrandKit();
    if (!readable_) throw StorageError("The brand kit couldn't be read, so it can't be changed now.");
}

// Stores kit_ as it stands, so callers alter kit_ first and pass just the bytes that are new and
// the keys that go. The signal comes before the storage calls, which is why listeners see the
// change even when the write throws. The record, the new bytes and the removals go out in a single
// update call, so the record and its files are handed over together.
void BrandKitStore::write(const std::vector<std::pair<QString, QByteArray>>& files, const QStringList& removed) {
    changed.emit();
    std::vector<std::pair<QString, QByteArray>> sets = files;
    sets.emplace_back(QString::fromLatin1(brandKitKey), brandKitRecord(kit_));
    // Files no entry names any more (a record cut to its limits) go too.
    QSet<QString> kept;
    for (const BrandFont& f : kit_.fonts) kept.insert(fontKey(f.id));
    for (const BrandLogo& l : kit_.logos) kept.insert(logoKey(l.id));
    QStringList removes = removed;
    // The prefix ends in a colon, which the record's own key lacks, so the search is for file keys
    // alone. A font just added is already in kit_ and therefore counted as kept.
    for (const QString& key : storage_.keys(QString::fromLatin1(brandKitKey) + QLatin1Char(':')))
        if (!kept.contains(key) && !removes.contains(key)) removes.append(key);
    storage_.update(sets, removes);
}

void BrandKitStore::addBrandColor(const QString& value) {
    loadForChange();
    const auto color = model::normalizeHex(value);
    if (!color) throw BrandKitError(value + QStringLiteral(" isn't a color."));
    // Checked before the limit: adding a color the kit already has is no error even when the kit
    // is full, and it writes nothing.
    if (kit_.colors.contains(*color)) return;
    // The sentence spells out its own number, apart from maxBrandColors, so the two have to be
    // changed together. The font and logo limits below work the same way.
    if (kit_.colors.size() >= maxBrandColors) throw BrandKitError(QStringLiteral("A brand kit holds up to 24 colors."));
    kit_.colors.append(*color);
    write({}, {});
}

void BrandKitStore::removeBrandColor(const QString& color) {
    loadForChange();
    // Stored colors are lower case, so "#FF8800" finds "#ff8800". The text is not normalized any
    // further, and a color that isn't found ends the call with no signal and no write.
    const QString lower = color.toLower();
    if (!kit_.colors.removeOne(lower)) return;
    write({}, {});
}

BrandFont BrandKitStore::addBrandFont(const MediaFile& file) {
    loadForChange();
    if (const auto refusal = checkFontFile(file.name, file.bytes)) throw BrandKitError(*refusal);
    if (static_cast<int>(kit_.fonts.size()) >= maxBrandFonts)
        throw BrandKitError(QStringLiteral("A brand kit holds up to 8 fonts."));
    BrandFont font{model::createId(), nameOfFile(file.name, QStringLiteral("Brand font")), file.name,
                   extensionOf(file.name), file.bytes};
    // Added before write, which builds the record from kit_ and treats file keys without an entry
    // there as leftovers.
    kit_.fonts.push_back(font);
    write({{fontKey(font.id), font.bytes}}, {});
    return font;
}

void BrandKitStore::removeBrandFont(const QString& id) {
    loadForChange();
    const auto it = std::find_if(kit_.fonts.begin(), kit_.fonts.end(), [&](const BrandFont& f) { return f.id == id; });
    if (it == kit_.fonts.end()) return;
    kit_.fonts.erase(it);
    write({}, {fontKey(id)});
}

BrandLogo BrandKitStore::addBrandLogo(const MediaFile& file) {
    loadForChange();
    const MediaFileCheck check = classifyMediaFile(file);
    if (!check.ok) throw BrandKitError(check.reason);
    // The media check accepts more than pictures, so a file that passes it can still be refused as
    // a logo.
    if (check.kind != MediaKind::Image)
        throw BrandKitError(file.name + QStringLiteral(" isn't an image. Logos can be ") + QLatin1String(kLogoKinds) +
                            QLatin1Char('.'));
    if (static_cast<int>(kit_.logos.size()) >= maxBrandLogos)
        throw BrandKitError(QStringLiteral("A brand kit holds up to 20 logos."));
    BrandLogo logo{model::createId(), nameOfFile(file.name, QStringLiteral("Logo")), file.name, check.mime, file.bytes};
    kit_.logos.push_back(logo);
    write({{logoKey(logo.id), logo.bytes}}, {});
    return logo;
}

void BrandKitStore::removeBrandLogo(const QString& id) {
    loadForChange();
    const auto it = std::find_if(kit_.logos.begin(), kit_.logos.end(), [&](const BrandLogo& l) { return l.id == id; });
    if (it == kit_.logos.end()) return;
    kit_.logos.erase(it);
    write({}, {logoKey(id)});
}

// Returns the family to set on text layers, which need not be font.family: a project font with
// equal bytes keeps the family it already has. Otherwise the file is imported under a name built
// from the kit's family and extension, for example "Acme" and "ttf" as "Acme.ttf", not under its
// original file name.
QString importBrandFont(const BrandFont& font, AssetStore& assets) {
    // The same bytes are the same font, whatever the file was called.
    for (const FontAssetPtr& asset : assets.fontAssets())
        if (asset->bytes == font.bytes) return asset->family;
    const MediaImportResult result =
        importFiles({MediaFile{font.family + QLatin1Char('.') + font.extension, QString(), font.bytes, std::nullopt}},
                    assets);
    if (!result.fonts.empty()) return result.fonts.front()->family;
    throw BrandKitError(result.errors.isEmpty() ? font.family + QStringLiteral(" couldn't be added.")
                                                : result.errors.front());
}

QString importBrandLogo(const BrandLogo& logo, AssetStore& assets) {
    for (const ImageAssetPtr& asset : assets.assets())
        if (asset->bytes == logo.bytes) return asset->id;
    // Passes on the MIME type stored with the logo, where the font import leaves that field empty.
    const MediaImportResult result = importFiles({MediaFile{logo.fileName, logo.mime, logo.bytes, std::nullopt}}, assets);
    if (!result.added.empty()) return result.added.front()->id;
    throw BrandKitError(result.errors.isEmpty() ? logo.name + QStringLiteral(" couldn't be added.")
                                                : result.errors.front());
}

// Collects the ids first and changes the layers in one updateLayers call. Images, videos, groups
// and locked layers are passed over, so a selection of one image and one rectangle colors just the
// rectangle. With no active frame the list stays empty and the caller gets the sentence; nullopt
// means the color was applied.
std::optional<QString> useBrandColor(model::ProjectStore& store, const model::EditorUiStore& ui, const QString& color) {
    std::vector<QString> ids;
    if (const model::FramePtr frame = model::getActiveFrame(store, ui)) {
        const model::LayerList& layers = model::currentLayerList(ui, *frame);
        for (const model::LayerPtr& layer : model::getSelectedLayers(store, ui)) {
            if (layer->type == model::LayerType::Image || layer->type == model::LayerType::Video ||
                layer->type == model::LayerType::Group || layer->locked)
                continue;
            // A layer can be unlocked itself and still sit inside a locked group, so its ancestors
            // are checked as well.
            const auto location = model::findLayerLocation(layers, layer->id);
            if (location && std::any_of(location->ancestors.begin(), location->ancestors.end(),
                                        [](const model::LayerPtr& a) { return a->locked; }))
                continue;
            ids.push_back(layer->id);
        }
    }
    if (ids.empty()) return QStringLiteral("Select a shape or text to color it");
    model::updateLayers(store, ui, ids, [&](model::Layer& layer) {
        if (layer.type == model::LayerType::Line) layer.stroke.color = color;
        else layer.fill = model::Fill::solid(color);
    });
    return std::nullopt;
}

std::optional<QString> useBrandFont(model::ProjectStore& store, const model::EditorUiStore& ui, AssetStore& assets,
                                    const BrandFont& font) {
    std::vector<QString> ids;
    for (const model::LayerPtr& layer : model::getSelectedLayers(store, ui))
        if (layer->type == model::LayerType::Text) ids.push_back(layer->id);
    // Returns before the import, so a font isn't added to the project's assets when no text layer
    // would use it.
    if (ids.empty()) return QStringLiteral("Select a text layer to use this font");
    model::TextFontPatch patch;
    patch.family = importBrandFont(font, assets);
    model::setTextFont(store, ui, ids, patch);
    return std::nullopt;
}

model::LayerPtr useBrandLogo(model::ProjectStore& store, model::EditorUiStore& ui, AssetStore& assets,
                             const BrandLogo& logo) {
    const QString id = importBrandLogo(logo, assets);
    const ImageAssetPtr asset = assets.getImageAsset(id);
    // Null when the asset store has no image under the id just returned; no layer is inserted
    // then.
    return asset ? insertImageLayer(store, ui, *asset) : nullptr;
}

}  // namespace tovasco::engine
