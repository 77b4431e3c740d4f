#pragma once

#include "files/file_ref.h"
// The project file: one ZIP archive holding the document, a manifest and every
// imported file byte for byte.

#include "document/records.h"
#include "files/project_schema.h"
#include "media/asset_store.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace tovasco::engine {

constexpr int projectFormatVersion = 3;
constexpr qint64 maxProjectBytes = 524288000;  // 500 MB
constexpr int maxProjectEntries = 2000;
extern const char* const appVersion;  // written into the manifest

struct ZipDirectoryScan {
    int count = 0;
    qint64 total = 0;  // declared uncompressed bytes
};

// Pre-scan of the archive's central directory on the raw bytes, before
// anything is unpacked. Throws ProjectFileError.
ZipDirectoryScan scanZipDirectory(const QByteArray& bytes);

struct WriteOptions {
    bool externalVideos = false;  // videos get an entry marked external, no file
};

// The archive's bytes. Every asset of the store is written, used or not.
// Throws ProjectFileError (an asset without its original bytes, or a project
// that would be too large or hold too many files to be opened again).
QByteArray writeProjectArchive(const model::Project& project, const WriteOptions& options, const AssetStore& store);
QByteArray writeProjectArchiveJson(const Json& projectJson, const WriteOptions& options, const AssetStore& store);

struct ReadOptions {
    // Bytes of a video kept outside the archive, by asset id.
    std::function<std::optional<QByteArray>(const QString& id)> getExternalVideo;
    // Called once everything has been read and restored, just before the
    // restored assets are handed to the store.
    std::function<void()> beforeRestore;
    // The store that receives the assets; required.
    AssetStore* store = nullptr;
    // Replace the store's content instead of adding to it.
    bool replaceStore = false;
    // Called after each restored file with (files done, files in all).
    std::function<void(int, int)> progress;
};

// Checks and unpacks the archive, validates and migrates the document,
// restores the assets and points the document at them. The assets are
// restored aside and reach the store only when the whole read succeeded: a
// failed read leaves the store as it was. Throws ProjectFileError.
model::ProjectPtr readProjectArchive(const QByteArray& bytes, const ReadOptions& options = {});
Json readProjectArchiveJson(const QByteArray& bytes, const ReadOptions& options = {});

struct LoadOptions {
    QString ref;       // the open file reference to set, may be empty
    QString fileName;  // names the project when given
    // Clears the open file reference; called once the read has succeeded.
    std::function<void()> clearFileRef;
    // Makes the project the open one: resets the document store and the
    // editor's state, marks it saved, sets the file reference and recent files.
    std::function<void(const model::ProjectPtr& project, const QString& ref)> install;
    // The store that receives the assets; required.
    AssetStore* store = nullptr;
};


// Reads the archive and makes it the open project; the asset store then holds
// exactly its assets. Throws ProjectFileError; a failure changes nothing.
model::ProjectPtr loadProjectBytes(const QByteArray& bytes,
                                   std::function<std::optional<QByteArray>(const QString&)> getExternalVideo = {},
                                   const LoadOptions& options = {});

struct ProjectFile {
    QString name;
    QByteArray bytes;
};
model::ProjectPtr openProjectFile(const ProjectFile& file, const QString& ref, LoadOptions options = {});

}  // namespace tovasco::engine
