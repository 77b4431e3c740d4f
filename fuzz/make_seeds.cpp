// Writes a small seed corpus: make_seeds <folder>; creates one subfolder per
// target: archive, svg, json, sheet, picture, media and captions.
#include "document/factories.h"
#include "files/archive_helpers.h"
#include "files/project_archive.h"
#include "files/project_json.h"
#include "files/project_schema.h"
#include "fuzz_support.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

using namespace tovasco::engine;

namespace {

// Ends the program with code 1 when the file can't be opened or takes fewer bytes than given. The
// folder must already exist, since QFile doesn't create it.
void save(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "can't write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Encodes a 6 by 4 red picture in memory; the buffer writes straight into the returned bytes.
QByteArray png() {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    fuzz_support::startQt();
    const QString root = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates the root and accepts folders that already exist, so the program can run
    // again over an earlier corpus.
    for (const char* folder : {"archive", "svg", "json", "sheet", "picture", "media", "captions"})
        QDir().mkpath(root + "/" + folder);

    const auto project = tovasco::model::createProject();
    AssetStore empty;
    save(root + "/archive/empty.tovmo", writeProjectArchive(*project, {}, empty));

    // The second file has no media type, only its .svg name and its content. Both archives are
    // written from the same project, so the store is what differs between them.
    AssetStore store;
    importFiles({{"a.png", "image/png", png(), {}},
                 {"b.svg", "", R"(<svg viewBox="0 0 8 8"><rect width="4" height="4"/></svg>)", {}}},
                store);
    save(root + "/archive/images.tovmo", writeProjectArchive(*project, {}, store));

    // In order: a plain picture; a handler, a script and an outside link next to a local "#i"
    // link; an embedded SVG with its own handler, beside a foreignObject; and a DOCTYPE entity
    // with CDATA. The second needs the svg raw string delimiter because its onload value contains
    // the characters that would end a plain raw string.
    const char* svgs[] = {
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 32"><rect width="9" height="9"/></svg>)",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:l="http://www.w3.org/1999/xlink" onload="x()"><script>a()</script><use l:href="http://e/x"/><a href="#i"><circle r="3"/></a></svg>)svg",
        R"(<svg><image href="data:image/svg+xml,%3Csvg%20onload%3D'x'%3E%3C%2Fsvg%3E"/><foreignObject><p>t</p></foreignObject></svg>)",
        R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aa">]><svg width="1" height="2">&a;<![CDATA[x]]></svg>)",
    };
    int n = 0;
    for (const char* s : svgs) {
        save(root + "/svg/seed" + QString::number(n) + ".svg", QByteArray(s));
        // The counter moves on only in this second save, so both folders get the same number for
        // the same text, seed0 to seed3.
        save(root + "/picture/seed" + QString::number(n++) + ".svg", QByteArray(s));
    }
    save(root + "/picture/gradient.svg",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20"><defs><linearGradient id="g">)svg"
         R"svg(<stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/></linearGradient></defs>)svg"
         R"svg(<rect width="40" height="20" fill="url(#g)"/><text x="2" y="14" font-size="10">Hi</text>)svg"
         R"svg(<path d="M0 0 L40 20 Q20 0 0 20Z" stroke="#000" fill="none"/></svg>)svg");

    // Project documents: a new project, a document with every kind of asset
    // reference, and an old one with fields that migration repairs.
    // Each is read the way the target reads it, so that the seeds reach past the checks.
    auto saveDocument = [&](const QString& name, const Json& document) {
        // Only the verdict counts here: the migrated result is dropped and the document is saved
        // as built, so the old fields still reach migration in the target.
        try {
            validateProjectJson(document);
        } catch (const ProjectFileError& e) {
            std::fprintf(stderr, "seed %s is refused: %s\n", qPrintable(name), qPrintable(e.sentence()));
            std::exit(1);
        }
        save(root + "/json/" + name, dumpProjectJson(document));
    };
    saveDocument("new.json", projectToFileJson(*project));
    Json sample = archive_helpers::sampleProject();
    saveDocument("sample.json", sample);
    // A copy, so the edits below leave the sample as it was saved.
    Json old = sample;
    old["version"] = 1;
    old.erase("audioClips");
    // A reference into the old document, so these edits land in it directly. It must not be used
    // after the push_back below, which can move the layers in memory.
    Json& layer = old["frames"][0]["layers"][2];
    layer["shadow"]["opacity"] = 0.25;
    layer["blendMode"] = "plus";
    layer["fill"] = Json{{"type", "linear-gradient"}, {"angle", 90},
                         {"stops", Json::array({Json{{"color", "#ABC"}, {"offset", 0}},
                                                Json{{"color", "red"}, {"offset", 1}}})}};
    layer["extraFills"] = Json::array({Json{{"type", "solid"}, {"color", "#fff"}}, Json{{"type", "bad"}}});
    // Starts from a copy of the first layer to keep the fields layers share, then gets its own id
    // and type and loses the picture's assetId.
    Json text = old["frames"][0]["layers"][0];
    text["id"] = "t1";
    text["type"] = "text";
    text.erase("assetId");
    text["text"] = "Hello world";
    text["font"] = Json{{"family", "Inter"}, {"weight", 700}, {"size", 48}, {"lineHeight", 1.2},
                        {"letterSpacing", 0}, {"italic", false}};
    // "Hello world" has 11 characters. The first mark covers "Hello"; the second overlaps it,
    // starts at a fraction and ends far past the text.
    text["marks"] = Json::array({Json{{"from", 0}, {"to", 5}, {"style", Json{{"weight", 400}}}},
                                 Json{{"from", 3.5}, {"to", 99}, {"style", Json{{"italic", true}}}}});
    // Copied after the edits to the third layer, so the group carries the same shadow, blend mode
    // and fills, and those old values occur twice in the document.
    Json group = old["frames"][0]["layers"][2];
    group["id"] = "g1";
    group["type"] = "group";
    // The text layer is copied in here, so it has to be complete by now; later changes to it would
    // not reach the group.
    group["children"] = Json::array({text});
    group["component"] = Json{{"id", "c1"}, {"main", true}};
    old["frames"][0]["layers"].push_back(group);
    old["frames"][0]["camera"] = Json{{"preset", "zoom-in"}, {"strength", 1}, {"startMs", 0}, {"durationMs", 500},
                                      {"easing", Json{{"type", "linear"}}}};
    // The id matches the component named by the group above, so that reference has an entry to
    // point to.
    old["components"] = Json::array({Json{{"id", "c1"}, {"name", "Card"}}});
    saveDocument("old.json", old);

    // Spreadsheets: commas, semicolons and tabs, quotes, a byte order mark.
    save(root + "/sheet/basic.csv", "\xEF\xBB\xBFtitle,photo,price,File name\nSummer,a.png,$5,one\nWinter,photo.jpg,9,two\n");
    // The first quoted cell holds doubled quotes and the separator itself, and stands for: A
    // "quoted"; text. The second holds a line break, so a row spans two lines of the file.
    save(root + "/sheet/quoted.csv", "Title;Date\r\n\"A \"\"quoted\"\"; text\";2026-01-01\r\n\"multi\nline\";x\r\n");
    // The target passes every input as sheet.csv, so the .tsv ending never reaches the reader. The
    // rows have empty cells, and a picture name with spaces around it that isn't among the
    // target's pictures.
    save(root + "/sheet/tabs.tsv", "photo\ttitle\tdate\n missing.png \t\t\n\tB\t\n");

    // Media: tiny videos in each container and a short sound.
    fixtures::VideoRecipe recipe;
    recipe.width = 32;
    recipe.height = 24;
    recipe.frames = 3;
    save(root + "/media/clip.mp4", fixtures::makeVideo(recipe));
    // The recipe is reused, so settings add up: this clip differs from the first only in its
    // container, while the turned one below also gains sound and rotation and keeps the size and
    // frame count.
    recipe.container = "webm";
    save(root + "/media/clip.webm", fixtures::makeVideo(recipe));
    recipe.container = "mov";
    recipe.audio = true;
    recipe.rotation = 90;
    save(root + "/media/turned.mov", fixtures::makeVideo(recipe));
    save(root + "/media/beep.wav", fixtures::makeWav(0.02, 1, 8000));
    // Subtitles: SRT with numbers and CR LF, WebVTT with a header, notes,
    // settings, tags and entities, and blocks that can't be read.
    save(root + "/captions/basic.srt",
         "\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,500\r\n<i>Hello</i> &amp; bye\r\n\r\n"
         "2\r\n00:00:02,5 --> 00:00:04,25\r\n{\\an8}Second\r\nline\r\n");
    // The cue at one hour stands before the one at four seconds, so the file order differs from
    // the sorted order the captions target checks. The last block counts 61 seconds, and hours
    // appear both with one digit and left out.
    save(root + "/captions/basic.vtt",
         "WEBVTT - title\n\nNOTE a note\n\nSTYLE\n::cue { color: red }\n\n"
         "00:01.000 --> 00:03.000 align:start position:10%\n<c.yellow>Hi</c> &lt;there&gt;\n\n"
         "intro\n1:00:00.5 --> 1:00:01.000\nLate cue\n\n"
         "a\nb\n00:04.000 --> 00:05.000\nThird line timing\n\n00:61.000 --> 00:62.000\nBad\n");
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
