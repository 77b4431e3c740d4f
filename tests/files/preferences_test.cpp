/*
 * Checks how stored preference JSON becomes a Preferences value and how PreferencesStore keeps it.
 * The parsing tests feed raw JSON to parsePreferences and compare whole values, so a bad field
 * shows up beside its untouched neighbours. The store tests run on a real LocalStorage in a
 * temporary folder, where update and reset must reach both the value in memory and the stored
 * text. A null storage is accepted too and leaves the value in memory.
 */
#include "files/preferences.h"
#include "files/storage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tovasco::engine;
using tovasco::model::Json;

namespace {

TEST(Preferences, EachFieldFallsBackOnItsOwn) {
    struct Case {
        const char* stored;
        Preferences expected;
    };
    Preferences lastWithDefaults;
    lastWithDefaults.launch = "last";
    Preferences clamped;
    // Width 5000.4 comes down to 4096 and height 10.2 goes up to 16, so sizes outside the range
    // move to the nearest bound.
    clamped.newProject = {std::nullopt, 4096, 16, 3};
    Preferences tinyFrame;
    tinyFrame.newProject = {QString("story"), 1080, 1920, 3};
    Preferences kept;
    kept.launch = "blank";
    // Width 1080.5 rounds to 1081, while the absent height falls back to 1080. The unknown key
    // "extra" is ignored.
    kept.newProject = {std::nullopt, 1081, 1080, 0.1};
    kept.autosave = "2min";
    kept.exportFolder = QString("/home/me/Exports");
    Preferences badTypes;
    // A newProject object without a usable presetId gives no preset, not the default "square".
    // Preferences{} is expected only when newProject is absent or isn't an object.
    badTypes.newProject = {std::nullopt, 1080, 1080, 3};
    const Case cases[] = {
        {R"({"launch":"last","autosave":"hourly"})", lastWithDefaults},
        {R"({"newProject":{"width":5000.4,"height":10.2}})", clamped},
        {R"({"newProject":{"presetId":"story","width":1080,"height":1920,"frameSeconds":0.05}})", tinyFrame},
        {R"({"newProject":{"width":1080.5,"frameSeconds":0.1},"autosave":"2min","exportFolder":"/home/me/Exports",
             "extra":1})", kept},
        {R"({"newProject":{"presetId":5,"width":"1080","height":null,"frameSeconds":true},"exportFolder":""})",
         badTypes},
        {R"({"launch":true,"newProject":[1,2],"autosave":null,"exportFolder":7})", Preferences{}},
        {R"([1,2,3])", Preferences{}},
        {R"("text")", Preferences{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsePreferences(Json::parse(c.stored)), c.expected) << c.stored;
    }
    EXPECT_EQ(Preferences{}.newProject.presetId, QString("square"));
}

TEST(Preferences, FrameSecondsOutsideTheRangeIsTheDefaultNotTheBound) {
    for (double seconds : {0.05, 60.5, -1.0}) {
        EXPECT_EQ(parsePreferences(Json{{"newProject", {{"frameSeconds", seconds}}}}).newProject.frameSeconds, 3)
            << seconds;
    }
    EXPECT_EQ(parsePreferences(Json{{"newProject", {{"frameSeconds", 60}}}}).newProject.frameSeconds, 60);
}

TEST(Preferences, AutosaveDelays) {
    EXPECT_EQ(autosaveDelayMs("change"), 2000);
    EXPECT_EQ(autosaveDelayMs("30s"), 30000);
    EXPECT_EQ(autosaveDelayMs("2min"), 120000);
    EXPECT_EQ(autosaveDelayMs("weekly"), 2000);
    EXPECT_STREQ(autosaveOptions[2].label, "Every 2 minutes");
}

class PreferencesStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir because it uses the folder's path, and so it is destroyed before the
    // folder.
    LocalStorage storage{dir.path() + "/local-storage.sqlite"};
};

TEST_F(PreferencesStoreTest, BrokenStoredTextGivesTheDefaults) {
    storage.setItem(kPreferencesKey, "{not json");
    EXPECT_EQ(loadPreferences(&storage), Preferences{});
    EXPECT_EQ(loadPreferences(nullptr), Preferences{});
}

TEST_F(PreferencesStoreTest, UpdateMergesAtTheTopLevelAndWritesThrough) {
    PreferencesStore store(&storage);
    int changes = 0;
    auto c = store.changed.connect([&] { ++changes; });
    store.update(Json{{"launch", "last"}, {"autosave", "30s"}});
    store.update(Json{{"newProject", {{"width", 720}}}});  // replaces the whole newProject
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(store.preferences().launch, "last");
    EXPECT_EQ(store.preferences().newProject, (NewProjectPreferences{std::nullopt, 720, 1080, 3}));
    EXPECT_EQ(store.autosaveDelayMs(), 30000);

    PreferencesStore reread(&storage);
    EXPECT_EQ(reread.preferences(), store.preferences());
    const Json stored = Json::parse(storage.getItem(kPreferencesKey)->toStdString());
    // Comparing the dumped text shows that the width is stored as an integer: 720, not 720.0.
    EXPECT_EQ(stored["newProject"]["width"].dump(), "720");

    store.reset();
    EXPECT_EQ(store.preferences(), Preferences{});
    // A reset removes the key instead of storing the defaults.
    EXPECT_FALSE(storage.getItem(kPreferencesKey).has_value());
}

TEST_F(PreferencesStoreTest, WithoutStorageValuesStillApply) {
    PreferencesStore store(nullptr);
    store.update(Json{{"exportFolder", "/tmp/out"}});
    EXPECT_EQ(store.preferences().exportFolder, QString("/tmp/out"));
}

}  // namespace
