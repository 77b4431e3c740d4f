// A window's own hooks under the file flows: real archives written from the
// asset store, opened through the archive reader, autosave snapshots that
// share the assets' bytes.

#include "project_flows_fixture.h"

#include "document/factories.h"
#include "files/editor_context.h"
#include "files/project_archive.h"
#include "files/project_hooks.h"
#include "media/asset_store.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
using namespace tovasco::engine::testing;
namespace model = tovasco::model;

namespace {

// Joins the real document, asset store and hooks of an EditorContext to the harness's disk,
// dialogs, queue and toasts, so archives are really written and read while the answers stay
// scripted.
class RealProjectHooks : public ::testing::Test {
protected:
    // Takes the new project as the saved baseline, so a test starts clean and later changes count
    // as unsaved.
    void SetUp() override { dirty.markSaved(*store.project()); }
    // Runs before the members are destroyed. Since flows and context go before harness, work still
    // queued could otherwise outlive what it uses.
    void TearDown() override { harness.queue.waitForIdle(); }

    // Returns the id of the imported asset, or an empty string if nothing was imported. It uses
    // EXPECT because a fatal ASSERT can't be used in a function that returns a value.
    QString importPhoto() {
        const MediaImportResult r = importFiles({MediaFile{"photo.png", {}, fixtures::makeImage(30, 20), {}}}, assets);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("; ").toStdString();
        EXPECT_EQ(assets.assets().size(), 1u);
        return assets.assets().empty() ? QString() : assets.assets()[0]->id;
    }

    QTemporaryDir dir;
    // The order of these members matters: context takes harness.keyval and harness.local, the
    // three references point into context, and flows needs both objects.
    FilesHarness harness{dir.path()};
    EditorContext context{EditorContextDependencies{harness.keyval, harness.local}};
    model::ProjectStore& store = context.project();
    model::DirtyTracker& dirty = context.dirty();
    AssetStore& assets = context.assets();
    ProjectFlows flows{FilesContext{harness.keyval, harness.videos, harness.queue, harness.preferences, harness.recent,
                                    harness.projectFile, harness.prompts, harness.toasts},
                       projectHooksFor(context)};
};

TEST_F(RealProjectHooks, SaveThenOpenRestoresTheImage) {
    importPhoto();
    // Keeps its own copy, because the asset store is emptied before the project is opened again.
    const QByteArray original = assets.assets()[0]->bytes;

    harness.dialogs->saveAnswers.push_back(QStringLiteral("/projects/Poster.tovmo"));
    ASSERT_TRUE(flows.saveProject(true));
    EXPECT_EQ(store.project()->name, "Poster");
    EXPECT_FALSE(dirty.isProjectDirty(store.project()));

    // The file on disk is a real project archive holding the image.
    const QByteArray written = harness.disk.files.at("/projects/Poster.tovmo");
    // A separate store receives the unpacked image, so this check doesn't add assets to the
    // window's own store.
    AssetStore check;
    ReadOptions read;
    read.store = &check;
    EXPECT_EQ(readProjectArchive(written, read)->name, "Poster");
    ASSERT_EQ(check.assets().size(), 1u);
    EXPECT_EQ(check.assets()[0]->bytes, original);

    // A fresh editor opens it again.
    assets.reset();
    store.reset(model::createProject());
    // With the empty project marked as saved, opening goes ahead without the unsaved question, for
    // which no answer is queued.
    dirty.markSaved(*store.project());
    // Clears the reference left by the save, so the handle checked at the end can only come from
    // opening.
    harness.projectFile.setRef(std::nullopt);

    harness.dialogs->openAnswers.push_back(QStringLiteral("/projects/Poster.tovmo"));
    flows.openProjectDialog();
    ASSERT_FALSE(harness.shown.empty());
    EXPECT_EQ(harness.shown.back().title, "Project opened");

    ASSERT_EQ(assets.assets().size(), 1u);
    const ImageAssetPtr image = assets.assets()[0];
    // Restored assets get ids of their own; the bytes are the imported file's.
    EXPECT_EQ(image->bytes, original);
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 20);
    // The picture must be decoded again on opening, not just its bytes restored.
    EXPECT_FALSE(image->image.isNull());
    EXPECT_EQ(store.project()->name, "Poster");
    EXPECT_FALSE(dirty.isProjectDirty(store.project()));
    ASSERT_TRUE(harness.projectFile.ref().has_value());
    EXPECT_EQ(harness.projectFile.ref()->handle, "/projects/Poster.tovmo");
}

TEST_F(RealProjectHooks, ADamagedFileLeavesTheOpenProjectAsItWas) {
    const QString id = importPhoto();
    EXPECT_TRUE(dirty.isProjectDirty(store.project()));  // an imported file is a change
    // Makes the import part of the saved state; otherwise the open would stop at the unsaved
    // question before reaching the damaged file.
    dirty.markSaved(*store.project());
    const model::ProjectPtr before = store.project();
    harness.disk.files["/projects/Broken.tovmo"] = "not a project";
    harness.dialogs->openAnswers.push_back(QStringLiteral("/projects/Broken.tovmo"));
    flows.openProjectDialog();
    ASSERT_FALSE(harness.shown.empty());
    EXPECT_EQ(harness.shown.back().title, "Couldn't open project");
    EXPECT_TRUE(harness.shown.back().description.has_value());
    // The archive has to be accepted before anything is replaced, so both the project and the
    // imported photo, under its old id, are still there.
    EXPECT_EQ(store.project(), before);
    ASSERT_EQ(assets.assets().size(), 1u);
    EXPECT_EQ(assets.assets()[0]->id, id);
}

TEST_F(RealProjectHooks, AutosaveSnapshotSharesTheBytesAndWritesAReadableCopy) {
    importPhoto();
    auto video = std::make_shared<VideoAsset>();
    video->id = "clip";
    video->name = "Clip";
    video->mime = "video/mp4";
    // Filler bytes are enough here, since the clip is added straight to the store and not run
    // through the importer.
    video->bytes = QByteArray(4096, 'v');
    assets.addVideo(video);

    const AutosaveSnapshot snapshot = takeAutosaveSnapshot(store.project(), assets);
    ASSERT_EQ(snapshot.videos.size(), 1u);
    EXPECT_EQ(snapshot.videos[0].id, "clip");
    // constData never detaches a QByteArray, so equal addresses mean both sides hold one buffer.
    EXPECT_EQ(snapshot.videos[0].bytes.constData(), video->bytes.constData());  // shared, not copied

    // Editing the store afterwards doesn't reach the snapshot.
    assets.removeVideo("clip");
    // The archive is written after the clip has left the store, so the snapshot must hold on to
    // what it needs. The list still has two entries, the photo and the clip.
    const QByteArray archive = snapshot.writeArchive();
    const auto listed = readZipEntry(archive, "assets.json");
    ASSERT_TRUE(listed.has_value());
    const Json list = Json::parse(listed->toStdString());
    ASSERT_EQ(list.size(), 2u);
    // Stays false if there is no video entry or if its flag is missing, because value() falls back
    // to its default. The final check covers both.
    bool externalVideo = false;
    for (const Json& entry : list)
        if (entry.value("kind", "") == "video") externalVideo = entry.value("external", false);
    EXPECT_TRUE(externalVideo);
}

TEST_F(RealProjectHooks, AutosaveRunStoresACopyTheReaderAccepts) {
    importPhoto();
    const QByteArray original = assets.assets()[0]->bytes;
    const AutosaveOutcome outcome = flows.autosaveNow().result();
    ASSERT_TRUE(outcome.ok);
    // Reads back from the same key-value store the flows were given, so this is the copy that the
    // autosave run left there.
    const auto copy = readAutosave(harness.keyval);
    ASSERT_TRUE(copy.has_value());
    AssetStore check;
    ReadOptions read;
    read.store = &check;
    // Compares ids, since this project was never given a name that would tell it apart.
    EXPECT_EQ(readProjectArchive(*copy, read)->id, store.project()->id);
    ASSERT_EQ(check.assets().size(), 1u);
    EXPECT_EQ(check.assets()[0]->bytes, original);
}

}  // namespace
