/*
 * Works out what a batch will contain and how large it may become, and fills a design with
 * spreadsheet data. For a merge, parseSpreadsheet makes a table, findMergeSlots collects the keys
 * in the design, and autoMapColumns pairs them with the headers. applyMergeRow then uses that
 * mapping to build one project per row, with versionName and findPicture resolving its name and
 * pictures. Slots and mapping meet through the id "kind:key", so both sides must build it alike.
 * The functions keep no state between calls, and the source project is left as it was.
 */
#include "features/export/batch_merge.h"

#include "base/numbers.h"
#include "document/edit.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "document/text_layout.h"
#include "features/export/gif_encoder.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace tovasco::engine {

using base::roundHalfUp;
using namespace model;

// ---------------------------------------------------------------- sizes and names

std::vector<BatchSize> batchSizes(const Canvas& canvas) {
    auto key = [](int w, int h) { return QString::number(w) + "x" + QString::number(h); };
    const int w = static_cast<int>(canvas.width), h = static_cast<int>(canvas.height);
    // The current size comes first, and presets with the same width and height are left out so
    // that it is not offered twice.
    std::vector<BatchSize> out = {{w, h, canvas.presetId, key(w, h), "Current size"}};
    for (const CanvasPreset& p : canvasPresets())
        if (p.width != w || p.height != h) out.push_back({p.width, p.height, p.id, key(p.width, p.height), p.label});
    return out;
}

// A rough forecast for batchGuard, not a measurement. Formats other than GIF grow with the square
// of the scale, because it applies to both sides.
double estimateBatchBytes(const std::vector<BatchSize>& sizes, const BatchEstimateOptions& o) {
    double total = 0;
    for (const BatchSize& s : sizes) {
        Canvas c;
        c.width = s.width;
        c.height = s.height;
        if (o.format == QLatin1String("gif")) {
            // GIF ignores the scale: its size follows from the edge limit, and its frame count
            // from the clamped duration and the frame rate.
            total += gifBytesEstimate(gifExportSize(c, o.gifEdge),
                                      exportFrameCount(clampGifDurationMs(o.durationMs), o.gifFps));
        } else if (o.format == QLatin1String("png") || o.format == QLatin1String("jpg")) {
            // Assumes 0.6 bytes per pixel: 1080 by 1080 at scale 1 gives 699840 bytes, multiplied
            // by the frame count when all frames are exported.
            total += s.width * s.height * o.scale * o.scale * 0.6 * (o.allFrames ? o.projectFrames : 1);
        } else {
            // Every other format is treated as video, at 1250000 bytes per second for 2073600
            // pixels. Ten seconds at 1920 by 1080 and scale 1 come to 12500000 bytes.
            total += s.width * s.height * o.scale * o.scale / 2073600.0 * 1250000.0 * o.durationMs / 1000.0;
        }
    }
    return total;
}

double estimateVersionsBytes(const Canvas& canvas, int rows, const BatchEstimateOptions& options) {
    // Matches the cap in exportVersions, so rows that will not be exported do not count; a
    // negative number counts as 0.
    const int used = std::clamp(rows, 0, maxVersionRows);
    return used * estimateBatchBytes({BatchSize{static_cast<int>(canvas.width), static_cast<int>(canvas.height),
                                                canvas.presetId, QString(), QString()}},
                                     options);
}

BatchGuard batchGuard(double bytes, int items) {
    if (items <= 0) return {false, false, QStringLiteral("Tick at least one size to export.")};
    const QString size = formatExportSize(bytes);
    // The higher limit must be tested first, or a batch to be refused would only get the warning.
    // Both comparisons are strict, so exactly 1 GiB still starts with a warning.
    if (bytes > batchRefuseBytes)
        return {false, false,
                "These sizes would make about " + size +
                    ", which is too much for one ZIP. Choose fewer sizes or a lighter format."};
    if (bytes > batchWarnBytes)
        return {true, true,
                "This is a large batch: about " + size +
                    ". Everything is kept in memory until the ZIP is ready, so fewer sizes is safer."};
    return {true, false,
            "Each size is made one after another and saved together as one ZIP. About " + size + " in total."};
}

QString formatExportSize(double bytes) {
    if (bytes >= 1048576) return QString::fromStdString(base::toFixed(bytes / 1048576, 1)) + " MB";
    // Never shows less than 1 KB, even for 0 bytes. 1536 bytes round half up to 2 KB.
    return QString::number(static_cast<qint64>(std::max(1.0, roundHalfUp(bytes / 1024)))) + " KB";
}

// ---------------------------------------------------------------- spreadsheets

QChar detectDelimiter(const QString& text) {
    // Only the first line is counted, and separators inside quotes are ignored. In "a,b";c;d the
    // comma is quoted, so the semicolon wins by 2 to 0.
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"') quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r')) break;
        else if (!quoted && c == u',') ++commas;
        else if (!quoted && c == u';') ++semicolons;
        else if (!quoted && c == u'\t') ++tabs;
    }
    // A later candidate needs strictly more hits, so ties go to the comma first and then to the
    // semicolon; a single column without separators gets the comma.
    QChar best = u',';
    int bestCount = commas;
    if (semicolons > bestCount) {
        best = u';';
        bestCount = semicolons;
    }
    if (tabs > bestCount) best = u'\t';
    return best;
}

MergeTable parseSpreadsheet(QString text) {
    // A leading byte order mark would otherwise become part of the first header and keep it from
    // matching a slot.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QChar delim = detectDelimiter(text);
    std::vector<std::vector<QString>> rows;
    std::vector<QString> row;
    QString field;
    // pending means that the current row has begun, even if its fields are still empty. It tells a
    // last row without a line break from the end of a file that closes with one.
    bool inQuotes = false, pending = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one quote character, and the second one
                // is skipped.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // Separators and line breaks inside quotes land here and stay part of the cell.
                field += c;
            }
            continue;
        }
        // A quote opens a quoted cell only at its start; in 5" pipe it is kept as an ordinary
        // character.
        if (c == u'"' && field.isEmpty()) {
            inQuotes = true;
            pending = true;
        } else if (c == delim) {
            row.push_back(field);
            field.clear();
            pending = true;
        } else if (c == u'\n' || c == u'\r') {
            // CR followed by LF is one line break, while either alone also ends the row.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            row.push_back(field);
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            pending = false;
        } else {
            field += c;
            pending = true;
        }
    }
    // Closes a last row without a line break. After "a," the pushed field is empty, giving the two
    // cells "a" and "".
    if (pending || !field.isEmpty() || !row.empty()) {
        row.push_back(field);
        rows.push_back(std::move(row));
    }
    // Blank rows go before the header is picked, so empty lines above it do no harm. Row numbers
    // in later messages therefore count only the rows that remain.
    std::erase_if(rows, [](const std::vector<QString>& r) {
        return std::all_of(r.begin(), r.end(), [](const QString& f) { return f.trimmed().isEmpty(); });
    });
    MergeTable table;
    if (rows.empty()) return table;
    size_t width = 0;
    // The longest row sets the width. Shorter rows are filled with empty cells and absent headers
    // become "Column 3" and so on, so every row has one cell per header.
    for (const auto& r : rows) width = std::max(width, r.size());
    for (size_t i = 0; i < width; ++i) {
        const QString h = i < rows[0].size() ? rows[0][i].trimmed() : QString();
        table.headers.push_back(h.isEmpty() ? "Column " + QString::number(i + 1) : h);
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        std::vector<QString> padded = rows[r];
        padded.resize(width);
        table.rows.push_back(std::move(padded));
    }
    return table;
}

// ---------------------------------------------------------------- slots

std::vector<QString> slotKeys(const QString& text) {
    // Spaces next to the braces are not part of the key, and a key cannot contain braces. "{{ City
    // }} {{Name}} {{City}}" gives City and Name, in order of first appearance.
    static const QRegularExpression pattern(R"(\{\{\s*([^{}]*?)\s*\}\})");
    std::vector<QString> keys;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QString key = it.next().captured(1);
        if (!key.isEmpty() && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

namespace {

// Covers image layers and other layers filled with an image, but not groups.
bool isPictureLayer(const Layer& l) {
    return l.type == LayerType::Image || (!l.isGroup() && l.fill.type == FillType::Image);
}

// Lets headers and keys match despite case and separators: "First_Name" and "first name" both
// become "firstname".
QString normalized(const QString& s) {
    QString out;
    for (QChar c : s.toLower())
        if (c != u' ' && c != u'_' && c != u'-' && !c.isSpace()) out += c;
    return out;
}

// No value means that the slot is left alone: it has no column, the column lies outside the row,
// or the cell is blank. A found cell is returned untrimmed.
std::optional<QString> slotValue(const MergeMapping& mapping, const QString& kind, const QString& key,
                                 const std::vector<QString>& row) {
    auto it = mapping.columns.find(kind + u':' + key);
    if (it == mapping.columns.end() || !it->second) return std::nullopt;
    const int col = *it->second;
    if (col < 0 || col >= static_cast<int>(row.size())) return std::nullopt;
    const QString& cell = row[size_t(col)];
    if (cell.trimmed().isEmpty()) return std::nullopt;
    return cell;
}

}  // namespace

std::vector<MergeSlot> findMergeSlots(const Project& project) {
    std::vector<MergeSlot> slots;
    auto add = [&](const QString& key, const QString& kind, std::set<QString>& seenForLayer) {
        const QString id = kind + u':' + key;
        // A key that appears in both the name and the text of a layer counts once, because
        // layerCount counts layers and not occurrences.
        if (!seenForLayer.insert(id).second) return;
        auto it = std::find_if(slots.begin(), slots.end(), [&](const MergeSlot& s) { return s.id() == id; });
        if (it == slots.end()) slots.push_back({key, kind, 1});
        else ++it->layerCount;
    };
    for (const FramePtr& f : project.frames)
        for (const LayerPtr& l : flattenLayers(f->layers)) {
            std::set<QString> seen;
            // Text is tested before pictures, as in applyMergeRow, so the slots offered are of the
            // kind that gets filled.
            if (l->type == LayerType::Text) {
                for (const QString& k : slotKeys(l->name)) add(k, "text", seen);
                for (const QString& k : slotKeys(l->text)) add(k, "text", seen);
            } else if (isPictureLayer(*l)) {
                for (const QString& k : slotKeys(l->name)) add(k, "image", seen);
            }
        }
    return slots;
}

MergeMapping autoMapColumns(const std::vector<MergeSlot>& slots, const std::vector<QString>& headers) {
    MergeMapping m;
    for (const MergeSlot& s : slots) {
        std::optional<int> col;
        for (size_t i = 0; i < headers.size(); ++i)
            if (normalized(headers[i]) == normalized(s.key)) {
                col = static_cast<int>(i);
                break;
            }
        // A slot without a matching header still gets an entry, holding no column. With equal
        // headers the first one wins.
        m.columns[s.id()] = col;
    }
    for (size_t i = 0; i < headers.size(); ++i) {
        const QString h = normalized(headers[i]);
        if (h == "name" || h == "filename" || h == "file") {
            m.nameColumn = static_cast<int>(i);
            break;
        }
    }
    return m;
}

QString versionName(const QString& projectName, const std::vector<QString>& row, int rowIndex,
                    std::optional<int> nameColumn) {
    QString cell = nameColumn && *nameColumn >= 0 && *nameColumn < static_cast<int>(row.size())
                       ? row[size_t(*nameColumn)]
                       : QString();
    // Characters that file names cannot hold on Windows become spaces and control characters
    // vanish. "Sale: 50%/off." ends up as "Sale 50% off" once spaces are collapsed and the outer
    // dots removed.
    QString cleaned;
    for (QChar c : cell) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c)) cleaned += u' ';
        else if (c.category() == QChar::Other_Control) continue;
        else cleaned += c;
    }
    cleaned = cleaned.simplified();
    while (!cleaned.isEmpty() && (cleaned.front() == u'.' || cleaned.front() == u' ')) cleaned.remove(0, 1);
    while (!cleaned.isEmpty() && (cleaned.back() == u'.' || cleaned.back() == u' ')) cleaned.chop(1);
    cleaned = cleaned.left(80).trimmed();
    // Nothing usable in the cell, or no name column: the row at index 2 of "Poster" is named
    // "Poster 3".
    if (cleaned.isEmpty()) return projectName + " " + QString::number(rowIndex + 1);
    return cleaned;
}

std::optional<QString> findPicture(const QString& cell, const MergePictures& pictures) {
    QString name = cell;
    // Only the part after the last slash of either kind counts, lower-cased like the keys of the
    // map.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0) name = name.mid(cut + 1);
    name = name.trimmed().toLower();
    if (auto it = pictures.find(name); it != pictures.end()) return it->second;
    auto stemOf = [](const QString& n) {
        const qsizetype dot = n.lastIndexOf(u'.');
        return dot > 0 ? n.left(dot) : n;
    };
    // Without an exact match the extension is ignored, so "Shoe.PNG" finds "shoe.jpg". If several
    // files share the stem, the first in map order is taken.
    const QString stem = stemOf(name);
    for (const auto& [file, asset] : pictures)
        if (stemOf(file) == stem) return asset;
    return std::nullopt;
}

MergedVersion applyMergeRow(const ProjectPtr& project, const MergeMapping& mapping, const std::vector<QString>& row,
                            int rowIndex, const MergePictures& pictures) {
    MergedVersion out;
    // The copy gets its own frame list, whose entries are replaced below, so the source project
    // does not change.
    Project copy = *project;
    copy.id = createId();
    copy.name = versionName(project->name, row, rowIndex, mapping.nameColumn);
    const auto recipe = [&](Layer& l) {
        if (l.type == LayerType::Text) {
            QString text = l.text;
            // A key in the layer's name replaces the whole text, and the first key with a value
            // wins.
            for (const QString& key : slotKeys(l.name))
                if (auto v = slotValue(mapping, "text", key, row)) {
                    text = *v;
                    break;
                }
            // Fills the slots inside the text, including any brought in by the cell above. Slots
            // without a value keep their braces.
            for (const QString& key : slotKeys(text)) {
                if (auto v = slotValue(mapping, "text", key, row)) {
                    static const QString open = QStringLiteral("\\{\\{\\s*"), close = QStringLiteral("\\s*\\}\\}");
                    // The key is escaped because it may hold characters with a meaning in
                    // patterns, as in "Price (net)".
                    text.replace(QRegularExpression(open + QRegularExpression::escape(key) + close), *v);
                }
            }
            // Only changed text loses its marks and has its box fitted again; a layer without
            // filled slots keeps both.
            if (text != l.text) {
                l.text = text;
                l.marks.reset();
                fitTextBox(l, l.width);
            }
        } else if (isPictureLayer(l)) {
            for (const QString& key : slotKeys(l.name)) {
                auto v = slotValue(mapping, "image", key, row);
                if (!v) continue;
                if (auto asset = findPicture(*v, pictures)) {
                    if (l.type == LayerType::Image) {
                        l.assetId = *asset;
                        // The placeholder and crop were set for the previous picture and must not
                        // carry over to the new one.
                        l.placeholder.reset();
                        l.crop.reset();
                    } else {
                        l.fill.assetId = *asset;
                    }
                } else {
                    out.missing.push_back("Row " + QString::number(rowIndex + 1) + ": " + v->trimmed());
                }
                // The first key with a value settles the layer, even if its picture was not found;
                // later keys are tried only after blank or unmapped ones.
                break;
            }
        }
    };
    for (FramePtr& f : copy.frames)
        f = update(f, [&](Frame& frame) {
            frame.layers = mapLayers(
                frame.layers, [](const Layer& l) { return !l.isGroup(); }, recipe);
        });
    out.project = std::make_shared<const Project>(std::move(copy));
    return out;
}

std::vector<QString> missingPictures(const ProjectPtr& project, const MergeMapping& mapping,
                                     const std::vector<std::vector<QString>>& rows, const MergePictures& pictures) {
    std::vector<QString> missing;
    const size_t n = std::min(rows.size(), static_cast<size_t>(maxVersionRows));
    for (size_t i = 0; i < n; ++i) {
        // Runs the real merge and discards the projects, so the report follows the same rules as
        // the export, including the row limit. A picture missing in several rows is listed for
        // each of them.
        auto v = applyMergeRow(project, mapping, rows[i], static_cast<int>(i), pictures);
        missing.insert(missing.end(), v.missing.begin(), v.missing.end());
    }
    return missing;
}

}  // namespace tovasco::engine
