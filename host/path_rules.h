#pragma once

// Text, header and path rules shared by the host's file commands and the
// command-line hand-over. Paths are Linux paths: absolute means beginning with
// "/", and "\" is an ordinary character.

#include "files/host_commands.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tovasco::host {

using engine::HostNull;
using engine::HostResult;

// Reads bytes as UTF-8; each invalid sequence (maximal subpart) becomes U+FFFD.
QString decodeUtf8Lossy(const QByteArray& bytes);

// "%" and two hex digits become that byte; everything else passes unchanged.
// The bytes are then read as UTF-8, lossily.
QString percent_decode_lossy(const QByteArray& text);
QByteArray percentDecodeBytes(const QByteArray& text);

// A required request header as text: missing, bad (a byte outside 0x20-0x7E,
// tab excepted), or its percent-decoded value.
HostResult<QString> read_text_header(const QMap<QByteArray, QByteArray>& headers, const QByteArray& name);

// The last name component of a path, without "." components; none for "/" or a
// path ending in "..".
std::optional<QString> fileNameOf(const QString& path);
// The part of the last name component after its last dot, ASCII-lower-cased;
// none without a dot or when the only dot is the first character.
std::optional<QString> lowercase_extension(const QString& path);

inline const QStringList& projectExtensions() {
    static const QStringList list{"tovmo"};
    return list;
}
inline const QStringList& writableExtensions() {
    static const QStringList list{"tovmo", "mp4", "webm", "gif", "png", "jpg", "jpeg", "zip", "json"};
    return list;
}
inline const QStringList& exportExtensions() { return writableExtensions(); }

HostResult<QString> validate_user_path(const QString& text, const QStringList& allowList);
HostResult<HostNull> validate_export_name(const QString& name);

// The first free name in folder: name itself, then "stem (2).ext" ... "stem (9999).ext".
// None when every candidate is taken.
std::optional<QString> unique_export_path(const QString& folder, const QString& name);

// Writes bytes to a fresh temporary file beside path (created exclusively,
// never through a symlink), flushes it to the device and moves it over path.
HostResult<HostNull> write_file_atomically(const QString& path, const QByteArray& bytes);

// Like write_file_atomically, but the move never replaces a file: when the
// chosen name is taken by the time of the move, the next free name in folder is
// taken instead. The value is the path written. beforeMove sees each name
// just before the move to it is tried.
HostResult<QString> write_export_file(const QString& folder, const QString& name, const QByteArray& bytes,
                                      const std::function<void(const QString&)>& beforeMove = {});

// A temporary file of a write that was killed stays beside its target. Once
// it is this old, no write can still be filling it.
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};

// Removes the leftovers of earlier writes to path: the regular files in its
// folder named "{its name}.tmp-{digits}" whose time in the name and whose last
// change both lie more than kStaleTemporaryAge before now. Symlinks, folders
// and every other name are left alone. Returns how many were removed.
int removeStaleTemporaryFiles(const QString& path, std::chrono::system_clock::time_point now);

// "{message} (os error {code})" for an errno value.
QString systemErrorText(int error);

inline const QString kNoFreeExportName = QStringLiteral("There is no free file name for this export in the export folder.");

}  // namespace tovasco::host
