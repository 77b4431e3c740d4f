/*
 * Lists the font families that fontconfig finds and brings a chosen one into the project. Listing
 * turns each fontconfig pattern into a face whose weight and slant are read from its style name,
 * then groups and sorts the faces by family. Adding narrows a family to at most four faces, leaves
 * out those the project already has, reads and checks the remaining files, and hands them to
 * importFiles(). A face that fails is noted as skipped and the others go on; an exception is
 * thrown only when the family ends up with no usable face in the project.
 */
#include "media/installed_fonts.h"

#include "media/asset_store.h"
#include "media/font_import.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <map>
#include <memory>

namespace tovasco::engine {

namespace {

// Weight words tried in order on the style name, as whole words.
struct WeightWord {
    const char* pattern;
    int weight;
};

const std::vector<std::pair<QRegularExpression, int>>& weightWords() {
    // The first match wins, so the compound words must stand before the plain ones: "Extra Light"
    // would otherwise stop at light and give 300 instead of 200, and "Semi Bold" would give 700
    // instead of 600. The optional separator also covers "SemiBold", where \bbold\b finds no word
    // start.
    static const std::vector<std::pair<QRegularExpression, int>> words = [] {
        const WeightWord table[] = {
            {R"(\b(thin|hairline)\b)", 100},
            {R"(\b(extra|ultra)[ -]?light\b)", 200},
            {R"(\blight\b)", 300},
            {R"(\b(semi|demi)[ -]?bold\b)", 600},
            {R"(\b(extra|ultra)[ -]?bold\b)", 800},
            {R"(\bbold\b)", 700},
            {R"(\bmedium\b)", 500},
            {R"(\b(black|heavy)\b)", 900},
        };
        std::vector<std::pair<QRegularExpression, int>> out;
        for (const WeightWord& w : table)
            out.emplace_back(QRegularExpression(QString::fromLatin1(w.pattern), QRegularExpression::CaseInsensitiveOption),
                             w.weight);
        return out;
    }();
    return words;
}

QString patternText(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    // Reads only the first value of the property. The string still belongs to the pattern, so it
    // is copied into a QString; a missing property gives an empty one.
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

constexpr auto kCantList = "Installed fonts can't be listed here. Import a font file instead.";

}  // namespace

int weightFromStyleName(const QString& style) {
    for (const auto& [word, weight] : weightWords())
        if (word.match(style).hasMatch()) return weight;
    // Names without a weight word, such as "Regular", "Italic" or an empty style, count as 400.
    return 400;
}

bool isItalicStyleName(const QString& style) {
    static const QRegularExpression italic(QStringLiteral(R"(\b(italic|oblique)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return italic.match(style).hasMatch();
}

std::vector<InstalledFamily> listInstalledFamilies(const QStringList& folders) {
    std::unique_ptr<FcConfig, ConfigDeleter> config;
    if (folders.isEmpty()) {
        // Takes a counted reference to the current configuration, so the deleter's
        // FcConfigDestroy() gives back just that reference and the rest of the process keeps its
        // configuration.
        config.reset(FcConfigReference(nullptr));
    } else {
        // A fresh configuration knows no fonts of its own, so the result holds only what lies in
        // the given folders.
        config.reset(FcConfigCreate());
        // The user's font cache, so that listed folders are scanned once.
        static const char cache[] = R"(<fontconfig><cachedir prefix="xdg">fontconfig</cachedir></fontconfig>)";
        if (config) FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(cache), FcFalse);
        for (const QString& folder : folders) {
            // The temporary from toUtf8() lives until the condition has been evaluated, long
            // enough for the call. One folder that can't be added ends the whole listing.
            if (config && !FcConfigAppFontAddDir(config.get(), reinterpret_cast<const FcChar8*>(folder.toUtf8().constData())))
                throw InstalledFontsError(QString::fromLatin1(kCantList));
        }
    }
    if (!config) throw InstalledFontsError(QString::fromLatin1(kCantList));

    // An empty pattern matches every font. The object set names the properties to be returned, so
    // any property read in the loop below has to be listed in it.
    FcPattern* any = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX,
                                            static_cast<char*>(nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config.get(), any, objects));
    FcObjectSetDestroy(objects);
    FcPatternDestroy(any);
    if (!set) throw InstalledFontsError(QString::fromLatin1(kCantList));

    std::map<QString, InstalledFamily> byName;
    QSet<QString> seen;  // file and face number: one entry per face
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* pattern = set->fonts[i];
        int index = 0;
        // The low 16 bits number the face within its file, the high 16 bits the named instance. An
        // index of 0x00020001 gives 2 after the shift and is passed over, while plain 1, the
        // second face of a collection, stays.
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        // Named instances of a variable font share the font's one file.
        if ((index >> 16) != 0) continue;
        const QString file = patternText(pattern, FC_FILE);
        const QString family = patternText(pattern, FC_FAMILY).trimmed();
        if (file.isEmpty() || family.isEmpty()) continue;
        const QString key = file + QLatin1Char('\n') + QString::number(index);
        if (seen.contains(key)) continue;
        seen.insert(key);
        InstalledFace face;
        face.family = family;
        face.style = patternText(pattern, FC_STYLE);
        face.fullName = patternText(pattern, FC_FULLNAME);
        // The full name must not stay empty, since it names the face in skip messages and can
        // become the file name: family "Foo" with style "Bold" gives "Foo Bold".
        if (face.fullName.isEmpty()) face.fullName = face.style.isEmpty() ? family : family + QLatin1Char(' ') + face.style;
        face.postscriptName = patternText(pattern, FC_POSTSCRIPT_NAME);
        face.filePath = file;
        face.weight = weightFromStyleName(face.style);
        face.italic = isItalicStyleName(face.style);
        InstalledFamily& entry = byName[family];
        entry.family = family;
        entry.faces.push_back(std::move(face));
    }

    std::vector<InstalledFamily> families;
    families.reserve(byName.size());
    for (auto& [name, family] : byName) {
        // Upright before italic, then light to heavy, with the path settling ties.
        // pickInstalledFaces() keeps the earlier of two equally near faces, so this order also
        // decides which one it takes.
        std::sort(family.faces.begin(), family.faces.end(), [](const InstalledFace& a, const InstalledFace& b) {
            if (a.italic != b.italic) return !a.italic;
            if (a.weight != b.weight) return a.weight < b.weight;
            return a.filePath < b.filePath;
        });
        families.push_back(std::move(family));
    }
    QCollator collator;
    // The map delivers names in plain code order; the collator reorders them by the rules of the
    // user's language. A stable sort keeps the map's order for names the collator treats as equal.
    std::stable_sort(families.begin(), families.end(), [&](const InstalledFamily& a, const InstalledFamily& b) {
        return collator.compare(a.family, b.family) < 0;
    });
    return families;
}

std::vector<InstalledFace> pickInstalledFaces(const std::vector<InstalledFace>& faces) {
    struct Target {
        int weight;
        bool italic;
    };
    // Regular, bold, italic and bold italic, each filled by the face of nearest weight, however
    // far away. With upright faces of 300 and 900, 400 takes 300 (100 away against 500) and 700
    // takes 900 (200 against 400).
    const Target targets[] = {{400, false}, {700, false}, {400, true}, {700, true}};
    std::vector<const InstalledFace*> chosen;
    for (const Target& target : targets) {
        const InstalledFace* best = nullptr;
        for (const InstalledFace& face : faces) {
            if (face.italic != target.italic) continue;
            // Strictly nearer, so a tie keeps the earlier face: of 300 and 500, both 100 from 400,
            // the one listed first wins.
            if (!best || std::abs(face.weight - target.weight) < std::abs(best->weight - target.weight)) best = &face;
        }
        // A slant the family lacks leaves its slots empty; no upright face stands in for an
        // italic.
        if (!best) continue;
        // A family with a single upright weight wins both upright targets and must be added only
        // once.
        if (std::find(chosen.begin(), chosen.end(), best) != chosen.end()) continue;
        if (target.weight == 700 && std::any_of(chosen.begin(), chosen.end(), [&](const InstalledFace* c) {
                return c->italic == target.italic && c->weight >= best->weight;
            }))
            continue;
        chosen.push_back(best);
    }
    std::vector<InstalledFace> out;
    out.reserve(chosen.size());
    for (const InstalledFace* face : chosen) out.push_back(*face);
    return out;
}

// Judges by the leading four bytes and ignores the file's extension. A font collection starts with
// "ttcf", matches nothing here, and so comes back as no kind.
std::optional<QString> sniffFontKind(const QByteArray& bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const QByteArray head = bytes.left(4);
    if (head == "wOF2") return QStringLiteral("woff2");
    if (head == "wOFF") return QStringLiteral("woff");
    if (head == "OTTO") return QStringLiteral("otf");
    // The length is given because this tag begins with a zero byte, at which a plain C string
    // would end.
    if (head == "true" || head == QByteArray("\x00\x01\x00\x00", 4)) return QStringLiteral("ttf");
    return std::nullopt;
}

QString installedFaceFileName(const InstalledFace& face, const QString& kind) {
    const QString source = face.postscriptName.isEmpty() ? face.fullName : face.postscriptName;
    QString name;
    name.reserve(source.size());
    for (const QChar c : source) {
        // Keeps ASCII letters, digits and three signs; everything else, path separators and spaces
        // included, becomes a hyphen. "../Foo Bold" turns into "..-Foo-Bold" and, once the leading
        // dots are gone, "-Foo-Bold".
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u'-' || c == u'_' || c == u'.';
        name.append(safe ? c : QChar(u'-'));
    }
    // No hidden names, no "..": the name never leaves the file's own folder.
    while (name.startsWith(u'.')) name.remove(0, 1);
    // Shortened before the kind is appended, so a long name can't lose its extension.
    name.truncate(100);
    if (name.isEmpty()) name = QStringLiteral("font");
    return name + QLatin1Char('.') + kind;
}

InstalledFamilyResult addInstalledFamily(const InstalledFamily& family, AssetStore& assets,
                                         const ImportOptions& options) {
    // This name serves only to find faces already in the project. The import itself gets the plain
    // family name, and the final name is read back from its result.
    const QString projectFamily = importedFontRegistry().isBuiltInFontFamily(family.family)
                                      ? family.family + QStringLiteral(" (imported)")
                                      : family.family;
    FontAssetPtr existing;
    QSet<QString> present;  // weight and style of the faces already in the project
    for (const FontAssetPtr& font : assets.fontAssets()) {
        if (font->family != projectFamily) continue;
        if (!existing) existing = font;
        // Keys look like "700 italic" and must be built the same way as in the loop below. A font
        // without a stored weight or style counts as "400 normal".
        present.insert(QString::number(font->weight.value_or(400)) + QLatin1Char(' ') +
                       font->style.value_or(QStringLiteral("normal")));
    }

    QStringList skipped;
    std::vector<MediaFile> files;
    for (const InstalledFace& face : pickInstalledFaces(family.faces)) {
        const QString style = face.italic ? QStringLiteral("italic") : QStringLiteral("normal");
        if (present.contains(QString::number(face.weight) + QLatin1Char(' ') + style)) continue;
        QFile file(face.filePath);
        // Checked before reading so that a huge file never gets into memory. A missing file
        // reports size 0, passes here and fails at open().
        if (QFileInfo(file).size() > maxFontFileBytes) {
            skipped.append(face.fullName + QStringLiteral(" is larger than 10 MB"));
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            skipped.append(face.fullName + QStringLiteral(" couldn't be read"));
            continue;
        }
        const QByteArray bytes = file.readAll();
        // The file may have grown since its size was asked, so the bytes actually read are
        // measured too. Exactly 10485760 bytes is still accepted.
        if (bytes.size() > maxFontFileBytes) {
            skipped.append(face.fullName + QStringLiteral(" is larger than 10 MB"));
            continue;
        }
        const std::optional<QString> kind = sniffFontKind(bytes);
        if (!kind) {
            skipped.append(face.fullName + QStringLiteral(" is a font collection, which can't be used yet"));
            continue;
        }
        MediaFile media;
        media.name = installedFaceFileName(face, *kind);
        media.type = QStringLiteral("application/octet-stream");
        media.bytes = bytes;
        media.fontFileMetadata = FontFileFacts{family.family, face.weight, style};
        files.push_back(std::move(media));
    }

    // With the family already present, an empty list is no error: adding it a second time returns
    // the existing family with 0 faces added.
    if (files.empty() && !existing) {
        if (!skipped.isEmpty())
            throw InstalledFontsError(family.family + QStringLiteral(" couldn't be added: ") +
                                      skipped.join(QStringLiteral("; ")) + QLatin1Char('.'));
        throw InstalledFontsError(family.family + QStringLiteral(" has no faces that can be used."));
    }

    InstalledFamilyResult result;
    if (!files.empty()) {
        const MediaImportResult imported = importFiles(files, assets, options);
        // Import errors join the earlier reasons, so the exception below can quote them all.
        skipped.append(imported.errors);
        result.added = static_cast<int>(imported.fonts.size());
        if (!imported.fonts.empty()) result.family = imported.fonts.front()->family;
    }
    // Still empty when no font was imported; the family then counts as usable only through the
    // faces that were there before.
    if (result.family.isEmpty()) {
        // Nothing came in and nothing was there: the family can't be used.
        if (!existing)
            throw InstalledFontsError(family.family + QStringLiteral(" couldn't be added: ") +
                                      skipped.join(QStringLiteral("; ")) + QLatin1Char('.'));
        result.family = existing->family;
    }
    result.skipped = skipped;
    return result;
}

}  // namespace tovasco::engine
