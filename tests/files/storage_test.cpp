/*
 * Checks the key-value store kept in an SQLite file, and the text store with its own database
 * file. Most tests work on a database in a temporary folder; some close it and open it again to
 * see what really reached the disk.
 */
#include "files/storage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tovasco::engine;

namespace {

// Each test gets a new folder, while path() stays the same within a test, so a second store opens
// the same file.
class StorageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/keyval-store.sqlite"; }
};

TEST_F(StorageTest, ValuesSurviveReopeningAndReplaceEachOther) {
    {
        // The inner scope closes this store before the next one opens the file.
        KeyvalStore store(path());
        EXPECT_FALSE(store.get("a").has_value());
        store.set("a", "first");
        store.set("a", "second");
        // An empty value must stay distinct from a missing key.
        store.set("empty", QByteArray());
        // The length is given because the bytes contain zeros, which would end a plain C string.
        store.set("binary", QByteArray("\0\1\2\0", 4));
    }
    KeyvalStore store(path());
    EXPECT_EQ(store.get("a"), QByteArray("second"));
    ASSERT_TRUE(store.get("empty").has_value());
    EXPECT_TRUE(store.get("empty")->isEmpty());
    EXPECT_EQ(store.get("binary"), QByteArray("\0\1\2\0", 4));
    EXPECT_EQ(store.sizeOf("binary"), 4);
    EXPECT_FALSE(store.sizeOf("missing").has_value());
}

TEST_F(StorageTest, PrefixListingTakesThePrefixLiterally) {
    KeyvalStore store(path());
    // In an SQL LIKE pattern, % and _ are wildcards, so x_ would also find xzy. The key ending in
    // videos shows that the colon belongs to the prefix.
    for (const char* key : {"tovasco-motion:video:a", "tovasco-motion:video:b", "tovasco-motion:videos",
                            "tovasco-motion:vid%o:c", "x_y", "xzy"}) {
        store.set(key, "1");
    }
    EXPECT_EQ(store.keys("tovasco-motion:video:"),
              (QStringList{"tovasco-motion:video:a", "tovasco-motion:video:b"}));
    EXPECT_EQ(store.keys("x_"), QStringList{"x_y"});
    EXPECT_EQ(store.keys().size(), 6);
}

TEST_F(StorageTest, UpdateWritesAndDeletesTogether) {
    KeyvalStore store(path());
    store.set("old", "1");
    // Deleting a key that doesn't exist is no error.
    store.update({{"a", "A"}, {"b", "B"}}, {"old", "never-there"});
    EXPECT_EQ(store.keys(), (QStringList{"a", "b"}));
    store.removeMany({"a", "b"});
    EXPECT_TRUE(store.keys().isEmpty());
}

TEST_F(StorageTest, KeysAreDataNotSql) {
    KeyvalStore store(path());
    // The quote would end an SQL text literal if the key were pasted into a statement. That the
    // table can still be written and listed afterwards shows it was taken as plain data.
    const QString hostile = "x'); DROP TABLE keyval; --";
    store.set(hostile, "v");
    EXPECT_EQ(store.get(hostile), QByteArray("v"));
    store.remove(hostile);
    store.set("still", "here");
    EXPECT_EQ(store.keys(), QStringList{"still"});
}

TEST_F(StorageTest, LargeValuesRoundTripExactly) {
    KeyvalStore store(path());
    QByteArray big(9 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The bytes depend on their position, so a lost or swapped piece of the 9,437,201 bytes would
    // show up in the comparison.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 131) ^ (i >> 11));
    store.set("big", big);
    EXPECT_EQ(store.sizeOf("big"), big.size());
    EXPECT_EQ(store.get("big"), big);
}

TEST_F(StorageTest, UsesWriteAheadLogging) {
    { KeyvalStore store(path()); store.set("a", "1"); }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(20);
    // Bytes 18 and 19 of an SQLite file are 2 in WAL mode.
    EXPECT_EQ(int(header[18]), 2);
    EXPECT_EQ(int(header[19]), 2);
}

TEST_F(StorageTest, LocalStorageKeepsTexts) {
    {
        LocalStorage local(dir.path() + "/local-storage.sqlite");
        // Needs several UTF-8 bytes per character, and the emoji takes two QChars, so a narrower
        // encoding would lose them.
        local.setItem("tovasco-preferences", QString::fromUtf8("{\"x\":\"é😀\"}"));
        local.setItem("theme", "dark");
        local.removeItem("theme");
    }
    LocalStorage local(dir.path() + "/local-storage.sqlite");
    EXPECT_EQ(local.getItem("tovasco-preferences"), QString::fromUtf8("{\"x\":\"é😀\"}"));
    EXPECT_FALSE(local.getItem("theme").has_value());
}

TEST_F(StorageTest, OpeningAnUnusableFileFails) {
    QFile junk(path());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    // The failure must come from opening, not from the first read. The braces matter: with
    // parentheses the statement would declare a function named path.
    EXPECT_THROW(KeyvalStore{path()}, StorageError);
}

TEST(StoragePaths, DefaultDatabasesLiveInTheDataFolder) {
    // Only the endings are compared, as the folder depends on the machine.
    EXPECT_TRUE(KeyvalStore::defaultPath().endsWith("/keyval-store.sqlite"));
    EXPECT_TRUE(LocalStorage::defaultPath().endsWith("/local-storage.sqlite"));
}

}  // namespace
