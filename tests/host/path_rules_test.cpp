/*
 * Checks the text rules behind the file commands: decoding headers, finding an extension, judging
 * paths and export names, and choosing a free name for an export. Most of it is tables of input
 * and expected output, where an empty error means the input was accepted. Only the free-name test
 * creates files, in a temporary folder.
 */
#include "host/path_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tovasco::host;

// Escapes are turned into bytes first and the result is then read as UTF-8, so a character may be
// spread over several escapes. Bytes that don't form valid UTF-8 become U+FFFD instead of causing
// an error.
TEST(PercentDecodeLossy, DecodesEscapesAndKeepsEverythingElse) {
    struct Case {
        QByteArray in;
        QString out;
    };
    // Decoding goes over the text once: "%25%23" gives "%#", and a decoded percent sign doesn't
    // start a new escape. In "%%41" the first percent sign has no two hex digits after it and
    // stays, then "%41" gives "A".
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a%20b", "a b"},
        {"%2Fhome%2Fu%C3%BC%25%23.tovmo", QString::fromUtf8("/home/uü%#.tovmo")},
        {"100%", "100%"},
        {"a%2", "a%2"},          // one character after the "%" at the very end
        {"a%zzb", "a%zzb"},      // not hex
        {"%4a%4A", "JJ"},         // either case of hex digits
        {"%%41", "%A"},
        {"%FF", QString(QChar(0xFFFD))},
        {"%C3", QString(QChar(0xFFFD))},
        {"%E2%82x", QString(QChar(0xFFFD)) + "x"},  // a truncated sequence is one replacement
        {"%F0%9F%98%80", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"%ED%A0%80", QString(3, QChar(0xFFFD))},   // an encoded surrogate is never valid
        {"%00", QString(QChar(0))},
    };
    for (const Case& c : cases) EXPECT_EQ(percent_decode_lossy(c.in), c.out) << c.in.constData();
}

TEST(ReadTextHeader, MissingBadAndDecoded) {
    // The check looks at the raw bytes before decoding. A tab passes, while newline, 0x7F and
    // unescaped non-ASCII bytes are refused; the same letters written as escapes are fine.
    QMap<QByteArray, QByteArray> headers{{"x-path", "%2Ftmp%2Fa%20b.tovmo"}, {"x-name", "caf\xC3\xA9.mp4"},
                                         {"x-folder", "a\tb%"}};
    EXPECT_EQ(read_text_header(headers, "x-path").value(), "/tmp/a b.tovmo");
    // The lone percent sign at the end is no valid escape and is kept, not reported as an error.
    EXPECT_EQ(read_text_header(headers, "x-folder").value(), "a\tb%");
    EXPECT_EQ(read_text_header(headers, "x-name").error(), "Bad x-name header.");
    headers["x-name"] = QByteArray("a\nb");
    EXPECT_EQ(read_text_header(headers, "x-name").error(), "Bad x-name header.");
    headers["x-name"] = QByteArray("a\x7f");
    EXPECT_EQ(read_text_header(headers, "x-name").error(), "Bad x-name header.");
    EXPECT_EQ(read_text_header({}, "x-path").error(), "Missing x-path header.");
}

TEST(ReadTextHeader, EncodedPathsArriveUnchanged) {
    // The slash is escaped as well, so a path travels as one opaque value. The percent sign must
    // be, or text such as "%20" in a file name would come back as a space.
    EXPECT_EQ(tovasco::engine::HostRequest::encodeHeaderValue("a-_.!~*'()b c/%#"), "a-_.!~*'()b%20c%2F%25%23");
    // The emoji takes two UTF-16 units and four UTF-8 bytes, so it also covers characters beyond
    // the basic plane.
    const QString path = QString::fromUtf8("/home/zoë/My Work 100% #1/ünïcødé 😀.tovmo");
    const auto request = tovasco::engine::makeWriteFileRequest(path, "x");
    EXPECT_EQ(read_text_header(request.headers, "x-path").value(), path);
}

// A leading dot belongs to the name, so ".mp4" has no extension, and a dot in a parent folder
// doesn't count. A slash at the end is ignored.
TEST(LowercaseExtension, LastComponentAfterLastDot) {
    EXPECT_EQ(lowercase_extension("/w/Demo.TOVMO"), "tovmo");
    EXPECT_EQ(lowercase_extension("/w/a.b.Mp4"), "mp4");
    EXPECT_EQ(lowercase_extension("/w.d/name"), std::nullopt);
    EXPECT_EQ(lowercase_extension("/w/.mp4"), std::nullopt);
    EXPECT_EQ(lowercase_extension("/w/a.tovmo/"), "tovmo");
    EXPECT_EQ(lowercase_extension("/w/.."), std::nullopt);
    EXPECT_EQ(lowercase_extension("/"), std::nullopt);
    // Lowercasing touches ASCII letters alone: "MP" changes, "Ä" stays.
    EXPECT_EQ(lowercase_extension(QString::fromUtf8("/w/a.ÄMP4")), QString::fromUtf8("Ämp4"));
}

TEST(ValidateUserPath, RefusalsInCheckOrder) {
    const QString writable = "Files of this type can't be used here. Allowed: tovmo, mp4, webm, gif, png, jpg, jpeg, zip, json.";
    struct Case {
        QString text;
        QString error;  // empty: accepted
    };
    // Blank text counts as no file, but other text isn't trimmed: the space before "/tmp" makes
    // that path relative. A NUL falls under the full-path message, and a backslash neither starts
    // a full path nor separates folders.
    const Case cases[] = {
        {"", "No file was chosen."},
        {"   \t ", "No file was chosen."},
        {"a.txt", "The file location must be a full path."},  // the path rule comes before the type
        {"Demo.tovmo", "The file location must be a full path."},
        {" /tmp/a.tovmo", "The file location must be a full path."},
        {"\\tmp\\a.tovmo", "The file location must be a full path."},
        {QString("/tmp/a") + QChar(0) + "b.tovmo", "The file location must be a full path."},
        {"/tmp/a.txt", writable},
        {"/tmp/a", writable},
        {"/tmp/.zip", writable},
        {"/tmp/Work/Demo.TOVMO", ""},
        {"/tmp/clip.JPEG", ""},
        {"/tmp/a\\b.json", ""},
    };
    for (const Case& c : cases) {
        const auto r = validate_user_path(c.text, writableExtensions());
        EXPECT_EQ(r.error(), c.error) << c.text.toStdString();
        if (c.error.isEmpty()) {
            // An accepted path comes back exactly as given, with its upper-case letters and
            // backslashes.
            EXPECT_EQ(r.value(), c.text);
        }
    }
    // An mp4 is writable but not a project, so the list passed in decides, and the message names
    // that list.
    EXPECT_EQ(validate_user_path("/tmp/a.mp4", projectExtensions()).error(),
              "Files of this type can't be used here. Allowed: tovmo.");
}

TEST(ValidateExportName, Refusals) {
    const QString bad = "That file name can't be used.";
    const QString type = "Files of this type can't be saved here.";
    // Stricter than the path rule: a backslash or colon is refused here. "a/b.mp4" has an allowed
    // type, so its message comes from the name check, while ".mp4" is a valid name without an
    // extension and fails on type.
    const std::pair<QString, QString> cases[] = {
        {"", bad}, {"a/b.mp4", bad}, {"a\\b.mp4", bad}, {"c:clip.mp4", bad}, {".", bad}, {"..", bad},
        {QString("clip") + QChar(0) + ".mp4", bad}, {"clip.mov", type}, {"clip", type}, {".mp4", type},
        {"clip.MP4", ""}, {"frames.zip", ""}, {"report.json", ""},
    };
    for (const auto& [name, error] : cases) EXPECT_EQ(validate_export_name(name).error(), error) << name.toStdString();
}

TEST(UniqueExportPath, TakesTheFirstFreeNumber) {
    QTemporaryDir dir;
    const QString d = dir.path();
    EXPECT_EQ(unique_export_path(d, "clip.mp4"), d + "/clip.mp4");
    for (const char* name : {"clip.mp4", "clip (2).mp4"}) {
        QFile f(d + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(unique_export_path(d, "clip.mp4"), d + "/clip (3).mp4");
    // A slash at the end of the folder must not be doubled in the result.
    EXPECT_EQ(unique_export_path(d + "/", "clip.mp4"), d + "/clip (3).mp4");
    QFile g(d + "/clip.MP4");
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // The existing "clip (2).mp4" doesn't block this name, because the two differ in case. This
    // expects a case-sensitive file system.
    EXPECT_EQ(unique_export_path(d, "clip.MP4"), d + "/clip (2).MP4");
    // A dangling symlink counts as taken: the name is not free.
    ASSERT_TRUE(QFile::link(d + "/nowhere", d + "/link.png"));
    // QFile::exists follows links and would report this one as absent, so the search has to look
    // at the link itself.
    EXPECT_EQ(unique_export_path(d, "link.png"), d + "/link (2).png");
}
