/*
 * Builds export file names from a project name. Suffixes such as the frame number are added before
 * the platform's safe-name rule runs, so the rule sees the complete text. Archive entries build on
 * names that have already been through it: sequenceEntryName takes the archive's name, and
 * uniqueEntryName only adds a number.
 */
#include "features/export/export_names.h"

#include "files/file_platform.h"

#include <QRegularExpression>

namespace tovasco::engine {

namespace {

// Export names follow the platform's safe file name rule.
QString exportSafeName(const QString& text, const QString& extension) { return safeFileName(text, extension); }

}  // namespace

QString resizedCopyName(const QString& name, int width, int height) {
    return QStringLiteral("%1 (%2×%3)").arg(name).arg(width).arg(height);
}

QString exportFileName(const QString& projectName, const QString& extension) {
    return exportSafeName(projectName, extension);
}

QString frameStillFileName(const QString& projectName, int frameNumber, const QString& extension) {
    return exportSafeName(QStringLiteral("%1 – Frame %2").arg(projectName).arg(frameNumber), extension);
}

QString framesArchiveFileName(const QString& projectName) { return exportSafeName(projectName, "zip"); }

QString sequenceEntryName(const QString& archiveFileName, int frameNumber) {
    QString stem = archiveFileName;
    if (stem.endsWith(QStringLiteral(".zip"))) stem.chop(4);
    // Five digits are a minimum: the padding keeps alphabetical order equal to frame order up to
    // 99999, and frame 100000 simply gets six.
    return QStringLiteral("%1_%2.png").arg(stem).arg(frameNumber, 5, 10, QChar('0'));
}

QString allSizesFileName(const QString& projectName) {
    return exportSafeName(projectName + QStringLiteral(" – all sizes"), "zip");
}

QString versionsFileName(const QString& projectName) {
    return exportSafeName(projectName + QStringLiteral(" – versions"), "zip");
}

QString resizedCopyFileName(const QString& projectName, int width, int height) {
    return exportSafeName(resizedCopyName(projectName, width, height), "tovmo");
}

// All entries of one archive must share the same set. With "a.png" and "a 2.png" taken, another
// "a.png" becomes "a 3.png".
QString uniqueEntryName(const QString& name, QSet<QString>& used) {
    if (!used.contains(name)) {
        used.insert(name);
        return name;
    }
    const int dot = name.lastIndexOf('.');
    // A dot in first place doesn't start an extension, so ".png" is all stem and its duplicate
    // becomes ".png 2".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(ext);
        if (!used.contains(candidate)) {
            used.insert(candidate);
            return candidate;
        }
    }
}

}  // namespace tovasco::engine
