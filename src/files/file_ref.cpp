/*
 * Compares file refs, takes the project extension off names and converts refs to and from JSON,
 * treating paths purely as text.
 */
#include "files/file_ref.h"

#include <QDir>
#include <QRegularExpression>

namespace tovasco::engine {

QString normalizeFilePath(const QString& path) {
    if (path.isEmpty()) return path;
    return QDir::cleanPath(path);
}

bool isSameFileRef(const FileRef& a, const FileRef& b) {
    // A ref with a path never equals one without, even under the same name; names decide only when
    // both paths are empty.
    if (a.handle.isEmpty() || b.handle.isEmpty()) {
        return a.handle.isEmpty() && b.handle.isEmpty() && a.name == b.name;
    }
    return normalizeFilePath(a.handle) == normalizeFilePath(b.handle);
}

QString stripProjectExtension(const QString& fileName) {
    static const QRegularExpression suffix(QStringLiteral("\\.tovmo$"), QRegularExpression::CaseInsensitiveOption);
    QString name = fileName;
    name.remove(suffix);
    return name.trimmed();
}

model::Json fileRefToJson(const FileRef& ref) {
    return model::Json{{"name", ref.name.toStdString()}, {"handle", ref.handle.toStdString()}};
}

std::optional<FileRef> fileRefFromJson(const model::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto name = value.find("name");
    if (name == value.end() || !name->is_string()) return std::nullopt;
    FileRef ref;
    ref.name = QString::fromStdString(name->get<std::string>());
    // A missing or non-text handle doesn't reject the ref: it keeps its name and has an empty
    // path, like a ref that was never tied to a file.
    if (const auto handle = value.find("handle"); handle != value.end() && handle->is_string()) {
        ref.handle = QString::fromStdString(handle->get<std::string>());
    }
    return ref;
}

}  // namespace tovasco::engine
