#pragma once
// Several outputs from one design: the sizes offered for an all-sizes export,
// the size estimate that guards a batch, unique entry names, and the data
// merge that makes one version of the design per spreadsheet row.

#include "document/records.h"
#include "features/export/export_engine.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace tovasco::engine {

inline constexpr qint64 maxSpreadsheetBytes = 5242880;
inline constexpr int maxVersionRows = 100;
inline constexpr qint64 maxResizeCopyBytes = 524288000;
inline constexpr double batchRefuseBytes = 1073741824.0;
inline constexpr double batchWarnBytes = 419430400.0;

struct BatchSize {
    int width = 0;
    int height = 0;
    std::optional<QString> presetId;
    QString key;  // width "x" height
    QString label;
};
std::vector<BatchSize> batchSizes(const model::Canvas& canvas);

struct BatchEstimateOptions {
    QString format;  // "gif", "png", "jpg", "mp4", "webm", ...
    double durationMs = 0;
    int projectFrames = 1;
    bool allFrames = false;
    double scale = 1;
    int gifFps = 15;
    int gifEdge = 720;
};
double estimateBatchBytes(const std::vector<BatchSize>& sizes, const BatchEstimateOptions& options);
// A versions export makes one file of the current size per used row.
double estimateVersionsBytes(const model::Canvas& canvas, int rows, const BatchEstimateOptions& options);
QString formatExportSize(double bytes);

// What the estimate allows: a batch above 1 GiB cannot start; above 400 MiB
// it starts with a warning.
struct BatchGuard {
    bool allowed = true;
    bool warning = false;
    QString text;
};
BatchGuard batchGuard(double bytes, int items);

struct MergeTable {
    std::vector<QString> headers;
    std::vector<std::vector<QString>> rows;
};
QChar detectDelimiter(const QString& text);
MergeTable parseSpreadsheet(QString text);

struct MergeSlot {
    QString key;
    QString kind;  // "text" or "image"
    int layerCount = 0;
    QString id() const { return kind + u':' + key; }
};
// The keys written between double braces in a text.
std::vector<QString> slotKeys(const QString& text);
std::vector<MergeSlot> findMergeSlots(const model::Project& project);

struct MergeMapping {
    std::map<QString, std::optional<int>> columns;  // slot id -> column
    std::optional<int> nameColumn;
};
MergeMapping autoMapColumns(const std::vector<MergeSlot>& slots, const std::vector<QString>& headers);

QString versionName(const QString& projectName, const std::vector<QString>& row, int rowIndex,
                    std::optional<int> nameColumn);

// Pictures added for the merge: lower-case file name -> image asset id.
using MergePictures = std::map<QString, QString>;
std::optional<QString> findPicture(const QString& cell, const MergePictures& pictures);

struct MergedVersion {
    model::ProjectPtr project;
    std::vector<QString> missing;
};
MergedVersion applyMergeRow(const model::ProjectPtr& project, const MergeMapping& mapping,
                            const std::vector<QString>& row, int rowIndex, const MergePictures& pictures);
std::vector<QString> missingPictures(const model::ProjectPtr& project, const MergeMapping& mapping,
                                     const std::vector<std::vector<QString>>& rows, const MergePictures& pictures);

}  // namespace tovasco::engine
