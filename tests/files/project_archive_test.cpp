/*
 * Tests the project file format from both ends: archives made by the writer are listed with libzip
 * and read back, and archives put together by hand or patched byte by byte are given to the
 * reader. Failures are compared by the sentence the user would see, caught through failureOf and
 * readFailure. Restored assets get new ids, so the tests look ids up in the store after reading
 * and then check the references in the project. readProjectArchiveJson adds to the store it is
 * given, while loadProjectBytes replaces the content of the store, and only once the whole restore
 * has worked.
 */
#include "files/archive_helpers.h"
#include "files/project_archive.h"
#include "files/project_json.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>

using namespace tovasco::engine;
using namespace archive_helpers;
namespace model = tovasco::model;

namespace {

const char* kDamaged = "This file is damaged or isn't a Tovasco Motion project.";
const char* kSafeLimit = "This project exceeds the safe size or file count limit.";

// Turns a thrown ProjectFileError into its sentence so that tests can compare text. Other
// exception types pass through and fail the test by themselves. When nothing is thrown the result
// is "no failure", which shows up readably in a failed comparison.
QString failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ProjectFileError& e) {
        return e.sentence();
    }
    return "no failure";
}

// Reads into a throwaway store unless one is given, so assets restored before a failure don't
// reach other checks. No getExternalVideo is set, which the external video test relies on.
QString readFailure(const QByteArray& bytes, AssetStore* store = nullptr) {
    AssetStore own;
    ReadOptions o;
    o.store = store ? store : &own;
    return failureOf([&] { readProjectArchiveJson(bytes, o); });
}

struct ZipListing {
    std::vector<std::string> names;
    std::vector<int> methods;
    std::vector<QByteArray> contents;
};

// Lists the entries in directory order, with the three vectors running in parallel: index i is the
// same entry in each. The source borrows the bytes without copying them, so they must stay alive
// until the archive is discarded. ZIP_CHECKCONS makes libzip refuse an archive whose headers and
// directory disagree.
ZipListing listZip(const QByteArray& bytes) {
    ZipListing out;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(za, nullptr);
    // EXPECT_NE records the failure but goes on, so the null archive has to be left here before it
    // is used.
    if (!za) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        out.names.push_back(st.name);
        out.methods.push_back(st.comp_method);
        // The buffer is sized from the directory's uncompressed size, which is what zip_fread
        // delivers for an intact entry.
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.contents.push_back(data);
    }
    // Discarding closes the archive without writing and also releases the source, which the
    // archive took over when it opened.
    zip_discard(za);
    return out;
}

MediaFile mediaFile(const QString& name, QByteArray bytes) { return {name, {}, std::move(bytes), {}}; }

// Tests that use this need DejaVu Sans installed at this path.
QByteArray fontBytes() {
    QFile f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A store with one asset of each kind, imported for real.
void fillStore(AssetStore& store) {
    fixtures::VideoRecipe recipe;
    recipe.audio = true;
    // TrueType data under an .otf name: the save test expects the extension "otf" and the family
    // "Brand Sans", both of which come from the file name and not from the font data.
    MediaFile font = mediaFile("Brand Sans.otf", fontBytes());
    const auto r = importFiles({mediaFile("photo.png", fixtures::makeImage(30, 20)),
                                mediaFile("beat.wav", fixtures::makeWav(0.5)),
                                mediaFile("clip.mp4", fixtures::makeVideo(recipe)), font},
                               store);
    // ASSERT leaves only this function, not the test that called it. The joined import errors are
    // printed to show which fixture was rejected.
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join("; ").toStdString();
}

// Points the sample project's references at the first image, video and audio asset of a store. The
// project is taken by value, so the caller's copy keeps its ids. The save test uses it twice: to
// build the project it saves, and to build the expected result with the ids of the reopened store.
Json withIds(Json project, const AssetStore& store) {
    auto& layers = project["frames"][0]["layers"];
    layers[0]["assetId"] = store.assets()[0]->id.toStdString();
    layers[1]["assetId"] = store.videoAssets()[0]->id.toStdString();
    layers[2]["fill"]["assetId"] = store.assets()[0]->id.toStdString();
    project["audioClips"][0]["assetId"] = store.audioAssets()[0]->id.toStdString();
    return project;
}

}  // namespace

TEST(ProjectArchive, ProjectWithoutImportsHasThreeEntriesInOrder) {
    AssetStore store;
    const QByteArray bytes = writeProjectArchiveJson(sampleProject(), {}, store);
    const ZipListing z = listZip(bytes);
    // The order is part of the check: the manifest comes first and the asset list last, even when
    // there are no assets between them.
    EXPECT_EQ(z.names, (std::vector<std::string>{"manifest.json", "project.json", "assets.json"}));
    EXPECT_EQ(z.methods, (std::vector<int>{ZIP_CM_DEFLATE, ZIP_CM_DEFLATE, ZIP_CM_DEFLATE}));
    ASSERT_EQ(z.contents.size(), 3u);
    EXPECT_EQ(z.contents[2], "[]");
    const Json man = Json::parse(z.contents[0].toStdString());
    EXPECT_EQ(man["format"], "tovasco-motion");
    EXPECT_EQ(man["formatVersion"], 3);
    EXPECT_EQ(man["appVersion"], "1.0.2");
    const std::string savedAt = man["savedAt"];
    // An ISO time in UTC with milliseconds has 10 characters of date, a T, 12 of time and a Z,
    // which makes 24.
    EXPECT_EQ(savedAt.size(), 24u);
    EXPECT_EQ(savedAt.back(), 'Z');
    // No ZIP64 records and no archive comment.
    EXPECT_EQ(bytes.indexOf(QByteArray("PK\x06\x06", 4)), -1);
    EXPECT_EQ(bytes.indexOf(QByteArray("PK\x06\x07", 4)), -1);
    const qsizetype end = endRecord(bytes);
    // The end record is 22 bytes long without a comment, so it has to finish exactly at the end of
    // the file.
    EXPECT_EQ(end + 22, bytes.size());
    const ZipDirectoryScan scan = scanZipDirectory(bytes);
    EXPECT_EQ(scan.count, 3);
}

TEST(ProjectArchive, SaveAndOpenKeepEveryByteAndField) {
    AssetStore store;
    fillStore(store);
    const Json project = withIds(sampleProject(), store);
    const QByteArray bytes = writeProjectArchiveJson(project, {}, store);

    const ZipListing z = listZip(bytes);
    // Manifest, project, four asset files and the asset list make seven.
    ASSERT_EQ(z.names.size(), 7u);
    const QString img = store.assets()[0]->id, aud = store.audioAssets()[0]->id, vid = store.videoAssets()[0]->id,
                  fnt = store.fontAssets()[0]->id;
    // Asset files are named by id and extension, not by the user's file name, and come in the
    // order image, audio, video, font.
    EXPECT_EQ(z.names[2], ("assets/" + img + ".png").toStdString());
    EXPECT_EQ(z.names[3], ("assets/" + aud + ".wav").toStdString());
    EXPECT_EQ(z.names[4], ("assets/" + vid + ".mp4").toStdString());
    EXPECT_EQ(z.names[5], ("assets/" + fnt + ".otf").toStdString());
    EXPECT_EQ(z.names[6], "assets.json");
    EXPECT_EQ(z.methods[4], ZIP_CM_STORE);  // videos are stored
    EXPECT_EQ(z.methods[2], ZIP_CM_DEFLATE);
    const Json list = Json::parse(z.contents[6].toStdString());
    // The list follows the same order as the files, so index 3 is the font. Its record carries a
    // family and has no mime.
    EXPECT_EQ(list[3], (Json{{"id", fnt.toStdString()}, {"kind", "font"}, {"name", "Brand Sans.otf"},
                             {"family", "Brand Sans"}, {"extension", "otf"}}));
    EXPECT_EQ(list[1]["mime"], "audio/wav");

    AssetStore reopened;
    ReadOptions o;
    o.store = &reopened;
    const Json back = readProjectArchiveJson(bytes, o);
    ASSERT_EQ(reopened.assets().size(), 1u);
    ASSERT_EQ(reopened.audioAssets().size(), 1u);
    ASSERT_EQ(reopened.videoAssets().size(), 1u);
    ASSERT_EQ(reopened.fontAssets().size(), 1u);
    // The restored assets have new ids, so they are matched by their place in each list and
    // compared by content.
    EXPECT_EQ(reopened.assets()[0]->bytes, store.assets()[0]->bytes);
    EXPECT_EQ(reopened.audioAssets()[0]->bytes, store.audioAssets()[0]->bytes);
    EXPECT_EQ(reopened.videoAssets()[0]->bytes, store.videoAssets()[0]->bytes);
    EXPECT_EQ(reopened.fontAssets()[0]->bytes, store.fontAssets()[0]->bytes);
    EXPECT_EQ(reopened.assets()[0]->name, "photo");
    EXPECT_EQ(reopened.fontAssets()[0]->family, "Brand Sans");
    EXPECT_EQ(reopened.fontAssets()[0]->name, "Brand Sans.otf");
    EXPECT_EQ(reopened.videoAssets()[0]->mime, "video/mp4");

    // Every reference points at the restored assets; everything else is as saved.
    Json expected = withIds(project, reopened);
    // The project read back carries flipX and flipY as false on the layers of its first frame, so
    // the expected value is given them before the comparison.
    expected["frames"][0]["layers"][0]["flipX"] = false;
    expected["frames"][0]["layers"][0]["flipY"] = false;
    for (auto& layer : expected["frames"][0]["layers"]) {
        layer["flipX"] = false;
        layer["flipY"] = false;
    }
    EXPECT_EQ(back, expected) << back.dump(1);

    // The records keep the unknown keys too, and write them back.
    const auto record = readProjectArchive(writeProjectArchiveJson(back, {}, reopened), ReadOptions{{}, {}, &reopened, false, {}});
    // Keys the model doesn't know are collected in extra on the project and on the layer, so a
    // file with newer fields loses nothing when it is opened and saved.
    EXPECT_EQ(record->extra["futureTopLevel"], "kept");
    EXPECT_EQ(record->frames[0]->layers[0]->extra["futureProperty"], (Json{{"a", {1, 2}}}));
    const Json again = Json::parse(dumpProjectJson(projectToFileJson(*record)).toStdString());
    EXPECT_EQ(again["frames"][0]["layers"][0]["futureProperty"], (Json{{"a", {1, 2}}}));
}

TEST(ProjectArchive, WriterRefusals) {
    AssetStore store;
    // This image has a name and a type but no bytes, so there is nothing to put into the archive.
    // The refusal names the asset so the user knows what to import again.
    auto image = std::make_shared<ImageAsset>();
    image->id = "i1";
    image->name = "Logo";
    image->mime = "image/png";
    store.add(image);
    EXPECT_EQ(failureOf([&] { writeProjectArchiveJson(sampleProject(), {}, store); }),
              "Logo is missing its original file. Import it again before saving.");

    // External videos need no bytes and get no entry.
    AssetStore videos;
    auto video = std::make_shared<VideoAsset>();
    video->id = "v1";
    video->name = "Clip";
    video->mime = "video/quicktime";
    videos.addVideo(video);
    // The option set to true marks the videos as external. Without it a video with no bytes could
    // not be written.
    const ZipListing z = listZip(writeProjectArchiveJson(sampleProject(), {true}, videos));
    ASSERT_EQ(z.names.size(), 3u);
    // Entry 2 is assets.json. The name "Clip" has no extension, so "mov" has to come from the mime
    // type video/quicktime.
    EXPECT_EQ(Json::parse(z.contents[2].toStdString())[0],
              (Json{{"id", "v1"}, {"kind", "video"}, {"name", "Clip"}, {"mime", "video/quicktime"},
                    {"extension", "mov"}, {"external", true}}));

    // What could not be opened again is not written.
    AssetStore many;
    // 1998 images plus the manifest, the project and the asset list make 2001 entries, one above
    // the limit.
    for (int i = 0; i < 1998; ++i) {
        auto a = std::make_shared<ImageAsset>();
        a->id = QString::number(i);
        a->name = a->id;
        a->mime = "image/png";
        a->bytes = "x";
        many.add(a);
    }
    EXPECT_EQ(failureOf([&] { writeProjectArchiveJson(sampleProject(), {}, many); }),
              "This project has too many files to save (2,000 file limit).");
    // With one image fewer the archive has exactly 2000 entries, which is still allowed. The scan
    // confirms that the three fixed entries count towards the limit.
    many.remove("0");
    EXPECT_EQ(scanZipDirectory(writeProjectArchiveJson(sampleProject(), {}, many)).count, 2000);

    AssetStore big;
    auto huge = std::make_shared<VideoAsset>();
    huge->id = "v";
    huge->name = "Huge";
    huge->mime = "video/mp4";
    // The video alone is as large as the limit allows, so the other entries beside it take the
    // project over.
    huge->bytes = QByteArray(maxProjectBytes, '\0');
    big.addVideo(huge);
    EXPECT_EQ(failureOf([&] { writeProjectArchiveJson(sampleProject(), {}, big); }),
              "This project is too large to save (500 MB limit).");
}

TEST(ProjectArchive, SizeOfTheFileItself) {
    QByteArray bytes(maxProjectBytes, 'x');
    EXPECT_EQ(readFailure(bytes), kDamaged);  // passes the size check, isn't a ZIP
    // One byte more changes the answer, so the limit itself still counts as allowed and the size
    // is checked before the content is looked at.
    bytes.append('x');
    EXPECT_EQ(readFailure(bytes), "This project is too large to open (500 MB limit).");
}

TEST(ProjectArchive, EntryCountLimit) {
    std::vector<Entry> extra;
    // Together with the manifest, the project and the asset list, 1997 extras make 2000 entries.
    // They are in no asset list, and the project still opens.
    for (int i = 0; i < 1997; ++i) extra.push_back({"junk/" + std::to_string(i), "x"});
    const QByteArray ok = projectArchive(sampleProject(), Json::array(), extra);
    AssetStore store;
    ReadOptions o;
    o.store = &store;
    EXPECT_NO_THROW(readProjectArchiveJson(ok, o));
    extra.push_back({"junk/one-more", "x"});
    const QByteArray tooMany = projectArchive(sampleProject(), Json::array(), extra);
    // The directory scan refuses the count by itself, so nothing has to be unpacked to find out.
    // The reader then has to pass on the same sentence.
    EXPECT_EQ(failureOf([&] { scanZipDirectory(tooMany); }), kSafeLimit);
    EXPECT_EQ(readFailure(tooMany), kSafeLimit);
}

TEST(ProjectArchive, DirectoryMarksAndDamage) {
    const QByteArray good = projectArchive(sampleProject());
    const qsizetype end = endRecord(good);
    // ZIP64 marks in the end record.
    for (int field : {10, 12, 16}) {
        QByteArray z = good;
        // In the end record the entry count at offset 10 is 16 bits wide, while the directory's
        // size at 12 and its offset at 16 are 32 bits wide. The mark is the largest value of the
        // field, hence the two widths.
        if (field == 10) put16(z, end + field, 0xFFFF);
        else put32(z, end + field, 0xFFFFFFFFu);
        EXPECT_EQ(readFailure(z), kSafeLimit) << field;
    }
    // An entry whose size is the ZIP64 mark.
    QByteArray z = good;
    // Offset 16 of the end record tells where the directory starts. The first entry's header
    // begins there, and its uncompressed size is at offset 24.
    const quint32 dirStart = le32(z, end + 16);
    put32(z, dirStart + 24, 0xFFFFFFFFu);
    EXPECT_EQ(readFailure(z), "This project exceeds the safe size limit.");
    // Declared sizes above the limit are refused before unpacking.
    z = good;
    // 500 MB is 500 × 1024 × 1024 = 524288000 bytes, so this entry declares one byte too many. The
    // archive itself stays small, which leaves the declared size as the reason for the refusal.
    put32(z, dirStart + 24, 524288001u);
    EXPECT_EQ(readFailure(z), "This project is too large to open (500 MB limit).");
    // A directory beyond the end record, a broken entry signature.
    z = good;
    // The directory now claims to start at the end record, so its start plus its size reaches
    // beyond that record.
    put32(z, end + 16, static_cast<quint32>(end));
    EXPECT_EQ(readFailure(z), kDamaged);
    z = good;
    put32(z, dirStart, 0x12345678u);
    EXPECT_EQ(readFailure(z), kDamaged);
    EXPECT_EQ(readFailure("just some text that ends up named project.tovmo"), kDamaged);
    EXPECT_EQ(readFailure(QByteArray()), kDamaged);
}

TEST(ProjectArchive, DocumentChecks) {
    // Files are written with format version 3, so 4 stands for a later format. It gets its own
    // sentence, since the file isn't damaged.
    EXPECT_EQ(readFailure(projectArchive(sampleProject(), Json::array(), {}, manifest(4))),
              "This project was made with a newer version of Tovasco Motion.");
    Json badManifest = manifest();
    badManifest["format"] = "other";
    EXPECT_EQ(readFailure(projectArchive(sampleProject(), Json::array(), {}, badManifest)), kDamaged);
    badManifest = manifest();
    badManifest.erase("savedAt");
    EXPECT_EQ(readFailure(projectArchive(sampleProject(), Json::array(), {}, badManifest)), kDamaged);
    // A manifest without project.json is damage, and so is a project.json that isn't JSON. Both
    // must come out as a ProjectFileError, or failureOf wouldn't catch them.
    EXPECT_EQ(readFailure(zipOf({{"manifest.json", text(manifest())}})), kDamaged);
    EXPECT_EQ(readFailure(zipOf({{"manifest.json", text(manifest())}, {"project.json", "{not json"}})), kDamaged);
    // assets.json may be absent; a broken entry in it is damage.
    AssetStore store;
    ReadOptions o;
    o.store = &store;
    EXPECT_NO_THROW(
        readProjectArchiveJson(zipOf({{"manifest.json", text(manifest())}, {"project.json", text(sampleProject())}}), o));
    // Each entry breaks one rule: an unknown kind, a weight that isn't a whole number, an unknown
    // style, a missing name, and an id that isn't text.
    for (const Json& entry : {Json{{"id", "a"}, {"kind", "sticker"}, {"name", "n"}, {"extension", "png"}},
                              Json{{"id", "a"}, {"kind", "font"}, {"name", "n"}, {"extension", "ttf"}, {"weight", 1.5}},
                              Json{{"id", "a"}, {"kind", "font"}, {"name", "n"}, {"extension", "ttf"}, {"style", "bold"}},
                              Json{{"id", "a"}, {"kind", "image"}, {"extension", "png"}},
                              Json{{"id", 5}, {"kind", "image"}, {"name", "n"}, {"extension", "png"}}})
        EXPECT_EQ(readFailure(projectArchive(sampleProject(), Json::array({entry}))), kDamaged) << entry.dump();
    Json p = sampleProject();
    // A wrong value in the project itself is reported with the field, the expected value and the
    // value found, not with the general sentence.
    p["fps"] = 60;
    EXPECT_EQ(readFailure(projectArchive(p)), "This project is damaged: fps expected exactly 30, found 60.");
}

TEST(ProjectArchive, SkippedEntriesAndRemappingPerKind) {
    Json project = sampleProject();
    // An image and a sound share the id "same". The new id must therefore be looked up by kind and
    // id together, or a layer could end up pointing at the sound.
    project["frames"][0]["layers"][0]["assetId"] = "same";
    project["frames"][0]["background"] = {{"type", "image"}, {"assetId", "same"}};
    project["audioClips"][0]["assetId"] = "same";
    project["frames"][0]["layers"][1]["assetId"] = "../x";
    const Json assets = Json::array({
        {{"id", "same"}, {"kind", "image"}, {"name", "Pic"}, {"mime", "image/png"}, {"extension", "png"}},
        {{"id", "same"}, {"kind", "audio"}, {"name", "Song"}, {"mime", "audio/wav"}, {"extension", "wav"}, {"x", 1}},
        {{"id", "../x"}, {"kind", "video"}, {"name", "Bad"}, {"extension", "mp4"}},
        {{"id", "gone"}, {"kind", "image"}, {"name", "Gone"}, {"extension", "png"}},
        {{"id", "ok"}, {"kind", "image"}, {"name", "BadExt"}, {"extension", "p.ng"}},
    });
    // Of the five listed assets two are restored. The other three are skipped without an error:
    // one has a path in its id though its file is present, one has no file, and one has a dot in
    // its extension.
    const QByteArray bytes = projectArchive(project, assets,
                                            {{"assets/same.png", fixtures::makeImage(4, 4)},
                                             {"assets/same.wav", fixtures::makeWav(0.2)},
                                             {"assets/../x.mp4", "whatever"}});
    AssetStore store;
    ReadOptions o;
    o.store = &store;
    const Json back = readProjectArchiveJson(bytes, o);
    ASSERT_EQ(store.assets().size(), 1u);
    ASSERT_EQ(store.audioAssets().size(), 1u);
    EXPECT_TRUE(store.videoAssets().empty());
    const std::string image = store.assets()[0]->id.toStdString();
    const std::string audio = store.audioAssets()[0]->id.toStdString();
    // The shared old id has become two different new ones, which makes the reference checks below
    // tell the kinds apart.
    EXPECT_NE(image, audio);
    EXPECT_EQ(back["frames"][0]["layers"][0]["assetId"], image);
    EXPECT_EQ(back["frames"][0]["background"]["assetId"], image);
    EXPECT_EQ(back["audioClips"][0]["assetId"], audio);
    EXPECT_EQ(back["frames"][0]["layers"][1]["assetId"], "../x");  // skipped, kept as it was
    EXPECT_EQ(store.assets()[0]->name, "Pic");
}

TEST(ProjectArchive, MissingExternalVideoIsNamed) {
    const Json assets = Json::array(
        {{{"id", "vid1"}, {"kind", "video"}, {"name", "Drone shot"}, {"mime", "video/mp4"}, {"extension", "mp4"},
          {"external", true}}});
    const QByteArray bytes = projectArchive(sampleProject(), assets);
    // The archive lists the video as external and holds no bytes for it. Here there is no callback
    // at all; further down a callback that finds nothing must lead to the same sentence.
    EXPECT_EQ(readFailure(bytes), "A video in this project (Drone shot) is missing from this computer.");
    AssetStore store;
    ReadOptions o;
    o.store = &store;
    o.getExternalVideo = [](const QString&) { return std::optional<QByteArray>(); };
    EXPECT_EQ(failureOf([&] { readProjectArchiveJson(bytes, o); }),
              "A video in this project (Drone shot) is missing from this computer.");
    fixtures::VideoRecipe recipe;
    const QByteArray video = fixtures::makeVideo(recipe);
    // The callback is asked with the id from the file, "vid1", not with the new id the restored
    // video gets.
    o.getExternalVideo = [&](const QString& id) { return id == "vid1" ? std::optional(video) : std::nullopt; };
    const Json back = readProjectArchiveJson(bytes, o);
    ASSERT_EQ(store.videoAssets().size(), 1u);
    EXPECT_EQ(store.videoAssets()[0]->bytes, video);
    // Bytes from the callback are treated like bytes from the archive: the video joins the store
    // and the layer's reference moves to its new id.
    EXPECT_EQ(back["frames"][0]["layers"][1]["assetId"], store.videoAssets()[0]->id.toStdString());
}

TEST(ProjectArchive, FailedOpenLeavesTheOpenProjectsAssetsAlone) {
    AssetStore open;
    fillStore(open);
    // make_tuple copies the four lists, so the later comparison sees a change in content or order.
    const auto before = std::make_tuple(open.assets(), open.audioAssets(), open.videoAssets(), open.fontAssets());
    // Font families are registered outside the store, so an undone restore has to be checked here
    // as well.
    const QStringList familiesBefore = importedFontRegistry().fontFamilies();

    // A restore that fails half-way: a good picture and font, then a broken sound.
    const Json assets = Json::array({
        {{"id", "a"}, {"kind", "image"}, {"name", "Pic"}, {"mime", "image/png"}, {"extension", "png"}},
        {{"id", "f"}, {"kind", "font"}, {"name", "New.ttf"}, {"family", "Newcomer"}, {"extension", "ttf"}},
        {{"id", "b"}, {"kind", "audio"}, {"name", "Noise"}, {"mime", "audio/wav"}, {"extension", "wav"}},
    });
    // The broken sound is listed last, so the picture and the font come before it and there is
    // something to take back.
    const QByteArray bytes = projectArchive(sampleProject(), assets,
                                            {{"assets/a.png", fixtures::makeImage(4, 4)},
                                             {"assets/f.ttf", fontBytes()},
                                             {"assets/b.wav", "RIFF but not really"}});
    bool cleared = false;
    LoadOptions lo;
    lo.store = &open;
    // Records whether the open project's file reference was dropped. After a failed open it must
    // still be in place, or the next save would no longer know its file.
    lo.clearFileRef = [&] { cleared = true; };
    // The import's own message is put behind a general opening. The file name in it, "Noise.wav",
    // is the stored name with its extension added.
    EXPECT_EQ(failureOf([&] { loadProjectBytes(bytes, {}, lo); }),
              "Some imported files couldn't be restored: Noise.wav couldn't be read as sound. Try an MP3, WAV, M4A "
              "or OGG file.");
    EXPECT_FALSE(cleared);
    EXPECT_EQ(std::make_tuple(open.assets(), open.audioAssets(), open.videoAssets(), open.fontAssets()), before);
    EXPECT_EQ(importedFontRegistry().fontFamilies(), familiesBefore);  // the half-restored font is gone again

    // A good open replaces the store's content: exactly the restored assets.
    const QByteArray fine = projectArchive(sampleProject(), Json::array({assets[0], assets[1]}),
                                           {{"assets/a.png", fixtures::makeImage(4, 4)}, {"assets/f.ttf", fontBytes()}});
    model::ProjectPtr installed;
    // Receives the finished project together with the reference set in the options, which must
    // arrive unchanged.
    lo.install = [&](const model::ProjectPtr& p, const QString& ref) {
        installed = p;
        EXPECT_EQ(ref, "ref-1");
    };
    lo.ref = "ref-1";
    const auto project = loadProjectBytes(fine, {}, lo);
    EXPECT_TRUE(cleared);
    // The project handed to install is the same one that is returned.
    EXPECT_EQ(installed, project);
    ASSERT_EQ(open.assets().size(), 1u);
    EXPECT_EQ(open.assets()[0]->name, "Pic");
    EXPECT_TRUE(open.audioAssets().empty());
    ASSERT_EQ(open.fontAssets().size(), 1u);
    // Replacing the assets also takes the old project's font out of the registry, while the newly
    // restored family stays registered.
    EXPECT_FALSE(importedFontRegistry().fontFamilies().contains("Brand Sans"));
    EXPECT_TRUE(importedFontRegistry().fontFamilies().contains("Newcomer"));
}

TEST(ProjectArchive, TemplatesJoinTheOpenAssets) {
    AssetStore store;
    fillStore(store);
    const Json assets = Json::array(
        {{{"id", "t"}, {"kind", "image"}, {"name", "Sticker"}, {"mime", "image/png"}, {"extension", "png"}}});
    ReadOptions o;
    o.store = &store;
    // Reading straight into the filled store adds to it. This is what lets a template join an open
    // project, unlike loadProjectBytes, which replaces the assets.
    readProjectArchiveJson(projectArchive(sampleProject(), assets, {{"assets/t.png", fixtures::makeImage(4, 4)}}), o);
    ASSERT_EQ(store.assets().size(), 2u);
    // The restored image is at the front, before the photo that was there already.
    EXPECT_EQ(store.assets()[0]->name, "Sticker");
    EXPECT_EQ(store.fontAssets().size(), 1u);
}

TEST(ProjectArchive, FileNameNamesTheProject) {
    // Spaces around the name are trimmed and the extension is matched without regard to case.
    EXPECT_EQ(stripProjectExtension("  Summer Sale.TOVMO"), "Summer Sale");
    // The extension is removed only at the very end of the name.
    EXPECT_EQ(stripProjectExtension("a.tovmo.zip"), "a.tovmo.zip");
    const QByteArray bytes = projectArchive(sampleProject());
    AssetStore store;
    LoadOptions options;
    options.store = &store;
    const auto project = openProjectFile({"Summer Sale.TOVMO", bytes}, "ref", options);
    EXPECT_EQ(project->name, "Summer Sale");
    EXPECT_EQ(project->version, 3);
    // Without its extension ".tovmo" leaves an empty name, so the name stored in the project is
    // kept.
    EXPECT_EQ(openProjectFile({".tovmo", bytes}, "ref", options)->name, "Sample");
    // A name of 120 characters is cut to 100.
    EXPECT_EQ(openProjectFile({QString(120, 'n') + ".tovmo", bytes}, "ref", options)->name, QString(100, 'n'));
}

// ---------------------------------------------------------------- a ZIP bomb

namespace {

// A libzip source of `size` zero bytes, made on the fly.
struct Zeros {
    zip_uint64_t size;
    // How many bytes have been handed out since the source was opened.
    zip_uint64_t pos = 0;
};

// libzip drives a source through commands, and ud is the Zeros passed to zip_source_function. That
// object must live until zip_close returns, because the data is read there and not when the entry
// is added.
zip_int64_t zerosCallback(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* z = static_cast<Zeros*>(ud);
    switch (cmd) {
    // Going back to the start lets the source be opened and read more than once.
    case ZIP_SOURCE_OPEN: z->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
        // Never hands out more than is left. At the end n is 0, which tells libzip that the data
        // is finished.
        const zip_uint64_t n = std::min(len, z->size - z->pos);
        std::memset(data, 0, n);
        z->pos += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z->size;
        // The valid bits tell libzip which fields are filled in. Without this one the size would
        // be ignored.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    // The Zeros objects belong to the test's stack, so there is nothing to free.
    case ZIP_SOURCE_FREE: return 0;
    // Declares a source that is read from front to back, so libzip doesn't ask it to seek.
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    default: return -1;
    }
}

}  // namespace

TEST(ProjectArchive, ZipBombWithFalseSizesIsRefused) {
    // Two entries of 300 MB of zeros each that declare 10 bytes.
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    // zip_close gives up the archive's hold on the source. The extra reference keeps it alive so
    // that the finished bytes can be read from it, and zip_source_free releases it afterwards.
    zip_source_keep(src);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // 300 MB is below the 500 MB limit and the two together, 600 MB, are above it. The refusal
    // therefore depends on adding up what is unpacked across entries.
    Zeros a{300u << 20}, b{300u << 20};
    const QByteArray man = text(manifest()), proj = text(sampleProject());
    zip_file_add(za, "manifest.json", zip_source_buffer(za, man.constData(), man.size(), 0), 0);
    zip_file_add(za, "project.json", zip_source_buffer(za, proj.constData(), proj.size(), 0), 0);
    zip_file_add(za, "assets/a.png", zip_source_function(za, zerosCallback, &a), 0);
    zip_file_add(za, "assets/b.png", zip_source_function(za, zerosCallback, &b), 0);
    // The entries are read and compressed here, so man, proj, a and b have to be alive up to this
    // point.
    ASSERT_EQ(zip_close(za), 0);
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    QByteArray bomb(static_cast<qsizetype>(zip_source_tell(src)), '\0');
    zip_source_seek(src, 0, SEEK_SET);
    zip_source_read(src, bomb.data(), bomb.size());
    zip_source_close(src);
    zip_source_free(src);
    // The zeros compress to less than 4 MB, so the size check on the file itself can't be what
    // refuses it.
    ASSERT_LT(bomb.size(), 4 << 20);

    // Lie about the sizes in the directory and the local headers.
    const qsizetype end = endRecord(bomb);
    qsizetype at = le32(bomb, end + 16);
    for (int i = 0; i < 4; ++i) {
        // Offset 42 of a directory entry holds the position of its local header.
        const quint32 local = le32(bomb, at + 42);
        // Entries 0 and 1 are the manifest and the project, which keep their true sizes so that
        // they can still be read.
        if (i >= 2) {
            // The uncompressed size is stored twice, at offset 24 of the directory entry and at 22
            // of the local header. Both are changed so that they agree.
            put32(bomb, at + 24, 10);
            put32(bomb, local + 22, 10);
        }
        const auto* p = reinterpret_cast<const uchar*>(bomb.constData() + at);
        // A directory entry has 46 fixed bytes, followed by the name, the extra field and the
        // comment, whose lengths are at 28, 30 and 32. For "assets/a.png" with no extra field and
        // no comment the step is 46 + 12 = 58.
        at += 46 + (p[28] | p[29] << 8) + (p[30] | p[31] << 8) + (p[32] | p[33] << 8);
    }
    // The scan knows only the declared sizes and finds the total small. The refusal below must
    // therefore come from counting the bytes while unpacking.
    EXPECT_LT(scanZipDirectory(bomb).total, 100000);
    const QString sentence = readFailure(bomb);
    EXPECT_EQ(sentence, kSafeLimit);
}
