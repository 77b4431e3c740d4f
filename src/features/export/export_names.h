#pragma once
// The file names of every kind of export. Every name is a safe file name made
// from the project's name (or a resized copy's or a version's name).

#include <QSet>
#include <QString>

namespace tovasco::engine {

// "name (1080×1920)".
QString resizedCopyName(const QString& name, int width, int height);

// MP4 and WebM ("mp4", "webm"), GIF ("gif"), Lottie ("json").
QString exportFileName(const QString& projectName, const QString& extension);
// A still of one frame: "name – Frame 3.png".
QString frameStillFileName(const QString& projectName, int frameNumber, const QString& extension);
// The ZIP of all stills or of a PNG sequence: "name.zip".
QString framesArchiveFileName(const QString& projectName);
// An entry of a PNG sequence: "name_00012.png" (numbers from 1).
QString sequenceEntryName(const QString& archiveFileName, int frameNumber);
// The ZIP of several sizes: "name – all sizes.zip".
QString allSizesFileName(const QString& projectName);
// The ZIP of versions from a spreadsheet: "name – versions.zip".
QString versionsFileName(const QString& projectName);
// A resized copy as a project file: "name (1080×1920).tovmo".
QString resizedCopyFileName(const QString& projectName, int width, int height);

// A name not yet in `used` (" 2", " 3", … before the last extension); adds it.
QString uniqueEntryName(const QString& name, QSet<QString>& used);

}  // namespace tovasco::engine
