/*
 * Builds a ZIP archive with libzip, either in memory or in a temporary file beside the target.
 * add() only registers entries and keeps their bytes; libzip reads and compresses them when
 * finish() closes the archive, so the add() calls come first and finish() once, last. A writer
 * destroyed before its archive was closed discards it and removes the temporary file.
 */
#include "files/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <list>
#include <stdexcept>
#include <zip.h>

namespace tovasco::engine {

struct ZipWriter::Impl {
    zip_source_t* memory = nullptr;  // in-memory archive
    zip_t* archive = nullptr;
    QString path;
    QString tempPath;
    std::list<QByteArray> held;  // entry bytes live until the archive is closed
    bool finished = false;
};

namespace {

[[noreturn]] void fail(const char* what, zip_error_t* error) {
    std::string message = std::string(what) + ": " + zip_error_strerror(error);
    throw std::runtime_error(message);
}

}  // namespace

ZipWriter::ZipWriter(const QString& path) : impl_(std::make_unique<Impl>()) {
    zip_error_t error;
    zip_error_init(&error);
    if (path.isEmpty()) {
        impl_->memory = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!impl_->memory) fail("Couldn't start the archive", &error);
        // zip_open_from_source takes over one reference and closing the archive releases it; this
        // second one lets finish() still read the bytes.
        zip_source_keep(impl_->memory);
        impl_->archive = zip_open_from_source(impl_->memory, ZIP_TRUNCATE, &error);
        if (!impl_->archive) {
            zip_source_free(impl_->memory);
            fail("Couldn't start the archive", &error);
        }
    } else {
        impl_->path = path;
        // The same folder as the target keeps the final rename within one file system. The probe
        // only reserves a name, so its file has to outlive it.
        QTemporaryFile probe(QFileInfo(path).absolutePath() + "/.zip-XXXXXX");
        probe.setAutoRemove(false);
        if (!probe.open()) throw std::runtime_error("Couldn't create a temporary file for the archive.");
        impl_->tempPath = probe.fileName();
        probe.close();
        int code = 0;
        impl_->archive = zip_open(QFile::encodeName(impl_->tempPath).constData(), ZIP_TRUNCATE | ZIP_CREATE, &code);
        if (!impl_->archive) {
            // A constructor that throws gets no destructor call, so the file is removed here.
            QFile::remove(impl_->tempPath);
            zip_error_init_with_code(&error, code);
            fail("Couldn't start the archive", &error);
        }
    }
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter() {
    // After a failed zip_close the archive is still open and finished is false, so it is discarded
    // here.
    if (!impl_->finished && impl_->archive) zip_discard(impl_->archive);
    if (impl_->memory) zip_source_free(impl_->memory);
    if (!impl_->finished && !impl_->tempPath.isEmpty()) QFile::remove(impl_->tempPath);
}

void ZipWriter::add(const QString& name, QByteArray bytes, Compression compression) {
    impl_->held.push_back(std::move(bytes));
    const QByteArray& data = impl_->held.back();
    // The final 0 leaves ownership with us: libzip gets a pointer into held and won't free it.
    zip_source_t* src = zip_source_buffer(impl_->archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    if (!src) fail("Couldn't add to the archive", zip_get_error(impl_->archive));
    const QByteArray utf8 = name.toUtf8();
    // A name added twice replaces the earlier entry. On success libzip owns src; on failure it is
    // still ours to free.
    const zip_int64_t index = zip_file_add(impl_->archive, utf8.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        fail("Couldn't add to the archive", zip_get_error(impl_->archive));
    }
    zip_set_file_compression(impl_->archive, static_cast<zip_uint64_t>(index),
                             compression == Compression::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
}

QByteArray ZipWriter::finish() {
    if (zip_close(impl_->archive) != 0) fail("Couldn't write the archive", zip_get_error(impl_->archive));
    impl_->finished = true;
    impl_->held.clear();
    if (!impl_->memory) {
        // QFile::rename refuses to replace an existing file, so the old one goes first.
        QFile::remove(impl_->path);
        if (!QFile::rename(impl_->tempPath, impl_->path)) {
            // finished is already set, so the destructor would leave this file behind.
            QFile::remove(impl_->tempPath);
            throw std::runtime_error("Couldn't move the archive into place.");
        }
        return {};
    }
    QByteArray out;
    if (zip_source_open(impl_->memory) == 0) {
        zip_source_seek(impl_->memory, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(impl_->memory);
        zip_source_seek(impl_->memory, 0, SEEK_SET);
        if (size > 0) {
            out.resize(static_cast<qsizetype>(size));
            zip_source_read(impl_->memory, out.data(), static_cast<zip_uint64_t>(size));
        }
        zip_source_close(impl_->memory);
    }
    return out;
}

}  // namespace tovasco::engine
