#pragma once

// The host's six commands, as the editor reaches them.
//
// The desktop host (host/) implements this interface; the editor's file
// platform and start-up sequence call it. Every failure is one sentence written
// for the person using the editor, carried by HostResult; callers show that
// sentence as it stands.
//
// Threads: take_pending_files and splash_shown are synchronous and are called
// on the GUI thread. The other four start their work and return at once; the
// future finishes when the command has ended. Futures may be waited on from any
// thread except the GUI thread (show_main finishes on the GUI thread), or
// followed with QFuture::then. A future that ends cancelled (the host went
// away while the command waited) has no result and counts as a failure.

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

namespace tovasco::engine {

// A reply with no value (the command's "null").
using HostNull = std::monostate;

// Either the command's value or its failure sentence.
template <typename T>
class HostResult {
public:
    HostResult() = default;
    static HostResult success(T value = T{}) {
        HostResult r;
        r.value_ = std::move(value);
        return r;
    }
    static HostResult failure(QString sentence) {
        HostResult r;
        r.error_ = std::move(sentence);
        return r;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only meaningful when ok().
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    // The failure sentence; empty when ok().
    const QString& error() const { return error_; }

private:
    std::optional<T> value_;
    QString error_;
};

// A request with a raw body and its arguments in headers ("x-path", "x-folder",
// "x-name"). Header names are lower case; values are the argument text in the
// URI component encoding (encodeHeaderValue). A request whose body is absent
// stands for one that carried named arguments instead of the file's bytes.
struct HostRequest {
    QMap<QByteArray, QByteArray> headers;
    std::optional<QByteArray> body;

    HostRequest& header(const QByteArray& name, const QString& text) {
        headers.insert(name.toLower(), encodeHeaderValue(text));
        return *this;
    }

    // UTF-8, percent-encoded except ASCII letters, digits and - _ . ! ~ * ' ( ).
    static QByteArray encodeHeaderValue(const QString& text) {
        return QUrl::toPercentEncoding(text, "!~*'()");
    }
};

using WriteFileRequest = HostRequest;    // header "x-path"
using WriteExportRequest = HostRequest;  // headers "x-folder", "x-name"

inline WriteFileRequest makeWriteFileRequest(const QString& path, QByteArray bytes) {
    WriteFileRequest r;
    r.header("x-path", path);
    r.body = std::move(bytes);
    return r;
}

inline WriteExportRequest makeWriteExportRequest(const QString& folder, const QString& name, QByteArray bytes) {
    WriteExportRequest r;
    r.header("x-folder", folder).header("x-name", name);
    r.body = std::move(bytes);
    return r;
}

class HostCommands {
public:
    virtual ~HostCommands() = default;

    // The project files handed over since the last call, oldest first; the
    // list is left empty.
    virtual QStringList take_pending_files() = 0;

    // Records the first moment the splash window was seen; later calls change
    // nothing.
    virtual void splash_shown() = 0;

    // Shows and focuses the editor window and closes the splash, no earlier
    // than the splash's minimum time after it was first seen.
    virtual QFuture<HostResult<HostNull>> show_main() = 0;

    // The bytes of the project file at an absolute path.
    virtual QFuture<HostResult<QByteArray>> read_project(const QString& path) = 0;

    // Writes the body at the path in "x-path", replacing the file there.
    virtual QFuture<HostResult<HostNull>> write_file(const WriteFileRequest& request) = 0;

    // Writes the body under a free name in the folder "x-folder", starting from
    // "x-name"; the value is the absolute path written.
    virtual QFuture<HostResult<QString>> write_export(const WriteExportRequest& request) = 0;
};

// The opener service of the desktop shell, for "Show in folder".
class HostOpener {
public:
    virtual ~HostOpener() = default;
    // Shows the file selected in the system's file manager, or opens its folder.
    virtual void revealItemInFolder(const QString& path) = 0;
};

}  // namespace tovasco::engine
