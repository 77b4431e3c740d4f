#pragma once
// Writes ZIP archives (export archives: stills, PNG sequences, batches) with
// libzip, in memory or through a temporary file for large archives.

#include <QByteArray>
#include <QString>
#include <memory>

namespace tovasco::engine {

class ZipWriter {
public:
    enum class Compression { Store, Deflate };

    // In memory when `path` is empty, else into that file (written to a
    // temporary name next to it and renamed on finish()).
    explicit ZipWriter(const QString& path = {});
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds an entry; throws std::runtime_error when libzip refuses.
    void add(const QString& name, QByteArray bytes, Compression compression);
    // Closes the archive: the bytes when in memory (empty for a file).
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovasco::engine
