#pragma once

// Project files handed to the editor from the command line of the first launch
// and from later launches, waiting until the editor takes them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace tovasco::host {

// The existing project files named by a command line (program path first),
// relative paths taken against the working folder, in argument order and
// without repeats. Arguments and folder are the raw bytes the system gave.
QList<QByteArray> collect_project_paths(const QList<QByteArray>& arguments, const QByteArray& workingFolder);

class PendingFiles {
public:
    // Appends each path (read as UTF-8) whose text isn't already waiting.
    void add_paths(const QList<QByteArray>& paths);
    // Takes the whole list and leaves it empty.
    QStringList take();
    QStringList snapshot() const;

private:
    mutable std::mutex mutex_;
    QStringList paths_;
};

}  // namespace tovasco::host
