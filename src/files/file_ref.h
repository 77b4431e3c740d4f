#pragma once
// Which file a project lives in. On the desktop the handle is the file's
// absolute path.

#include "base/signal.h"
#include "document/records.h"

#include <QString>
#include <optional>

namespace tovasco::engine {

struct FileRef {
    QString name;    // shown in lists and titles
    QString handle;  // absolute path; empty when there is none
    bool operator==(const FileRef&) const = default;
};

// The path in one canonical spelling ("/a/./x.tovmo" and "/a/b/../x.tovmo"
// are "/a/x.tovmo"); lexical only, the file need not exist.
QString normalizeFilePath(const QString& path);

// True when both refer to the same file: their paths are equal once
// normalised, whatever their names. Two refs without a path are the same only
// when their names are.
bool isSameFileRef(const FileRef& a, const FileRef& b);

// The name without a trailing ".tovmo" (any letter case), trimmed.
QString stripProjectExtension(const QString& fileName);

model::Json fileRefToJson(const FileRef& ref);
// A ref from stored JSON: an object with a text `name`; otherwise nothing.
std::optional<FileRef> fileRefFromJson(const model::Json& value);

// The open project's file: what Save writes to. Null means Save must ask.
class ProjectFileStore {
public:
    const std::optional<FileRef>& ref() const { return ref_; }
    void setRef(std::optional<FileRef> ref) {
        if (ref == ref_) return;
        ref_ = std::move(ref);
        changed.emit();
    }
    base::Signal<> changed;

private:
    std::optional<FileRef> ref_;
};

}  // namespace tovasco::engine
