/*
 * Turns text in a given family, weight and style into positioned glyphs, widths and outlines. A
 * registry holds the built-in families read from the resources, the imported ones and the
 * installed fallbacks; facesFor picks a chain of faces from it, and shapeText splits the text by
 * face and shapes each run with HarfBuzz. Outlines come from FreeType and are scaled to pixels by
 * glyphPath, while installTextMeasurer gives the document model widths from the same shaping. The
 * FreeType library's lock is taken last, after the registry's or a face's own.
 */
#include "text/font_engine.h"

#include "base/numbers.h"
#include "document/text_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

// Q_INIT_RESOURCE has to be expanded outside any namespace, so this function sits at global scope
// and not beside its callers.
static void initFontResources() { Q_INIT_RESOURCE(tovasco_fonts); }

namespace tovasco::engine {

// ---------------------------------------------------------------- FreeType library

namespace {

// FreeType faces may be used from any thread but never from two at once, and
// faces are created and destroyed under the library's lock.
struct FreeTypeLibrary {
    // Not recursive: code that opens or destroys a FontFace takes this lock itself and must not
    // run while it is held.
    std::mutex mutex;
    FT_Library library = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&library); }
    ~FreeTypeLibrary() {
        if (library) FT_Done_FreeType(library);
    }
};

// Never destroyed: faces held by other static objects are released at exit
// and still need their library then.
FreeTypeLibrary& freeType() {
    static FreeTypeLibrary* lib = new FreeTypeLibrary();
    return *lib;
}

constexpr hb_tag_t wghtTag = HB_TAG('w', 'g', 'h', 't');

// Sums the table as big-endian 32-bit words, wrapping on overflow; bytes missing from the last
// word count as zero. The five bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
quint32 tableChecksum(const char* data, quint32 length) {
    quint32 sum = 0;
    for (quint32 i = 0; i < length; i += 4) {
        quint32 v = 0;
        for (quint32 k = 0; k < 4; ++k) v = (v << 8) | (i + k < length ? static_cast<uchar>(data[i + k]) : 0u);
        sum += v;
    }
    return sum;
}

// Rebuilds a plain OpenType file from a face FreeType opened (WOFF and WOFF2
// are unpacked by FreeType), so HarfBuzz reads its tables without FreeType.
QByteArray sfntFromFreeType(FT_Face face) {
    struct Table {
        FT_ULong tag;
        QByteArray data;
    };
    // Tables are collected by index until FreeType reports no more. One table that can't be loaded
    // gives up the whole font, and the callers take the empty result as failure.
    std::vector<Table> tables;
    FT_UInt index = 0;
    FT_ULong tag = 0;
    FT_ULong length = 0;
    while (FT_Sfnt_Table_Info(face, index, &tag, &length) == FT_Err_Ok) {
        QByteArray data(static_cast<qsizetype>(length), Qt::Uninitialized);
        FT_ULong len = length;
        if (length > 0 &&
            FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(data.data()), &len) != FT_Err_Ok)
            return {};
        tables.push_back({tag, std::move(data)});
        ++index;
    }
    if (tables.empty()) return {};
    // The table directory of an OpenType file is ordered by tag, so that readers can search it by
    // halves.
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
    // Fonts with CFF outlines start with a different version word from those with TrueType
    // outlines; the first put32 below picks it by this flag.
    const bool cff = std::any_of(tables.begin(), tables.end(), [](const Table& t) {
        return t.tag == FT_MAKE_TAG('C', 'F', 'F', ' ') || t.tag == FT_MAKE_TAG('C', 'F', 'F', '2');
    });
    const quint16 count = static_cast<quint16>(tables.size());
    // These values describe a binary search of the directory: the largest power of two not above
    // count, at 16 bytes a record. With 10 tables entrySelector is 3, searchRange is 128 and the
    // value written after them is 160 - 128 = 32.
    quint16 entrySelector = 0;
    while ((1u << (entrySelector + 1)) <= count) ++entrySelector;
    const quint16 searchRange = static_cast<quint16>((1u << entrySelector) * 16);
    QByteArray out;
    auto put16 = [&](quint16 v) {
        char b[2];
        qToBigEndian(v, b);
        out.append(b, 2);
    };
    auto put32 = [&](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        out.append(b, 4);
    };
    put32(cff ? 0x4F54544Fu : 0x00010000u);
    put16(count);
    put16(searchRange);
    put16(entrySelector);
    put16(static_cast<quint16>(count * 16 - searchRange));
    // Table data starts after the 12-byte header and a 16-byte record for each table, at 172 for
    // 10 tables. Each following offset adds the size rounded up to four, so 13 bytes take 16; this
    // must agree with the padding written when the data is appended.
    quint32 offset = 12 + 16u * count;
    for (const Table& t : tables) {
        put32(static_cast<quint32>(t.tag));
        put32(tableChecksum(t.data.constData(), static_cast<quint32>(t.data.size())));
        put32(offset);
        put32(static_cast<quint32>(t.data.size()));
        offset += (static_cast<quint32>(t.data.size()) + 3u) & ~3u;
    }
    for (const Table& t : tables) {
        out.append(t.data);
        while (out.size() % 4) out.append('\0');
    }
    return out;
}

// Travels through FT_Outline_Decompose as its user pointer, so that the four callbacks below add
// to one path.
struct PathSink {
    QPainterPath path;
    QPointF last;
};

// FreeType's coordinates are in 64ths with y upwards. ensureFreeType sizes the face at one pixel
// per font unit, so dividing by 64 gives font units: (6400, 12800) becomes (100, -200).
QPointF toPoint(const FT_Vector* v) { return {v->x / 64.0, -v->y / 64.0}; }

int moveTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<PathSink*>(user);
    // FreeType starts each contour with a move and makes no call at its end, so the contour before
    // is closed here; outline() closes the last one.
    s->path.closeSubpath();
    s->last = toPoint(to);
    s->path.moveTo(s->last);
    // Zero tells FreeType to go on; another value would stop the walk through the outline.
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<PathSink*>(user);
    s->last = toPoint(to);
    s->path.lineTo(s->last);
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<PathSink*>(user);
    const QPointF c = toPoint(control);
    const QPointF e = toPoint(to);
    s->path.quadTo(c, e);
    s->last = e;
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<PathSink*>(user);
    s->last = toPoint(to);
    s->path.cubicTo(toPoint(c1), toPoint(c2), s->last);
    return 0;
}

int weightKey(double weight) { return static_cast<int>(std::lround(weight * 16)); }

}  // namespace

// ---------------------------------------------------------------- faces

class FontFace {
public:
    // Gives a face that is ready for use, or null. WOFF and WOFF2 are unpacked to plain OpenType
    // first, because HarfBuzz reads the tables straight from data_; other data goes to open() as
    // it is, which decides whether it is a font.
    static FontFacePtr fromBytes(const QByteArray& bytes) {
        if (bytes.size() < 12) return nullptr;
        auto face = std::shared_ptr<FontFace>(new FontFace());
        const QByteArray magic = bytes.left(4);
        QByteArray sfnt = bytes;
        if (magic == "wOFF" || magic == "wOF2") {
            FreeTypeLibrary& lib = freeType();
            // This lock ends with the block, before open() runs: ensureFreeType takes the same
            // mutex, so holding it longer would deadlock.
            std::lock_guard lock(lib.mutex);
            FT_Face ft = nullptr;
            if (FT_New_Memory_Face(lib.library, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                                   static_cast<FT_Long>(bytes.size()), 0, &ft) != FT_Err_Ok)
                return nullptr;
            sfnt = sfntFromFreeType(ft);
            FT_Done_Face(ft);
            if (sfnt.isEmpty()) return nullptr;
        }
        face->data_ = sfnt;
        if (!face->open()) return nullptr;
        return face;
    }

    // HarfBuzz and FreeType read data_ in place, so their objects are released in this body, while
    // the member still exists. The null checks matter when open() gave up partway.
    ~FontFace() {
        for (auto& [key, font] : fonts_) hb_font_destroy(font);
        if (baseFont_) hb_font_destroy(baseFont_);
        if (hbFace_) hb_face_destroy(hbFace_);
        if (ft_) {
            std::lock_guard lock(freeType().mutex);
            FT_Done_Face(ft_);
        }
    }

    unsigned upem() const { return upem_; }
    bool hasWeightAxis() const { return hasWght_; }
    const QString& familyName() const { return familyName_; }

    // Glyph 0 stands for a missing character, so a mapping to it counts as not having one.
    // baseFont_ is immutable once open() has run, so this needs no lock.
    bool hasCodePoint(char32_t cp) const {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(baseFont_, cp, &glyph) && glyph != 0;
    }

    // With an axis from 100 to 900, a weight of 950 becomes 900. Without an axis the value passes
    // through unchanged, and font() and outline() then ignore it.
    double clampWeight(double weight) const {
        if (!hasWght_) return weight;
        return std::clamp(weight, wghtMin_, wghtMax_);
    }

    // An immutable HarfBuzz font at the weight, scaled to upem * 16 units.
    hb_font_t* font(double weight) {
        if (!hasWght_) return baseFont_;
        const double w = clampWeight(weight);
        const int key = weightKey(w);
        // The lock covers the cache only. The returned font belongs to fonts_, which keeps its
        // entries until the face is destroyed, so callers may shape with it after the lock is gone
        // as long as they hold the face.
        std::lock_guard lock(mutex_);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        hb_font_t* f = hb_font_create(hbFace_);
        // HarfBuzz positions are integers, so 16 steps per font unit keep fractions that would be
        // rounded away. open() sets the same scale, and metrics() and shapeText divide by the same
        // 16; the four must change together.
        hb_font_set_scale(f, static_cast<int>(upem_ * 16), static_cast<int>(upem_ * 16));
        const hb_variation_t v{wghtTag, static_cast<float>(w)};
        hb_font_set_variations(f, &v, 1);
        hb_font_make_immutable(f);
        fonts_.emplace(key, f);
        return f;
    }

    // The glyph's outline in font units, y downwards, at the weight.
    QPainterPath outline(std::uint32_t glyph, double weight) {
        const double w = clampWeight(weight);
        // Without a weight axis the outline is the same at each weight, so all of them share key
        // 0.
        const std::pair<std::uint32_t, int> key{glyph, hasWght_ ? weightKey(w) : 0};
        std::lock_guard lock(mutex_);
        auto it = paths_.find(key);
        if (it != paths_.end()) return it->second;
        QPainterPath path;
        if (ensureFreeType()) {
            // ft_ keeps the weight of the last glyph drawn, so it is set again before each load.
            if (hasWght_) setFreeTypeWeight(w);
            // Unhinted, so that one outline can be scaled to any size. A glyph that fails to load
            // or has no outline leaves the path empty, and the empty path is cached as well.
            if (FT_Load_Glyph(ft_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == FT_Err_Ok &&
                ft_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                PathSink sink;
                FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
                FT_Outline_Decompose(&ft_->glyph->outline, &funcs, &sink);
                sink.path.closeSubpath();
                path = sink.path;
                // Contours of one glyph may overlap, above all in variable fonts; the winding rule
                // fills the overlap where the odd-even rule would cut a hole.
                path.setFillRule(Qt::WindingFill);
            }
        }
        // The cache is dropped whole once it holds more than 20000 outlines. Callers get their
        // paths by value, so they lose nothing.
        if (paths_.size() > 20000) paths_.clear();
        paths_.emplace(key, path);
        return path;
    }

    // font() takes mutex_, so this must not be called with it held. HarfBuzz gives descenders as
    // negative numbers, turned positive here. At upem 1000 and size 100 the scale is 0.00625, so
    // an ascender of 950 font units, 15200 when scaled, gives 95.
    FontMetrics metrics(double weight, double size) {
        hb_font_t* f = font(weight);
        hb_font_extents_t ext{};
        hb_font_get_h_extents(f, &ext);
        const double scale = size / (upem_ * 16.0);
        return {ext.ascender * scale, -ext.descender * scale, size};
    }

private:
    FontFace() = default;

    // Sets up HarfBuzz, then FreeType. A false at any step leaves the cleanup to the destructor.
    // It runs before the face is shared with other code, which is why ensureFreeType can be called
    // here without mutex_.
    bool open() {
        // The blob points into data_ without copying it, so data_ must not change from here on.
        blob_ = hb_blob_create(data_.constData(), static_cast<unsigned>(data_.size()), HB_MEMORY_MODE_READONLY,
                               nullptr, nullptr);
        hbFace_ = hb_face_create(blob_, 0);
        // The face holds its own reference to the blob, so this one can be given up at once.
        hb_blob_destroy(blob_);
        blob_ = nullptr;
        // hb_face_create doesn't return null for unreadable data but an empty face, so the glyph
        // count is what tells a failure.
        if (hb_face_get_glyph_count(hbFace_) == 0) return false;
        upem_ = hb_face_get_upem(hbFace_);
        if (upem_ == 0) return false;
        hb_face_make_immutable(hbFace_);
        baseFont_ = hb_font_create(hbFace_);
        hb_font_set_scale(baseFont_, static_cast<int>(upem_ * 16), static_cast<int>(upem_ * 16));
        hb_ot_var_axis_info_t axis{};
        if (hb_ot_var_find_axis_info(hbFace_, wghtTag, &axis)) {
            hasWght_ = true;
            wghtMin_ = axis.min_value;
            wghtMax_ = axis.max_value;
            // In a variable font baseFont_ stays at the axis default and serves character lookups;
            // shaping uses the fonts that font() makes for each weight.
            const hb_variation_t v{wghtTag, axis.default_value};
            hb_font_set_variations(baseFont_, &v, 1);
        }
        hb_font_make_immutable(baseFont_);
        // The family name: typographic family (16) first, then family (1).
        for (hb_ot_name_id_t id : {hb_ot_name_id_t(16), hb_ot_name_id_t(HB_OT_NAME_ID_FONT_FAMILY)}) {
            unsigned len = 256;
            std::vector<uint16_t> buf(len + 1);
            len = hb_ot_name_get_utf16(hbFace_, id, HB_LANGUAGE_INVALID, &len, buf.data());
            if (len > 0) {
                familyName_ = QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.data()), len);
                break;
            }
        }
        // FreeType must accept it too (it draws the outlines).
        return ensureFreeType();
    }

    // Opens ft_ once and remembers a failure, so that it isn't tried again for each glyph. Apart
    // from open(), the caller holds mutex_; the library's lock is taken inside it, and the reverse
    // order could deadlock.
    bool ensureFreeType() {
        if (ft_) return true;
        if (ftFailed_) return false;
        FreeTypeLibrary& lib = freeType();
        std::lock_guard lock(lib.mutex);
        if (FT_New_Memory_Face(lib.library, reinterpret_cast<const FT_Byte*>(data_.constData()),
                               static_cast<FT_Long>(data_.size()), 0, &ft_) != FT_Err_Ok) {
            ft_ = nullptr;
            ftFailed_ = true;
            return false;
        }
        // One font unit becomes 1/64 of an outline unit: outlines come out in
        // font units, unhinted.
        FT_Set_Char_Size(ft_, static_cast<FT_F26Dot6>(upem_) * 64, 0, 72, 72);
        return true;
    }

    // The caller holds mutex_ and has ft_ open. FreeType takes a value for each axis in order, so
    // the axes other than weight get their defaults. Coordinates are 16.16 fixed point: a weight
    // of 650 becomes 42598400.
    void setFreeTypeWeight(double weight) {
        FT_MM_Var* mm = nullptr;
        if (FT_Get_MM_Var(ft_, &mm) != FT_Err_Ok) return;
        std::vector<FT_Fixed> coords(mm->num_axis);
        for (FT_UInt i = 0; i < mm->num_axis; ++i) {
            coords[i] = mm->axis[i].def;
            if (mm->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't'))
                coords[i] = static_cast<FT_Fixed>(std::lround(weight * 65536.0));
        }
        FT_Set_Var_Design_Coordinates(ft_, mm->num_axis, coords.data());
        FT_Done_MM_Var(freeType().library, mm);
    }

    QByteArray data_;
    hb_blob_t* blob_ = nullptr;
    hb_face_t* hbFace_ = nullptr;
    hb_font_t* baseFont_ = nullptr;
    unsigned upem_ = 1000;
    bool hasWght_ = false;
    double wghtMin_ = 400;
    double wghtMax_ = 400;
    QString familyName_;

    std::mutex mutex_;  // guards ft_, fonts_ and paths_
    FT_Face ft_ = nullptr;
    bool ftFailed_ = false;
    std::map<int, hb_font_t*> fonts_;
    std::map<std::pair<std::uint32_t, int>, QPainterPath> paths_;
};

// ---------------------------------------------------------------- registry

namespace {

// The family is compared exactly, case included; the package is the folder under :/fonts that
// holds its font files and its LICENSE.
struct BuiltInSource {
    const char* family;
    const char* package;
};

// Where each built-in family's files live among the resources.
const std::vector<BuiltInSource>& builtInSources() {
    static const std::vector<BuiltInSource> sources = {
        {"Inter", "inter"},
        {"Poppins", "poppins"},
        {"Manrope", "manrope"},
        {"Raleway", "raleway"},
        {"Space Grotesk", "space-grotesk"},
        {"Playfair Display", "playfair-display"},
        {"DM Serif Display", "dm-serif-display"},
        {"Bebas Neue", "bebas-neue"},
        {"Montserrat", "montserrat"},
        {"Open Sans", "open-sans"},
        {"Lato", "lato"},
        {"Nunito", "nunito"},
        {"DM Sans", "dm-sans"},
        {"Work Sans", "work-sans"},
        {"Outfit", "outfit"},
        {"Rubik", "rubik"},
        {"Lora", "lora"},
        {"Merriweather", "merriweather"},
        {"EB Garamond", "eb-garamond"},
        {"Cormorant Garamond", "cormorant-garamond"},
        {"Anton", "anton"},
        {"Oswald", "oswald"},
        {"Archivo Black", "archivo-black"},
        {"Abril Fatface", "abril-fatface"},
        {"Righteous", "righteous"},
        {"Pacifico", "pacifico"},
        {"Caveat", "caveat"},
        {"Dancing Script", "dancing-script"},
        {"Permanent Marker", "permanent-marker"},
        {"Space Mono", "space-mono"},
        {"Fraunces", "fraunces"},
        {"Instrument Serif", "instrument-serif"},
        {"Unbounded", "unbounded"},
        {"Syne", "syne"},
        {"Bungee", "bungee"},
        {"JetBrains Mono", "jetbrains-mono"},
        {"Instrument Sans Variable", "instrument-sans"},
        {"Geist Variable", "geist"},
    };
    return sources;
}

// One weight and style of a family, possibly split over several files
// (subsets), searched in order for each character.
struct FaceSet {
    std::optional<int> weight;  // nothing: every weight (variable, or imported without weight)
    bool italic = false;
    // The order counts: shapeText and faceForCodePoint take the first face that has the character.
    std::vector<FontFacePtr> faces;
};

// One registered face of an imported family. Without a weight it serves every weight, and without
// a style it counts as normal.
struct ImportedEntry {
    FontFacePtr face;
    std::optional<int> weight;
    std::optional<QString> style;
};

// State shared by all threads. A loaded list in builtIn is not changed again, and the chains
// handed out hold shared pointers, so a caller can go on using its faces after the lock is
// released, even when an import is removed meanwhile.
struct Registry {
    std::shared_mutex mutex;  // shared for lookups, exclusive for changes
    // Set under the exclusive lock by whichever call needs the resource files first.
    bool resourcesReady = false;
    std::unordered_map<QString, std::shared_ptr<const std::vector<FaceSet>>> builtIn;  // loaded families
    // Keeps the order of import, which the hash map doesn't, for the published list. Each name
    // stands here once.
    std::vector<QString> importedOrder;
    std::unordered_map<QString, std::vector<ImportedEntry>> imported;
    // fallback
    std::unordered_map<char32_t, FontFacePtr> fallbackByCodePoint;
    // Characters found in the same installed file get the same pointer from here, so shapeText,
    // which compares faces by pointer, can join them into one run.
    std::unordered_map<QString, FontFacePtr> fallbackByFile;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Files with a lower rank are searched first. The longer name has to be tested first, because
// "-latin-ext-" contains "-latin-" as well.
int subsetRank(const QString& file) {
    if (file.contains("-latin-ext-")) return 1;
    if (file.contains("-latin-")) return 0;
    return 2;
}

// Loads a built-in family's faces from the resources (the caller holds the lock).
std::shared_ptr<const std::vector<FaceSet>> loadBuiltInLocked(Registry& r, const QString& family) {
    // The result is cached even when it is empty, so a family without readable files is searched
    // for only once.
    auto it = r.builtIn.find(family);
    if (it != r.builtIn.end()) return it->second;
    if (!r.resourcesReady) {
        initFontResources();
        r.resourcesReady = true;
    }
    const char* package = nullptr;
    for (const auto& s : builtInSources())
        if (family == QLatin1String(s.family)) package = s.package;
    auto sets = std::make_shared<std::vector<FaceSet>>();
    if (package) {
        const QString dir = QStringLiteral(":/fonts/%1").arg(QLatin1String(package));
        QStringList files = QDir(dir).entryList({"*.woff2", "*.woff", "*.ttf", "*.otf"}, QDir::Files, QDir::Name);
        // The sort is stable, so files of equal rank keep their order by name and the search order
        // doesn't vary between runs.
        std::stable_sort(files.begin(), files.end(),
                         [](const QString& a, const QString& b) { return subsetRank(a) < subsetRank(b); });
        for (const QString& name : files) {
            // <package>-<subset>-<weight or "wght">-<normal or italic>.<ext>
            const QString stem = QFileInfo(name).completeBaseName();
            // Read from the end, because package names can contain hyphens:
            // space-grotesk-latin-wght-normal ends in wght and normal. As wght is not a number,
            // its set gets no weight and serves every one, while 700 in that place gives a set for
            // 700 alone.
            const QStringList parts = stem.split(u'-');
            if (parts.size() < 3) continue;
            const bool italic = parts.last() == "italic";
            const QString axis = parts.at(parts.size() - 2);
            std::optional<int> weight;
            bool ok = false;
            const int w = axis.toInt(&ok);
            if (ok) weight = w;
            QFile file(dir + "/" + name);
            if (!file.open(QIODevice::ReadOnly)) continue;
            FontFacePtr face = FontFace::fromBytes(file.readAll());
            if (!face) continue;
            // Subset files of one weight and style are gathered in a single set, so that together
            // they cover the characters of all of them.
            auto set = std::find_if(sets->begin(), sets->end(),
                                    [&](const FaceSet& s) { return s.weight == weight && s.italic == italic; });
            if (set == sets->end()) {
                sets->push_back({weight, italic, {}});
                // push_back may move the elements, so the iterator has to be taken again.
                set = sets->end() - 1;
            }
            set->faces.push_back(face);
        }
    }
    std::shared_ptr<const std::vector<FaceSet>> frozen = sets;
    r.builtIn.emplace(family, frozen);
    return frozen;
}

// The caller holds the lock, shared or exclusive. Each entry becomes a set of its own, so of two
// entries with equal weight and style chooseFaces uses the one registered first.
std::vector<FaceSet> importedSetsLocked(const Registry& r, const QString& family) {
    std::vector<FaceSet> sets;
    auto it = r.imported.find(family);
    if (it == r.imported.end()) return sets;
    for (const ImportedEntry& e : it->second)
        sets.push_back({e.weight, e.style.value_or("normal") == "italic", {e.face}});
    return sets;
}

// CSS font matching of a weight among the available ones.
int matchWeight(const std::vector<int>& available, double wanted) {
    // An exact weight wins. From 400 to 500 the search goes up to 500 first, then down, then
    // further up; below 400 it goes down first, above 500 up first. With 300, 400 and 700
    // available, 450 gives 400, 600 gives 700 and 350 gives 300. An empty list gives 400.
    std::vector<int> sorted = available;
    std::sort(sorted.begin(), sorted.end());
    auto exact = std::find_if(sorted.begin(), sorted.end(), [&](int w) { return w == wanted; });
    if (exact != sorted.end()) return *exact;
    auto firstAbove = [&](double from, double upTo) -> std::optional<int> {
        for (int w : sorted)
            if (w > from && w <= upTo) return w;
        return std::nullopt;
    };
    auto lastBelow = [&](double from) -> std::optional<int> {
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
            if (*it < from) return *it;
        return std::nullopt;
    };
    if (wanted >= 400 && wanted <= 500) {
        if (auto w = firstAbove(wanted, 500)) return *w;
        if (auto w = lastBelow(wanted)) return *w;
        if (auto w = firstAbove(wanted, 1e9)) return *w;
    } else if (wanted < 400) {
        if (auto w = lastBelow(wanted)) return *w;
        if (auto w = firstAbove(wanted, 1e9)) return *w;
    } else {
        if (auto w = firstAbove(wanted, 1e9)) return *w;
        if (auto w = lastBelow(wanted)) return *w;
    }
    return sorted.empty() ? 400 : sorted.front();
}

struct FaceChain {
    std::vector<FontFacePtr> faces;
    bool syntheticItalic = false;
};

FaceChain chooseFaces(const std::vector<FaceSet>& sets, double weight, bool italic) {
    FaceChain chain;
    if (sets.empty()) return chain;
    bool haveItalic = false;
    for (const FaceSet& s : sets) haveItalic |= s.italic;
    // Upright faces serve an italic request only when the family has no italic at all;
    // syntheticItalic then tells glyphPath to slant them.
    const bool wantItalic = italic && haveItalic;
    chain.syntheticItalic = italic && !haveItalic;
    std::vector<const FaceSet*> candidates;
    for (const FaceSet& s : sets)
        if (s.italic == wantItalic) candidates.push_back(&s);
    // Faces for every weight win over none; else match among the weights.
    const FaceSet* pick = nullptr;
    std::vector<int> weights;
    for (const FaceSet* s : candidates) {
        if (!s->weight) {
            if (!pick) pick = s;
        } else {
            weights.push_back(*s->weight);
        }
    }
    if (!pick && !weights.empty()) {
        const int w = matchWeight(weights, weight);
        for (const FaceSet* s : candidates)
            if (s->weight == w) {
                pick = s;
                break;
            }
    }
    if (pick) chain.faces = pick->faces;
    return chain;
}

FaceChain facesFor(const model::MeasureFont& font) {
    Registry& r = registry();
    {
        // The common case: a family that is already loaded.
        std::shared_lock lock(r.mutex);
        if (r.imported.count(font.family))
            return chooseFaces(importedSetsLocked(r, font.family), font.weight, font.italic);
        // A family cached as empty isn't answered here but goes on to the slower path, which falls
        // back to the default family.
        auto it = r.builtIn.find(font.family);
        if (it != r.builtIn.end() && !it->second->empty())
            return chooseFaces(*it->second, font.weight, font.italic);
    }
    // A shared lock can't be turned into an exclusive one, so the first was released above.
    // Another thread may have imported the family in between, hence the second look.
    std::lock_guard lock(r.mutex);
    QString family = font.family;
    if (r.imported.count(family)) return chooseFaces(importedSetsLocked(r, family), font.weight, font.italic);
    // A name that is neither imported nor built in uses the default family, as does a built-in
    // family that yields no faces.
    if (!model::isBuiltInFontFamily(family)) family = model::defaultFontFamily;
    FaceChain chain = chooseFaces(*loadBuiltInLocked(r, family), font.weight, font.italic);
    if (chain.faces.empty() && family != model::defaultFontFamily)
        chain = chooseFaces(*loadBuiltInLocked(r, model::defaultFontFamily), font.weight, font.italic);
    return chain;
}

// An installed font that has the character, through fontconfig.
FontFacePtr fallbackFace(char32_t cp) {
    // The answer is cached for each character, null included, so that later calls for it return
    // under the shared lock without searching the system again.
    Registry& r = registry();
    {
        std::shared_lock lock(r.mutex);
        auto it = r.fallbackByCodePoint.find(cp);
        if (it != r.fallbackByCodePoint.end()) return it->second;
    }
    static std::mutex fcMutex;
    QString file;
    int index = 0;
    {
        // Fontconfig is used under a mutex of its own and not the registry's, so lookups of loaded
        // families go on during a slow search.
        std::lock_guard lock(fcMutex);
        FcInit();
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, cp);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        if (fonts) {
            // The fonts are sorted by how well they match, and being listed doesn't mean having
            // the character, so each charset is asked. The path belongs to the font set and is
            // copied before the set is destroyed.
            for (int i = 0; i < fonts->nfont; ++i) {
                FcCharSet* cs = nullptr;
                FcChar8* path = nullptr;
                if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch ||
                    !FcCharSetHasChar(cs, cp))
                    continue;
                if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
                FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
                file = QString::fromUtf8(reinterpret_cast<const char*>(path));
                break;
            }
            FcFontSetDestroy(fonts);
        }
        FcCharSetDestroy(set);
        FcPatternDestroy(pattern);
    }
    FontFacePtr face;
    // fromBytes opens the first face of a file, so a match at another index isn't loaded and ends
    // as a cached null.
    if (!file.isEmpty() && index == 0) {
        std::lock_guard lock(r.mutex);
        auto it = r.fallbackByFile.find(file);
        if (it != r.fallbackByFile.end()) face = it->second;
    }
    if (!file.isEmpty() && index == 0 && !face) {
        // Reading and opening the font file happens outside the registry's lock, so that other
        // threads aren't held up by the disk.
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) face = FontFace::fromBytes(f.readAll());
        if (face && !face->hasCodePoint(cp)) face = nullptr;
    }
    std::lock_guard lock(r.mutex);
    if (face) r.fallbackByFile.emplace(file, face);
    r.fallbackByCodePoint.emplace(cp, face);
    return face;
}

// The caller holds the exclusive lock. The whole list is sent each time, so a removed family
// disappears from the model too. Entries of weight 700, 400 and 700 are published as 400 and 700;
// if one entry has no weight it serves them all, and 100 to 900 are listed.
void publishImportedLocked(const Registry& r) {
    std::vector<model::FontFamilyInfo> infos;
    for (const QString& family : r.importedOrder) {
        auto it = r.imported.find(family);
        if (it == r.imported.end() || it->second.empty()) continue;
        model::FontFamilyInfo info{family, family, "uploaded", {}, true};
        bool allWeighted = true;
        for (const ImportedEntry& e : it->second) {
            if (!e.weight) allWeighted = false;
            else if (std::find(info.weights.begin(), info.weights.end(), *e.weight) == info.weights.end())
                info.weights.push_back(*e.weight);
        }
        if (allWeighted) {
            std::sort(info.weights.begin(), info.weights.end());
        } else {
            info.weights.clear();
            for (int w = 100; w <= 900; w += 100) info.weights.push_back(w);
        }
        infos.push_back(std::move(info));
    }
    model::setImportedFontFamilies(std::move(infos));
}

bool isCombiningOrJoiner(char32_t cp) {
    // These code points are named one by one so that they stay with the character before them
    // whatever their category is.
    if (cp == 0x200D || cp == 0x200C || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF))
        return true;
    const auto category = QChar::category(cp);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

}  // namespace

// ---------------------------------------------------------------- loading

bool loadFont(const QString& family) {
    // True means that the family itself has faces. For an unknown name the default family is
    // loaded, since facesFor will use it instead, and the result is still false.
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.imported.count(family)) return true;
    if (!model::isBuiltInFontFamily(family)) {
        loadBuiltInLocked(r, model::defaultFontFamily);
        return false;
    }
    return !loadBuiltInLocked(r, family)->empty();
}

QString fontLicenceText(const QString& family) {
    {
        // The lock is needed only to register the resources and ends with this block; reading the
        // licence touches nothing in the registry.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (!r.resourcesReady) {
            initFontResources();
            r.resourcesReady = true;
        }
    }
    for (const auto& s : builtInSources()) {
        if (family != QLatin1String(s.family)) continue;
        QFile file(QStringLiteral(":/fonts/%1/LICENSE").arg(QLatin1String(s.package)));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }
    return {};
}

std::vector<std::pair<QString, QString>> fontLicences() {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& s : builtInSources()) {
        const QString family = QString::fromLatin1(s.family);
        out.emplace_back(family, fontLicenceText(family));
    }
    return out;
}

std::vector<QByteArray> interfaceFontData() {
    std::vector<QByteArray> out;
    // Loading these families also makes sure the resources are registered, without which the
    // folder listing below could find nothing.
    for (const char* family : {"Instrument Sans Variable", "Geist Variable"}) {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        (void)loadBuiltInLocked(r, QString::fromLatin1(family));
    }
    // The decoded data is what the faces were built from; read it again from
    // the resources through FreeType so the caller owns plain copies.
    for (const char* package : {"instrument-sans", "geist"}) {
        const QString dir = QStringLiteral(":/fonts/%1").arg(QLatin1String(package));
        for (const QString& name : QDir(dir).entryList({"*.woff2"}, QDir::Files, QDir::Name)) {
            QFile file(dir + "/" + name);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            FreeTypeLibrary& lib = freeType();
            // Covers opening, copying and closing the face, and is released at the end of each
            // pass, so other threads can open fonts between two files.
            std::lock_guard lock(lib.mutex);
            FT_Face ft = nullptr;
            if (FT_New_Memory_Face(lib.library, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                                   static_cast<FT_Long>(bytes.size()), 0, &ft) != FT_Err_Ok)
                continue;
            QByteArray sfnt = sfntFromFreeType(ft);
            FT_Done_Face(ft);
            if (!sfnt.isEmpty()) out.push_back(std::move(sfnt));
        }
    }
    return out;
}

// ---------------------------------------------------------------- imported fonts

std::optional<QString> validateFontFile(const QString& fileName, std::int64_t sizeBytes) {
    // Nothing returned means the file may be tried. Only the name and the size are judged here;
    // whether the content is a font shows in fromBytes. The extension is what follows the last
    // dot, in lower case, so Title.Bold.TTF gives ttf. A size equal to the limit passes.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (!model::fontFileExtensions().contains(extension))
        return QStringLiteral("%1 must be a TTF, OTF, WOFF or WOFF2 font.").arg(fileName);
    if (sizeBytes == 0) return QStringLiteral("%1 is empty.").arg(fileName);
    if (sizeBytes > model::maxFontFileBytes) return QStringLiteral("%1 exceeds the 10 MB font limit.").arg(fileName);
    return std::nullopt;
}

QString uniqueFontFamilyName(const QString& wanted) {
    // A name counts as taken when the model lists it or the registry has it. With Demo and Demo 2
    // taken, asking for Demo gives Demo 3. The name isn't reserved: it is taken once a face is
    // registered under it.
    const std::vector<model::FontFamilyInfo> families = model::fontFamilies();
    auto taken = [&](const QString& name) {
        if (std::any_of(families.begin(), families.end(),
                        [&](const model::FontFamilyInfo& f) { return f.family == name; }))
            return true;
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        return r.imported.count(name) > 0;
    };
    if (!taken(wanted)) return wanted;
    for (int n = 2;; ++n) {
        const QString candidate = wanted + " " + QString::number(n);
        if (!taken(candidate)) return candidate;
    }
}

ImportedFontResult loadImportedFont(const QString& family, const QByteArray& bytes, std::optional<int> weight,
                                    std::optional<QString> style) {
    // The result carries either a face or an error sentence. Bytes that can't be opened leave the
    // registry and the cached layouts as they were.
    ImportedFontResult result;
    result.face = FontFace::fromBytes(bytes);
    if (!result.face) {
        result.error = QStringLiteral("%1 couldn't be read as a font.").arg(family);
        return result;
    }
    registerImportedFontFace(family, result.face, weight, std::move(style));
    return result;
}

void registerImportedFontFace(const QString& family, const FontFacePtr& face, std::optional<int> weight,
                              std::optional<QString> style) {
    if (!face) return;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // The first import creates the family; later ones add faces under the same name, and the
        // name enters importedOrder only once.
        auto& entries = r.imported[family];
        if (std::find(r.importedOrder.begin(), r.importedOrder.end(), family) == r.importedOrder.end())
            r.importedOrder.push_back(family);
        entries.push_back({face, weight, std::move(style)});
        publishImportedLocked(r);
    }
    // Layouts cached so far were measured with the faces of before, so they are dropped after the
    // registry has changed; dropping them earlier would let old widths back in.
    model::clearTextLayoutCache();
}

void removeImportedFontFamily(const QString& family) {
    {
        // Shaped glyphs hold their own pointers, so faces in use outlive the removal. A name that
        // isn't registered removes nothing, though the list is published and the cache cleared all
        // the same.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.imported.erase(family);
        r.importedOrder.erase(std::remove(r.importedOrder.begin(), r.importedOrder.end(), family),
                              r.importedOrder.end());
        publishImportedLocked(r);
    }
    model::clearTextLayoutCache();
}

void removeImportedFontFace(const QString& family, const FontFacePtr& face) {
    // Remembers, beyond the lock's block, that the family ran empty: removeImportedFontFamily
    // takes the same lock, so calling it inside would deadlock.
    bool last = false;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.imported.find(family);
        if (it == r.imported.end()) return;
        auto& entries = it->second;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ImportedEntry& e) { return e.face == face; }),
                      entries.end());
        last = entries.empty();
        if (!last) publishImportedLocked(r);
    }
    if (last) removeImportedFontFamily(family);
    else model::clearTextLayoutCache();
}

void clearImportedFonts() {
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Only imports are forgotten; loaded built-in families and fallback faces stay cached.
        r.imported.clear();
        r.importedOrder.clear();
        publishImportedLocked(r);
    }
    model::clearTextLayoutCache();
}

// ---------------------------------------------------------------- shaping

FontFacePtr faceForCodePoint(const model::MeasureFont& font, char32_t cp) {
    // Searches in the same order as shapeText but judges the character alone, without the rules
    // for marks and white space. The result is null when no installed font serves either.
    const FaceChain chain = facesFor(font);
    for (const FontFacePtr& f : chain.faces)
        if (f->hasCodePoint(cp)) return f;
    return fallbackFace(cp);
}

ShapedText shapeText(const model::MeasureFont& font, const QString& text) {
    ShapedText shaped;
    shaped.weight = font.weight;
    const FaceChain chain = facesFor(font);
    shaped.syntheticItalic = chain.syntheticItalic;
    // Nothing to shape gives no glyphs, but the weight and the slant are already filled in.
    if (text.isEmpty() || chain.faces.empty()) return shaped;

    // Split into runs of one face: each character takes the first face of the
    // family that has it, else a fallback font; marks and joiners stay with
    // the character before them, and white space stays in the current run
    // when its face has it.
    struct Run {
        FontFacePtr face;
        int from;
        int to;
    };
    std::vector<Run> runs;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const int length = static_cast<int>(text.size());
    int i = 0;
    while (i < length) {
        char32_t cp = units[i];
        int next = i + 1;
        // A surrogate pair is one character of two code units, so the step is two; a surrogate
        // without its partner is handled as a character of its own.
        if (QChar::isHighSurrogate(units[i]) && next < length && QChar::isLowSurrogate(units[next])) {
            cp = QChar::surrogateToUcs4(units[i], units[next]);
            ++next;
        }
        FontFacePtr face;
        // Marks are kept with their base because HarfBuzz can place a mark on a letter only when
        // both are shaped in the same font. At the start of the text there is no run yet, so the
        // normal search applies.
        if (!runs.empty() && (isCombiningOrJoiner(cp) || (QChar::isSpace(cp) && runs.back().face->hasCodePoint(cp))))
            face = runs.back().face;
        if (!face)
            for (const FontFacePtr& f : chain.faces)
                if (f->hasCodePoint(cp)) {
                    face = f;
                    break;
                }
        // Control characters such as line breaks skip the search of the installed fonts. The next
        // line then gives whatever is still without a face the first of the family, so each run
        // has one, as the shaping loop requires.
        if (!face && cp >= 0x20) face = fallbackFace(cp);
        if (!face) face = chain.faces.front();
        // If the family lacks 中, the text a中b gives the runs 0 to 1, 1 to 2 and 2 to 3; neighbours
        // with the same face become one run, so kerning and ligatures work across them.
        if (!runs.empty() && runs.back().face == face)
            runs.back().to = next;
        else
            runs.push_back({face, i, next});
        i = next;
    }

    // Undoes the factor 16 in the font scale; the division by upem follows for each run, since
    // faces differ in it. At size 32 and upem 1000, an advance of one em is 16000 units and 16000
    // * 32 / 16 / 1000 = 32 pixels.
    const double pxPerUnitBase = font.size / 16.0;
    hb_buffer_t* buffer = hb_buffer_create();
    double pen = 0;
    for (const Run& run : runs) {
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the run's range, so that HarfBuzz sees the neighbouring
        // characters, which matters for joined scripts. Clusters are therefore positions in the
        // whole text, not in the run, and textPath and prefixesOf depend on that.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(units), length, static_cast<unsigned>(run.from),
                            run.to - run.from);
        // Clearing the buffer also reset its direction, script and language, so they are guessed
        // again from the characters of each run.
        hb_buffer_guess_segment_properties(buffer);
        hb_font_t* hbFont = run.face->font(font.weight);
        hb_shape(hbFont, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        const double scale = pxPerUnitBase / run.face->upem();
        for (unsigned g = 0; g < count; ++g) {
            ShapedGlyph glyph;
            glyph.face = run.face;
            glyph.glyph = infos[g].codepoint;
            glyph.cluster = static_cast<int>(infos[g].cluster);
            // Offsets move only this glyph, while the advance moves the pen for those after it.
            // The pen isn't reset between runs, so x counts from the start of the text.
            glyph.x = pen + pos[g].x_offset * scale;
            glyph.y = -pos[g].y_offset * scale;
            glyph.advance = pos[g].x_advance * scale;
            pen += glyph.advance;
            shaped.glyphs.push_back(std::move(glyph));
        }
    }
    hb_buffer_destroy(buffer);
    shaped.width = pen;
    return shaped;
}

QPainterPath glyphPath(const ShapedGlyph& glyph, double size, double weight, bool syntheticItalic) {
    if (!glyph.face) return {};
    const QPainterPath units = glyph.face->outline(glyph.glyph, weight);
    // Outlines are in font units: at size 20 and upem 1000 the factor is 0.02. The weight passed
    // in should be the one used for shaping, or the outlines won't fit the advances.
    const double s = size / glyph.face->upem();
    QTransform t(s, 0, 0, s, 0, 0);
    // A point 700 units above the baseline has y = -700, so at a factor of 0.02 it moves right by
    // 0.2 * 0.02 * 700 = 2.8 pixels; points on the baseline stay where they are.
    if (syntheticItalic) t = QTransform(s, 0, -0.2 * s, s, 0, 0);  // slant to the right, y downwards
    return t.map(units);
}

QPainterPath textPath(const model::MeasureFont& font, const QString& text, double letterSpacing, QPointF origin) {
    const ShapedText shaped = shapeText(font, text);
    QPainterPath path;
    // Neighbouring glyphs may overlap, as in script fonts; with the winding rule the overlap stays
    // filled.
    path.setFillRule(Qt::WindingFill);
    // Spacing goes after every character: count the characters before each glyph's cluster.
    const std::vector<int> bounds = model::characterBoundaries(text);
    for (const ShapedGlyph& g : shaped.glyphs) {
        // If the boundaries are 0, 1, 2 and 3, a glyph at cluster 2 has two characters before it,
        // so a spacing of 5 moves it by 10. A cluster inside a character counts as that character,
        // so its glyphs stay together.
        const auto before = std::upper_bound(bounds.begin(), bounds.end(), g.cluster) - bounds.begin() - 1;
        const double x = origin.x() + g.x + letterSpacing * static_cast<double>(before);
        path.addPath(glyphPath(g, font.size, shaped.weight, shaped.syntheticItalic).translated(x, origin.y() + g.y));
    }
    return path;
}

FontMetrics fontMetrics(const model::MeasureFont& font) {
    const FaceChain chain = facesFor(font);
    // Without a face the height is estimated from the size: 50 gives 40 above the baseline and 10
    // below.
    if (chain.faces.empty()) return {font.size * 0.8, font.size * 0.2, font.size};
    return chain.faces.front()->metrics(font.weight, font.size);
}

QString faceFamilyName(const FontFacePtr& face) { return face ? face->familyName() : QString(); }
bool faceHasWeightAxis(const FontFacePtr& face) { return face && face->hasWeightAxis(); }

// ---------------------------------------------------------------- measurer

namespace {

// Widths of text[0, ends[i]) from shaped glyphs: every glyph counts for the
// code unit its cluster starts at.
std::vector<double> prefixesOf(const ShapedText& shaped, const QString& text, const std::vector<int>& ends) {
    // One slot more than the text has units, so that a cluster clamped to the end still has a
    // place.
    std::vector<double> perUnit(static_cast<size_t>(text.size()) + 1, 0.0);
    for (const ShapedGlyph& g : shaped.glyphs)
        perUnit[static_cast<size_t>(std::clamp(g.cluster, 0, static_cast<int>(text.size())))] += g.advance;
    std::vector<double> out;
    out.reserve(ends.size());
    double sum = 0;
    int at = 0;
    // The running position never goes back, so ends must be in rising order. Advances of 10, 12
    // and 8 at clusters 0, 1 and 2 give 10 and 30 for the ends 1 and 3. A ligature of two
    // characters counts whole at its first, so both ends get its full width.
    for (int end : ends) {
        while (at < end && at < static_cast<int>(perUnit.size())) sum += perUnit[static_cast<size_t>(at++)];
        out.push_back(sum);
    }
    return out;
}

// Keeps no state of its own; each call shapes anew. The widths leave out letter spacing, which
// textPath adds when drawing.
class HarfBuzzMeasurer final : public model::TextMeasurer {
public:
    double width(const model::MeasureFont& font, const QString& text) override {
        return shapeText(font, text).width;
    }

    std::vector<double> prefixWidths(const model::MeasureFont& font, const QString& text,
                                     const std::vector<int>& ends) override {
        return prefixesOf(shapeText(font, text), text, ends);
    }

    Measurement measure(const model::MeasureFont& font, const QString& text, const std::vector<int>& ends) override {
        // Shapes once for both answers, where separate calls to width and prefixWidths would shape
        // the same text twice.
        const ShapedText shaped = shapeText(font, text);
        return {shaped.width, prefixesOf(shaped, text, ends)};
    }
};

}  // namespace

void installTextMeasurer() {
    // The loader drops loadFont's result: an unknown family is no error here, because its text is
    // shaped with the default one.
    model::setFontLoader([](const model::FontSpec& font) { loadFont(font.family); });
    model::installTextMeasurer(std::make_shared<HarfBuzzMeasurer>());
}

}  // namespace tovasco::engine
