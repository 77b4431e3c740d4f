/*
 * Runs ProjectFlows and the autosave queue against real stores, with the outside world replaced by
 * plain objects that a test can fill and inspect. FilesHarness ties it together: its hooks let the
 * flows read and change FakeDocument, dialogs are answered from queues, and files end up in the
 * map of FakeDisk. Saving goes through projectArchive and opening through loadTestArchive, so what
 * one writes the other must understand. Time comes from nowMs in the harness or from ManualClock,
 * so it moves when a test moves it. The file platform is set globally, which means one harness at
 * a time.
 */
#pragma once
// A small editor around the file flows: real storage in a temporary folder,
// the desktop platform with scripted dialogs and host commands, a stand-in
// document store and a stand-in archive format (a real ZIP with the manifest,
// the project and the asset list).

#include "document/edit.h"
#include "files/autosave.h"
#include "files/autosave_watcher.h"
#include "files/file_platform.h"
#include "files/preferences.h"
#include "files/project_flows.h"
#include "files/prompts.h"
#include "files/recent_files.h"
#include "files/storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <zip.h>

namespace tovasco::engine::testing {

using model::Json;

// ---------------------------------------------------------------- archives

struct ArchiveEntry {
    std::string name;
    QByteArray bytes;
};

// Builds the archive in memory. The entry sources borrow their bytes without copying, and libzip
// reads them in zip_close, so the entries must stay unchanged until then.
inline QByteArray makeZip(const std::vector<ArchiveEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive releases the source when it closes. The extra reference keeps the buffer so that
    // the result can be read back below.
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    for (const auto& e : entries) {
        zip_source_t* data = zip_source_buffer(archive, e.bytes.constData(), e.bytes.size(), 0);
        zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    QByteArray bytes(size, Qt::Uninitialized);
    zip_source_read(out, bytes.data(), size);
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

// Gives nothing when the bytes aren't a ZIP, when the entry is absent or when it can't be read in
// full, so callers can't tell these cases apart.
inline std::optional<QByteArray> readZipEntry(const QByteArray& zipBytes, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(zipBytes.constData(), zipBytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!archive) {
        // After a failed open the source still belongs to the caller. After a successful one
        // zip_discard releases it.
        zip_source_free(src);
        return std::nullopt;
    }
    std::optional<QByteArray> result;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        QByteArray data(stat.size, Qt::Uninitialized);
        zip_file_t* f = zip_fopen(archive, name, 0);
        // A short read counts as a failure, since the rest of the buffer would be uninitialized.
        if (f && zip_fread(f, data.data(), stat.size) == zip_int64_t(stat.size)) result = data;
        if (f) zip_fclose(f);
    }
    zip_discard(archive);
    return result;
}

struct TestVideo {
    QString id;
    QString name;
    QByteArray bytes;
};

inline QString isoNow(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Writes the parts of the project that loadTestArchive reads back: id, name and extra. With
// externalVideos the list marks the videos and their bytes are never looked at, so callers may
// pass them empty. Without savedAt the stamp comes from the real clock, not from the harness.
inline QByteArray projectArchive(const model::Project& project, const std::vector<TestVideo>& videos,
                                 bool externalVideos, std::optional<QString> savedAt = std::nullopt) {
    Json manifest = {{"format", "tovasco-motion"}, {"formatVersion", 3}, {"appVersion", "1.0.2"}};
    manifest["savedAt"] = (savedAt ? *savedAt : isoNow(QDateTime::currentMSecsSinceEpoch())).toStdString();
    Json doc = {{"version", 3}, {"id", project.id.toStdString()}, {"name", project.name.toStdString()},
                {"extra", project.extra}};
    Json assets = Json::array();
    std::vector<ArchiveEntry> entries{{"manifest.json", QByteArray::fromStdString(manifest.dump())},
                                      {"project.json", QByteArray::fromStdString(doc.dump())}};
    for (const TestVideo& v : videos) {
        Json entry = {{"id", v.id.toStdString()}, {"kind", "video"}, {"name", v.name.toStdString()},
                      {"mime", "video/mp4"}, {"extension", "mp4"}};
        if (externalVideos) {
            entry["external"] = true;
        } else {
            entries.push_back({"assets/" + v.id.toStdString() + ".mp4", v.bytes});
        }
        assets.push_back(entry);
    }
    entries.push_back({"assets.json", QByteArray::fromStdString(assets.dump())});
    return makeZip(entries);
}

// ---------------------------------------------------------------- document

struct FakeDocument {
    // Frozen and never changed in place. An edit puts a new project here, so a pointer taken
    // earlier by a save keeps its content.
    model::ProjectPtr present = model::freeze(model::Project{});
    // Empty until it is first needed; dirty() then takes the present state as the saved one.
    std::optional<std::string> baseline;
    std::vector<TestVideo> videos;  // the asset store's videos
    int renames = 0;
    int remounts = 0;

    // Stands for the content when looking for changes. It covers the name and extra, so changes to
    // other fields don't make the document dirty.
    static std::string signature(const model::ProjectPtr& p) { return p->name.toStdString() + "|" + p->extra.dump(); }
    bool dirty() {
        if (!baseline) baseline = signature(present);
        return *baseline != signature(present);
    }
    void edit(const std::string& text) {
        present = model::update(present, [&](model::Project& p) { p.extra["edit"] = text; });
    }
    // Takes the project that was saved, not the present one. If "a" is being saved while the user
    // edits on to "b", the baseline becomes "a" and the document stays dirty.
    void markSaved(const model::ProjectPtr& p) { baseline = signature(p); }
};

// The stand-in reader: checks the manifest, takes the name from the document
// (or the file name), restores external videos through the callback.
inline model::ProjectPtr loadTestArchive(FakeDocument& doc, const QByteArray& bytes, const GetExternalVideo& get,
                                         const std::optional<QString>& fileName,
                                         const std::function<void()>& beforeRestore) {
    const auto manifest = readZipEntry(bytes, "manifest.json");
    const auto project = readZipEntry(bytes, "project.json");
    if (!manifest || !project) throw FileError("This file is damaged or isn't a Tovasco Motion project.");
    const Json parsed = Json::parse(project->toStdString());
    const Json assets = Json::parse(readZipEntry(bytes, "assets.json").value_or("[]").toStdString());
    // Runs once the entries have been found and parsed, but before videos are fetched and before
    // the document changes.
    beforeRestore();
    std::vector<TestVideo> restored;
    for (const Json& a : assets) {
        const QString id = QString::fromStdString(a["id"].get<std::string>());
        const QString name = QString::fromStdString(a["name"].get<std::string>());
        std::optional<QByteArray> data;
        if (a.value("external", false)) {
            // Without a callback the data stays empty, and the video is reported missing just as
            // when the callback finds nothing.
            if (get) data = get(id);
            if (!data) throw FileError(QString("A video in this project (%1) is missing from this computer.").arg(name));
        } else {
            data = readZipEntry(bytes, ("assets/" + id.toStdString() + ".mp4").c_str());
        }
        restored.push_back({id, name, *data});
    }
    model::Project p;
    p.id = QString::fromStdString(parsed.value("id", ""));
    p.name = QString::fromStdString(parsed.value("name", ""));
    p.extra = parsed.value("extra", Json::object());
    if (fileName) {
        // A file called only ".tovmo" leaves an empty name here, and the name from the document is
        // kept.
        const QString stripped = stripProjectExtension(*fileName).left(100);
        if (!stripped.isEmpty()) p.name = stripped;
    }
    // The document is replaced only after every video has been collected, so a missing external
    // video leaves it as it was.
    doc.present = model::freeze(p);
    doc.videos = restored;
    doc.markSaved(doc.present);
    return doc.present;
}

// ---------------------------------------------------------------- desktop shell

struct ScriptedDialogs : ShellDialogs {
    // Answers are used from the front. An entry without a value stands for a cancelled dialog, and
    // so does an empty queue.
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<QString> saveDefaults;
    std::vector<std::optional<Filter>> saveFilters;
    std::vector<QString> revealed;
    int opened = 0;

    std::optional<QString> openFile(const Filter&) override {
        // Counted before the answer is looked up, so cancelled dialogs count too.
        ++opened;
        if (openAnswers.empty()) return std::nullopt;
        auto a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    std::optional<QString> saveFile(const QString& defaultPath, const std::optional<Filter>& filter) override {
        saveDefaults.push_back(defaultPath);
        saveFilters.push_back(filter);
        if (saveAnswers.empty()) return std::nullopt;
        auto a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    std::optional<QString> openFolder() override { return QStringLiteral("/exports"); }
    void revealInFolder(const QString& path) override { revealed.push_back(path); }
};

// Files on a pretend disk, with the host's refusals.
struct FakeDisk {
    std::map<QString, QByteArray> files;
    // The folders that writeFile accepts. Remove one to play a folder that has been deleted;
    // writeExport doesn't look at this list.
    std::vector<QString> folders{"/projects", "/exports"};
    // Counts successful calls of writeFile. Exports and files put straight into the map are not
    // included.
    int writes = 0;

    static QString folderOf(const QString& path) { return path.left(path.lastIndexOf('/')); }
    // The calls hold a pointer to this disk, so it must outlive the platform that receives them.
    HostFileCalls calls() {
        HostFileCalls c;
        c.readProject = [this](const QString& path) {
            auto it = files.find(path);
            if (it == files.end()) throw FileError("That file no longer exists.");
            return it->second;
        };
        c.writeFile = [this](const QString& path, const QByteArray& bytes) {
            if (std::find(folders.begin(), folders.end(), folderOf(path)) == folders.end()) {
                throw FileError("The folder doesn't exist any more.");
            }
            ++writes;
            files[path] = bytes;
        };
        c.writeExport = [this](const QString& folder, const QString& name, const QByteArray& bytes) {
            QString path = folder + "/" + name;
            // Looks for a free name, starting at 2. If /exports holds clip.mp4, the next export
            // becomes "clip (2).mp4" and the one after it "clip (3).mp4".
            for (int n = 2; files.count(path); ++n) {
                const QString ext = fileExtensionOf(name);
                path = QString("%1/%2 (%3).%4").arg(folder, name.left(name.size() - ext.size() - 1)).arg(n).arg(ext);
            }
            files[path] = bytes;
            return path;
        };
        return c;
    }
};

// ---------------------------------------------------------------- the whole thing

// Counts the videos written, around the real stored videos.
struct CountingVideos final : VideoStore {
    explicit CountingVideos(VideoStore& inner) : inner(inner) {}
    std::optional<QByteArray> get(const QString& id) override { return inner.get(id); }
    void set(const QString& id, const QByteArray& bytes) override {
        ++writes;
        inner.set(id, bytes);
    }
    QStringList ids() override { return inner.ids(); }
    void deleteMany(const QStringList& ids) override { inner.deleteMany(ids); }
    VideoStore& inner;
    // Atomic, so a test may read the count while set runs on another thread.
    std::atomic<int> writes{0};
};

class FilesHarness {
public:
    // Members are built in the order they are declared, not in the order of this list. The stores
    // therefore come before the queue and flows that refer to them. hooks() is called before the
    // last members exist, which works because its functions capture this and are run later.
    explicit FilesHarness(const QString& folder)
        : keyval(folder + "/keyval-store.sqlite"),
          local(folder + "/local-storage.sqlite"),
          storedVideos(keyval),
          videos(storedVideos),
          queue(keyval, videos),
          preferences(&local),
          recent(&keyval, [this] { return nowMs; }),
          dialogs(std::make_shared<ScriptedDialogs>()),
          flows(FilesContext{keyval, videos, queue, preferences, recent, projectFile, prompts, toasts}, hooks(),
                [this] { return nowMs; }) {
        setFilePlatform(std::make_shared<DesktopFilePlatform>(dialogs, disk.calls()));
        doc.markSaved(doc.present);  // the editor starts with a clean document
        toastConnection = toasts.shown.connect([this](const Toast& t) { shown.push_back(t); });
        // The signal can also come when no prompt is open, hence the first check. The answer is
        // taken off the queue before it is given, so a prompt that follows directly from it gets
        // the next one.
        promptConnection = prompts.changed.connect([this] {
            if (!prompts.pending()) return;
            askedPrompts.push_back(*prompts.pending());
            if (answers.empty()) return;  // left pending: the test answers later
            auto answer = answers.front();
            answers.pop_front();
            prompts.answerPrompt(answer);
        });
    }
    // Waits for the queue first, because a run still in progress uses the stores. The global
    // platform is then removed, since its calls point into disk.
    ~FilesHarness() {
        queue.waitForIdle();
        setFilePlatform(nullptr);
    }

    ProjectHooks hooks() {
        ProjectHooks h;
        h.currentProject = [this] { return doc.present; };
        h.isDirty = [this] { return doc.dirty(); };
        h.markSaved = [this](const model::ProjectPtr& p) { doc.markSaved(p); };
        // A signature contains a "|", so it never equals the empty text and the document counts as
        // dirty whatever it holds.
        h.markUnsaved = [this] { doc.baseline = ""; };
        h.renameProject = [this](const QString& name) {
            ++doc.renames;
            doc.present = model::update(doc.present, [&](model::Project& p) { p.name = name; });
        };
        // Puts in a fresh project without touching the baseline. Whether it counts as saved is
        // decided by a later markSaved.
        h.remountEditor = [this] {
            ++doc.remounts;
            model::Project p;
            p.name = "Untitled project";
            doc.present = model::freeze(p);
            doc.videos.clear();
        };
        h.writeProjectArchive = [this](const model::ProjectPtr& p) {
            // Set archiveFailure to make saving fail with that sentence.
            if (archiveFailure) throw FileError(*archiveFailure);
            return projectArchive(*p, doc.videos, false);
        };
        // Copies what the archive needs at the moment of the snapshot. writeArchive uses neither
        // the harness nor the document, so it can run later or on another thread while editing
        // goes on.
        h.autosaveSnapshot = [this](const model::ProjectPtr& p) {
            ++snapshots;
            AutosaveSnapshot s;
            for (const TestVideo& v : doc.videos) s.videos.push_back({v.id, v.bytes});
            std::vector<TestVideo> videosWithoutBytes;
            // The bytes travel separately in s.videos. The archive lists the videos as external
            // and needs just their ids and names.
            for (const TestVideo& v : doc.videos) videosWithoutBytes.push_back({v.id, v.name, {}});
            const QString savedAt = isoNow(nowMs);
            // Taken now, so setting or clearing archiveFailure afterwards doesn't affect a
            // snapshot already made.
            const std::optional<QString> failure = archiveFailure;
            s.writeArchive = [p, videosWithoutBytes, savedAt, failure] {
                if (failure) throw FileError(*failure);
                return projectArchive(*p, videosWithoutBytes, true, savedAt);
            };
            return s;
        };
        h.loadProjectBytes = [this](const QByteArray& bytes, const GetExternalVideo& get,
                                    const std::optional<QString>& fileName, const std::function<void()>& before) {
            return loadTestArchive(doc, bytes, get, fileName, before);
        };
        return h;
    }

    // Puts the file straight on the disk, past the folder check and without raising the write
    // count.
    void putProjectFile(const QString& path, const QString& name) {
        model::Project p;
        p.name = name;
        disk.files[path] = projectArchive(p, {}, false);
    }

    // The time seen by the recent files, the flows and the autosave stamps. It stands still until
    // a test changes it.
    qint64 nowMs = 1'800'000'000'000;
    KeyvalStore keyval;
    LocalStorage local;
    StoredVideos storedVideos;
    CountingVideos videos;
    AutosaveQueue queue;
    PreferencesStore preferences;
    RecentFilesStore recent;
    ProjectFileStore projectFile;
    PromptStore prompts;
    Toasts toasts;
    FakeDocument doc;
    FakeDisk disk;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::optional<QString> archiveFailure;
    int snapshots = 0;
    ProjectFlows flows;

    std::deque<std::optional<QString>> answers;  // given to prompts in turn
    std::vector<PendingPrompt> askedPrompts;
    std::vector<Toast> shown;
    // The connections are declared after the stores and lists their handlers use, so they are
    // destroyed before them.
    base::Connection toastConnection;
    base::Connection promptConnection;
};

// A hand-driven clock for the autosave watcher.
class ManualClock final : public AutosaveClock {
public:
    qint64 nowMs() const override { return now; }
    // There is one timer; starting it again replaces the one that was waiting.
    void start(qint64 delayMs, std::function<void()> fire) override {
        due = now + delayMs;
        fire_ = std::move(fire);
    }
    void cancel() override {
        due.reset();
        fire_ = nullptr;
    }
    // Moves time on, firing the timer when its moment comes.
    void advance(qint64 ms) {
        // The time is set to each due moment before firing, so a callback that starts the timer
        // again counts from there. With a timer of 2000 that restarts itself, advance(5000) from 0
        // fires at 2000 and 4000, leaves 6000 waiting and ends at 5000.
        const qint64 end = now + ms;
        while (due && *due <= end) {
            now = *due;
            // Cleared before the call, so that a timer started inside the callback isn't lost.
            due.reset();
            auto f = std::exchange(fire_, nullptr);
            if (f) f();
        }
        now = end;
    }
    qint64 now = 0;
    std::optional<qint64> due;

private:
    std::function<void()> fire_;
};

// Lets queued continuations on the interface thread run.
inline void settle(const QFuture<AutosaveOutcome>& run) {
    // A default future is not valid and there is nothing to wait for, but waiting events are still
    // handled.
    if (run.isValid()) const_cast<QFuture<AutosaveOutcome>&>(run).waitForFinished();
    QCoreApplication::processEvents();
    // The second pass handles events that were posted while the first one ran.
    QCoreApplication::processEvents();
}

}  // namespace tovasco::engine::testing
