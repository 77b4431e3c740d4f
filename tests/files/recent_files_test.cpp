/*
 * Checks the list of recently opened files, which is kept newest first and saved in a key-value
 * store, and the helpers that compare file references and shorten project names. The fixture joins
 * a real database in a temporary folder to a counting clock. Tests add files, then look at the
 * list in memory or load it again from the store.
 */
#include "files/recent_files.h"
#include "files/storage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tovasco::engine;

namespace {

// Takes the name from what follows the last slash; without a slash, the whole path is the name.
FileRef ref(const QString& path) { return {path.mid(path.lastIndexOf('/') + 1), path}; }

// Members are built in the order written: the store needs the folder, and the list needs the
// store.
class RecentFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    KeyvalStore store{dir.path() + "/keyval-store.sqlite"};
    qint64 now = 1000;
    // Each reading is one higher than the last, so no two entries share a time.
    RecentFilesStore recent{&store, [this] { return now++; }};
};

TEST_F(RecentFilesTest, NewestFirstAtMostTen) {
    // One more than the limit, so the oldest, 1, falls out and 2 becomes the last.
    for (int i = 1; i <= 11; ++i) recent.add(ref(QString("/p/%1.tovmo").arg(i)));
    ASSERT_EQ(recent.items().size(), 10u);
    EXPECT_EQ(recent.items().front().ref.handle, "/p/11.tovmo");
    EXPECT_EQ(recent.items().back().ref.handle, "/p/2.tovmo");

    RecentFilesStore reread(&store);
    EXPECT_EQ(reread.load(), recent.items());
}

TEST_F(RecentFilesTest, AddingAKnownFileMovesItUpWithANewIdAndTime) {
    recent.add(ref("/p/a.tovmo"));
    recent.add(ref("/p/b.tovmo"));
    // A copy, because adding the file again changes the list.
    const RecentFile before = recent.items()[1];
    // The path cleans up to /p/a.tovmo, so it counts as the known file, and the entry takes over
    // the new name.
    recent.add(FileRef{"renamed.tovmo", "/p/./x/../a.tovmo"});
    ASSERT_EQ(recent.items().size(), 2u);
    EXPECT_EQ(recent.items()[0].ref.name, "renamed.tovmo");
    EXPECT_NE(recent.items()[0].id, before.id);
    EXPECT_GT(recent.items()[0].openedAt, before.openedAt);
    EXPECT_EQ(recent.items()[1].ref.handle, "/p/b.tovmo");
}

TEST_F(RecentFilesTest, RemoveAndClear) {
    recent.add(ref("/p/a.tovmo"));
    recent.add(ref("/p/b.tovmo"));
    recent.remove(recent.items()[0].id);
    ASSERT_EQ(recent.items().size(), 1u);
    EXPECT_EQ(recent.items()[0].ref.handle, "/p/a.tovmo");
    recent.clear();
    EXPECT_TRUE(recent.items().empty());
    // Clearing deletes the key instead of saving an empty list.
    EXPECT_FALSE(store.get(kRecentFilesKey).has_value());
}

TEST_F(RecentFilesTest, LoadingKeepsOnlyWellFormedEntries) {
    // Only the first and last entries are complete. They come back in stored order, although the
    // later one has the newer time.
    store.set(kRecentFilesKey, R"([
        {"id":"1","ref":{"name":"a.tovmo","handle":"/a.tovmo"},"openedAt":5},
        {"id":2,"ref":{"name":"b.tovmo","handle":"/b.tovmo"}},
        {"id":"3","ref":{"handle":"/c.tovmo"}},
        {"id":"4"},
        "junk",
        {"id":"5","ref":{"name":"e.tovmo","handle":"/e.tovmo"},"openedAt":6}
    ])");
    const auto items = recent.load();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "1");
    EXPECT_EQ(items[1].ref.name, "e.tovmo");
}

TEST_F(RecentFilesTest, UnreadableListGivesNothingAndKeepsTheStore) {
    recent.add(ref("/p/a.tovmo"));
    store.set(kRecentFilesKey, "{broken");
    EXPECT_TRUE(recent.load().empty());
    // A failed load leaves the list in memory as it was.
    EXPECT_EQ(recent.items().size(), 1u);
}

// Only the cleaned path decides, and the names may differ. An empty path equals another empty one
// but not a real one.
TEST(FileRefs, SameFileAfterNormalisingThePath) {
    EXPECT_TRUE(isSameFileRef({"x.tovmo", "/a/./x.tovmo"}, {"other name", "/a/x.tovmo"}));
    EXPECT_TRUE(isSameFileRef({"x", "/a/b/../x.tovmo"}, {"x", "/a//x.tovmo"}));
    EXPECT_FALSE(isSameFileRef({"x.tovmo", "/a/x.tovmo"}, {"x.tovmo", "/b/x.tovmo"}));
    EXPECT_FALSE(isSameFileRef({"x.tovmo", "/a/x.tovmo"}, {"x.tovmo", ""}));
    EXPECT_TRUE(isSameFileRef({"x.tovmo", ""}, {"x.tovmo", ""}));
}

// The ending is matched in any case and only at the very end; spaces are trimmed even where they
// stood before it.
TEST(FileRefs, StripProjectExtension) {
    EXPECT_EQ(stripProjectExtension("Launch.tovmo"), "Launch");
    EXPECT_EQ(stripProjectExtension("Summer Sale.TOVMO"), "Summer Sale");
    EXPECT_EQ(stripProjectExtension("  padded .Tovmo"), "padded");
    EXPECT_EQ(stripProjectExtension("a.tovmo.zip"), "a.tovmo.zip");
    EXPECT_EQ(stripProjectExtension(".tovmo"), "");
}

TEST(FileRefs, ProjectFileStoreSignalsRealChanges) {
    ProjectFileStore files;
    int changes = 0;
    auto c = files.changed.connect([&] { ++changes; });
    files.setRef(FileRef{"a.tovmo", "/a.tovmo"});
    // An equal reference is no change, so three calls give two signals.
    files.setRef(FileRef{"a.tovmo", "/a.tovmo"});
    files.setRef(std::nullopt);
    EXPECT_EQ(changes, 2);
}

}  // namespace
