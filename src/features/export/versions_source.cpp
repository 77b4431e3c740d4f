/*
 * Loads a spreadsheet into a VersionsSource, collects the pictures that go with it and words the
 * panel's texts. Loading from disk checks the file and then hands its bytes to loadSpreadsheet,
 * which parses them and maps the columns. Files gathered by folderPictureFiles are meant for
 * addMergePictures, which imports them and keys each one by lower-case file name. Failures come
 * back as sentences ready for a toast.
 */
#include "features/export/versions_source.h"

#include "media/media_import.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace tovasco::engine {

namespace {

// The words bring their own leading space: 1 gives "1 version", 0 and 2 give "0 versions" and "2
// versions".
QString plural(int n, const char* one, const char* many) {
    return QString::number(n) + QLatin1String(n == 1 ? one : many);
}

// The size is written out here, so it has to change together with maxSpreadsheetBytes.
const QString tooLarge = QStringLiteral("That spreadsheet is too large. Use a CSV under 5 MB.");

}  // namespace

SpreadsheetLoad loadSpreadsheet(const QByteArray& bytes, const QString& fileName, const model::Project& project,
                                const MergePictures& pictures) {
    if (bytes.size() > maxSpreadsheetBytes) return {std::nullopt, tooLarge};
    MergeTable table = parseSpreadsheet(QString::fromUtf8(bytes));
    if (table.rows.empty()) return {std::nullopt, fileName + " has no rows under its header."};
    VersionsSource source;
    source.fileName = fileName;
    // The headers are read before the next line moves the table away; the two lines can't be
    // swapped.
    source.mapping = autoMapColumns(findMergeSlots(project), table.headers);
    source.table = std::move(table);
    source.images = pictures;
    return {std::move(source), QString()};
}

SpreadsheetLoad loadSpreadsheetFile(const QString& path, const model::Project& project,
                                    const MergePictures& pictures) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, "Couldn't read " + name + "."};
    if (file.size() > maxSpreadsheetBytes) return {std::nullopt, tooLarge};
    // Read one byte past the limit so a file that grew meanwhile is still refused.
    const QByteArray bytes = file.read(maxSpreadsheetBytes + 1);
    // A failed read returns short or empty data, which would otherwise be parsed as if it were the
    // whole sheet.
    if (file.error() != QFileDevice::NoError) return {std::nullopt, "Couldn't read " + name + "."};
    return loadSpreadsheet(bytes, name, project, pictures);
}

int usedVersionRows(const VersionsSource& source) {
    // With a limit of 100, 250 rows give 100 and 30 rows give 30.
    return static_cast<int>(std::min(source.table.rows.size(), static_cast<size_t>(maxVersionRows)));
}

QString spreadsheetNoSlotsHint() {
    return QStringLiteral("Name the layers to fill in with double braces, like {{title}} or {{photo}}, or type "
                          "{{name}} inside a text. Each becomes a column in your spreadsheet.");
}

QString spreadsheetChooseLabel(bool loaded) {
    return loaded ? QStringLiteral("Choose another CSV…") : QStringLiteral("Choose a CSV…");
}

QString spreadsheetSummary(const VersionsSource& source) {
    return source.fileName + " · " + plural(usedVersionRows(source), " version", " versions");
}

std::optional<QString> spreadsheetRowLimitNote(const VersionsSource& source) {
    // A sheet with exactly the limit's number of rows loses none, so it gets no note.
    if (source.table.rows.size() <= static_cast<size_t>(maxVersionRows)) return std::nullopt;
    return "Only the first " + QString::number(maxVersionRows) + " rows are used.";
}

QString pictureCountText(int count) { return plural(count, " picture", " pictures"); }

std::optional<QString> missingPicturesNote(const model::ProjectPtr& project, const VersionsSource& source) {
    const std::vector<QString> missing = missingPictures(project, source.mapping, source.table.rows, source.images);
    if (missing.empty()) return std::nullopt;
    const int n = static_cast<int>(missing.size());
    QString text = QString::number(n) + " " + (n == 1 ? "picture isn't" : "pictures aren't") +
                   " imported, so those versions keep the design's picture: ";
    QStringList shown;
    // Names at most four pictures: with six missing, four are listed, followed by ", and 2 more".
    for (int i = 0; i < std::min(n, 4); ++i) shown << missing[size_t(i)];
    text += shown.join(", ");
    if (n > 4) text += ", and " + QString::number(n - 4) + " more";
    return text + ".";
}

AddedPictures addMergePictures(const std::vector<MediaFile>& files, const MergePictures& images, AssetStore& store) {
    AddedPictures out;
    out.images = images;
    for (const MediaFile& file : files) {
        if (imageMimeOf(file).isEmpty()) continue;
        // Imported one at a time so that each result can be tied to its file's name, and one bad
        // file doesn't hold up the others.
        const MediaImportResult r = importFiles({file}, store);
        if (r.added.empty()) {
            ++out.failed;
            continue;
        }
        // Photo.PNG and photo.png share one key, and the later file replaces the earlier. A file
        // that fails leaves an existing entry as it was.
        out.images[file.name.toLower()] = r.added.front()->id;
    }
    if (out.failed > 0) out.error = pictureCountText(out.failed) + " couldn't be read.";
    return out;
}

std::vector<MediaFile> folderPictureFiles(const QString& folder) {
    std::vector<MediaFile> out;
    QDirIterator it(folder, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The probe has a name but no bytes yet, so files of other types are passed over without
        // being opened.
        MediaFile probe{it.fileName(), QString(), {}, std::nullopt};
        if (imageMimeOf(probe).isEmpty()) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out.push_back(probe);  // counted as unreadable by the import
            continue;
        }
        probe.bytes = f.readAll();
        out.push_back(std::move(probe));
    }
    return out;
}

}  // namespace tovasco::engine
