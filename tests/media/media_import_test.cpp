/*
 * Checks media import from its parts up to the whole: sorting files by kind and size, text and
 * peak helpers, SVG cleaning, FFmpeg probing and decoding, and then files passed through
 * importFiles into an AssetStore. Nearly all input is generated, by the fixtures or as literals,
 * and the expected numbers follow from how it was made. Refusals are compared as full sentences,
 * since those are what importFiles hands back. Imported font families also live in a registry
 * outside the store, which the font test reads before and after the store is reset.
 */
#include "media/asset_store.h"
#include "media/ffmpeg_media.h"
#include "media/media_files.h"
#include "media/media_import.h"
#include "media/svg_sanitizer.h"
#include "media/media_fixtures.h"

#include <QSvgRenderer>
#include <QFile>
#include <gtest/gtest.h>

using namespace tovasco::engine;

namespace {

MediaFile file(const QString& name, const QString& type, QByteArray bytes) { return {name, type, std::move(bytes), {}}; }

// DejaVu Sans has to be installed at this path. The same bytes are imported under several file
// names, so differences between the resulting families come from the names and saved facts, not
// from the font.
QByteArray fontBytes() {
    QFile f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(MediaClassify, KindsByTypeAndExtension) {
    struct Case {
        const char* name;
        const char* type;
        bool ok;
        // Compared only in rows where ok is true; the refused rows just need some value here.
        MediaKind kind;
        const char* mime;
    };
    // The first two rows show the extension winning over a type of video/mp4. An empty type or
    // application/octet-stream leaves the choice to the extension, in any case of letters, and
    // "photo" shows that a known type is enough without one. A type that contradicts the
    // extension, such as text/plain for a.png, refuses the file.
    const Case cases[] = {
        {"clip.m4a", "video/mp4", true, MediaKind::Audio, "audio/mp4"},
        {"song.mp3", "video/mp4", true, MediaKind::Audio, "audio/mpeg"},
        {"movie.mp4", "video/mp4", true, MediaKind::Video, "video/mp4"},
        {"movie.M4V", "", true, MediaKind::Video, "video/mp4"},
        {"a.PNG", "", true, MediaKind::Image, "image/png"},
        {"a.png", "application/octet-stream", true, MediaKind::Image, "image/png"},
        {"photo", "image/jpeg", true, MediaKind::Image, "image/jpeg"},
        {"x.oga", "", true, MediaKind::Audio, "audio/ogg"},
        {"take.mov", "", true, MediaKind::Video, "video/quicktime"},
        {"a.png", "text/plain", false, MediaKind::Image, ""},
        {"notes.txt", "", false, MediaKind::Image, ""},
    };
    for (const Case& c : cases) {
        const MediaFileCheck r = classifyMediaFile(file(c.name, c.type, "x"));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.mime, QString(c.mime));
        } else {
            EXPECT_EQ(r.reason, QString(c.name) + " isn't a PNG, JPG, WebP or SVG image, an MP4, WebM or MOV video, "
                                                  "or an MP3, WAV, M4A or OGG sound.");
        }
    }
}

TEST(MediaClassify, SizeLimitsAndEmptyFiles) {
    // A megabyte is 1048576 bytes here, so 25 of them print as exactly 25.0.
    EXPECT_EQ(classifyMediaFile(file("big.png", "image/png", QByteArray(25 * 1048576, 'x'))).reason,
              "big.png is 25.0 MB. The limit is 20 MB.");
    // The limit itself is still allowed.
    EXPECT_TRUE(classifyMediaFile(file("edge.png", "image/png", QByteArray(maxImageBytes, 'x'))).ok);
    // One byte over is refused although the size rounds to the limit, so the sentence shows 50 MB
    // on both sides.
    EXPECT_EQ(classifyMediaFile(file("s.wav", "", QByteArray(maxAudioBytes + 1, 'x'))).reason,
              "s.wav is 50.0 MB. The limit is 50 MB.");
    // 200000 bytes are about 0.19 MB, which rounds the total to 100.2.
    EXPECT_EQ(classifyMediaFile(file("v.webm", "", QByteArray(maxVideoBytes + 200000, 'x'))).reason,
              "v.webm is 100.2 MB. The limit is 100 MB.");
    EXPECT_EQ(classifyMediaFile(file("none.png", "", {})).reason, "none.png is empty.");
}

TEST(MediaTexts, NamesExtensionsAndTimes) {
    EXPECT_EQ(fileExtension("Archive.TAR.GZ"), "gz");
    // With no dot in the name, the whole name in lower case is returned.
    EXPECT_EQ(fileExtension("README"), "readme");
    EXPECT_EQ(assetNameFromFileName("  Logo final.svg"), "Logo final");
    // Nothing is left once the extension is gone, so the default name is used; the next line
    // passes a default of its own.
    EXPECT_EQ(assetNameFromFileName(".png"), "Image");
    EXPECT_EQ(assetNameFromFileName(" .mp4", "Video"), "Video");
    // 65250 ms are one minute and 5.25 seconds. Negative times and NaN show as zero.
    EXPECT_EQ(formatTimecode(65250), "1:05.25");
    EXPECT_EQ(formatTimecode(-5), "0:00.00");
    EXPECT_EQ(formatTimecode(std::nan("")), "0:00.00");
    EXPECT_EQ(formatTimecode(600000), "10:00.00");
    EXPECT_EQ(formatSecondsShort(2500), "2.5s");
    EXPECT_EQ(formatSecondsShort(-100), "0.0s");
}

TEST(MediaPeaks, SlicesTakeTheLoudestChannel) {
    AudioBuffer b;  // interleaved left, right
    // Ten samples make five frames of two channels.
    b.samples = {0.1f, 0.5f, -0.9f, 0.1f, 0.2f, -2.0f, 0.3f, 0.0f, 0.0f, 0.05f};
    const auto peaks = audioPeaks(b, 2);  // r = 2.5: frames [0,2) and [2,5)
    ASSERT_EQ(peaks.size(), 2u);
    // The first slice holds 0.1, 0.5, -0.9 and 0.1. The sign is ignored and the loudest value of
    // either channel counts.
    EXPECT_FLOAT_EQ(peaks[0], 0.9f);
    EXPECT_FLOAT_EQ(peaks[1], 1.0f);  // capped
    // More peaks than frames: each slice still covers one frame.
    const auto many = audioPeaks(b, 8);
    EXPECT_EQ(many.size(), 8u);
    // The first slice is frame 0 alone, and the louder of 0.1 and 0.5 is taken.
    EXPECT_FLOAT_EQ(many[0], 0.5f);
    // Empty sound still gives the requested number of peaks, all zero.
    EXPECT_EQ(audioPeaks(AudioBuffer{}, 2000), std::vector<float>(2000, 0.0f));
}

// ---------------------------------------------------------------- SVG

TEST(SvgSanitizer, SizesFromViewBoxOr512) {
    auto a = sanitizeSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 32"><rect/></svg>)");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->contains(R"(width="64")")) << a->toStdString();
    EXPECT_TRUE(a->contains(R"(height="32")"));
    // A width without a height and without a viewBox isn't enough: both sides become 512, and the
    // width of 10 is replaced. The missing namespace is added as well.
    auto b = sanitizeSvg(R"(<svg width="10"><rect/></svg>)");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->contains(R"(width="512")")) << b->toStdString();
    EXPECT_TRUE(b->contains(R"(height="512")"));
    EXPECT_TRUE(b->contains(R"(xmlns="http://www.w3.org/2000/svg")"));
    // Each side is judged by itself: -5 is no usable width and becomes 512, while the height of
    // 20.5 is kept. Commas separate the numbers as well as spaces do.
    auto c = sanitizeSvg(R"(<svg viewBox="0,0,-5,20.5"/>)");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->contains(R"(width="512")"));
    EXPECT_TRUE(c->contains(R"(height="20.5")"));
    // When both sizes are given they win over the viewBox.
    auto d = sanitizeSvg(R"(<svg width="30" height="40" viewBox="0 0 1 1"/>)");
    EXPECT_TRUE(d->contains(R"(width="30")") && d->contains(R"(height="40")"));
}

TEST(SvgSanitizer, RemovesScriptsHandlersAndOutsideLinks) {
    // The prefix q stands for the xlink namespace, so links have to be recognised by namespace and
    // not by the usual prefix. ONCLICK and " JavaScript:" check that letter case and a leading
    // space don't matter, and data-x that the value counts whatever the attribute is called.
    const QString in = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:q="http://www.w3.org/1999/xlink" width="5" height="5" onload="alert(1)">
<script>alert(2)</script><foreignObject><div>hi</div></foreignObject>
<a href="https://example.com/x"><rect ONCLICK="x()" fill="red"/></a>
<use q:href="http://evil/x.svg#a"/><use q:href="#inside"/>
<image href="data:image/png;base64,AAAA"/><image href="file:///etc/passwd"/>
<rect style="fill:red" data-x=" JavaScript:alert(3)"/></svg>)svg";
    auto out = sanitizeSvg(in);
    ASSERT_TRUE(out);
    const std::string s = out->toStdString();
    // "alert" appears in the handler, in the script's text and in the data attribute, so it is
    // gone only if all three were removed.
    for (const char* gone : {"onload", "ONCLICK", "script", "foreignObject", "example.com", "evil", "passwd",
                             "JavaScript", "alert"})
        EXPECT_EQ(s.find(gone), std::string::npos) << gone << " in " << s;
    // Links to a place inside the same picture stay, under their own prefix.
    EXPECT_NE(s.find(R"(q:href="#inside")"), std::string::npos) << s;
    EXPECT_NE(s.find("data:image/png;base64,AAAA"), std::string::npos);
    // Only the outside address of the link is lost; the rectangle inside it remains.
    EXPECT_NE(s.find(R"(fill="red")"), std::string::npos);
}

TEST(SvgSanitizer, CleansSvgInsideDataImages) {
    // The inner picture goes in as base64 and is expected back percent-encoded, so finding the new
    // prefix already shows that it was rewritten.
    const QString inner = R"svg(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>x</script></svg>)svg";
    const QString outer = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xl=\"http://www.w3.org/1999/xlink\">"
                          "<image xl:href=\"data:image/svg+xml;base64," +
                          QString::fromLatin1(inner.toUtf8().toBase64()) + "\"/></svg>";
    auto out = sanitizeSvg(outer);
    ASSERT_TRUE(out);
    const int at = out->indexOf("data:image/svg+xml;charset=utf-8,");
    ASSERT_GE(at, 0) << out->toStdString();
    const QString rest = out->mid(at);
    // The encoded text can't contain a bare double quote, so the next one ends the attribute.
    const QString encoded = rest.left(rest.indexOf('"'));
    // 33 is the length of the prefix searched for above, up to and including the comma.
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.mid(33).toUtf8()));
    EXPECT_FALSE(decoded.contains("onload")) << decoded.toStdString();
    EXPECT_FALSE(decoded.contains("script"));
    EXPECT_TRUE(decoded.startsWith("<svg"));
    // Embedded SVG that isn't SVG is dropped with its link.
    auto bad = sanitizeSvg(R"(<svg><image href="data:image/svg+xml,%3Chtml%3E"/></svg>)");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->contains("href"));
}

TEST(SvgSanitizer, CleansEveryDataPictureThatIsNoPngJpgOrWebpAsSvg) {
    const QString handler = R"(<svg onload='x'></svg>)";
    const QString base64 = QString::fromLatin1(handler.toUtf8().toBase64());
    struct Case {
        QString href;
        bool kept;  // a cleaned picture stays; otherwise the link goes
    };
    // Odd, unknown and empty picture types are read as SVG and kept once cleaned, with base64
    // recognised behind other parameters too. The link goes when the data can't be decoded or
    // isn't SVG, as for the GIF. In the IMAGE row it goes because the start "data:image/" is
    // matched in lower case only.
    const std::vector<Case> cases{
        {"data:image/svg+xml+,%3Csvg%20onload%3D'x'%3E%3C%2Fsvg%3E", true},
        {"data:image/svg+xml@,%3Csvg%20onload%3D'x'%3E%3C%2Fsvg%3E", true},
        {"data:IMAGE/SVG+XML,%3Csvg%20onload%3D'x'%3E%3C%2Fsvg%3E", false},  // no "data:image/" link at all
        {"data:image/svg+xml ;base64," + base64, true},
        {"data:image/svg;base64," + base64, true},
        {"data:image/x-anything;charset=utf-8;base64," + base64, true},
        {"data:image/,%3Csvg%20onload%3D'x'%3E%3C%2Fsvg%3E", true},
        {"data:image/svg+xml+;base64,not base64!", false},
        {"data:image/gif;base64,R0lGODlhAQABAAAAACw=", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href.toStdString());
        auto out = sanitizeSvg("<svg><image href=\"" + c.href + "\"/></svg>");
        ASSERT_TRUE(out);
        EXPECT_FALSE(out->contains("onload")) << out->toStdString();
        const int at = out->indexOf("href=\"");
        if (!c.kept) {
            EXPECT_LT(at, 0) << out->toStdString();
            // With the link gone there is no value left to decode.
            continue;
        }
        ASSERT_GE(at, 0) << out->toStdString();
        // Both sixes are the length of href=" and skip to the start of the value.
        const QString value = out->mid(at + 6, out->indexOf('"', at + 6) - at - 6);
        const QString prefix = "data:image/svg+xml;charset=utf-8,";
        ASSERT_TRUE(value.startsWith(prefix)) << value.toStdString();
        const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(value.mid(prefix.size()).toUtf8()));
        EXPECT_TRUE(decoded.startsWith("<svg")) << decoded.toStdString();
        EXPECT_FALSE(decoded.contains("onload")) << decoded.toStdString();
    }
    // The pictures the importer decodes pass unchanged.
    for (const QString href : {"data:image/png;base64,AAAA", "data:image/jpeg;base64,AAAA", "data:image/WEBP;base64,AAAA",
                               "data:image/png ;foo=bar;base64,AAAA"}) {
        auto out = sanitizeSvg("<svg><image href=\"" + href + "\"/></svg>");
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->contains("href=\"" + href + "\"")) << out->toStdString();
    }
}

TEST(SvgSanitizer, RefusesWhatIsNotSvg) {
    EXPECT_FALSE(sanitizeSvg("<!DOCTYPE html><html><body>hi</body></html>"));
    // The rect is never closed, so this isn't well-formed XML.
    EXPECT_FALSE(sanitizeSvg("<svg><rect></svg>"));
    EXPECT_FALSE(sanitizeSvg("plain text"));
    EXPECT_FALSE(sanitizeSvg(""));
    // Single quotes stay as they are, while angle brackets, spaces and equals signs are encoded.
    EXPECT_EQ(svgDataUrl("<a b='c'>"), "data:image/svg+xml;charset=utf-8,%3Ca%20b%3D'c'%3E");
}

// ---------------------------------------------------------------- FFmpeg layer

TEST(FfmpegMedia, ProbesDisplaySizeWithSampleAspectAndRotation) {
    fixtures::VideoRecipe recipe;
    recipe.width = 64;
    recipe.height = 48;
    // Pixels twice as wide as high make the 64 coded columns 128 wide on display.
    recipe.sampleAspect = {2, 1};
    recipe.rotation = 90;
    const auto probe = probeVideoBytes(fixtures::makeVideo(recipe));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->rotation, 90);
    EXPECT_EQ(probe->codedWidth, 64);
    EXPECT_DOUBLE_EQ(probe->sampleAspect, 2.0);
    EXPECT_EQ(probe->width, 48);    // 128 x 48 turned a quarter
    EXPECT_EQ(probe->height, 128);
    // The poster already has the stretch and the rotation applied.
    EXPECT_EQ(probe->poster.size(), QSize(48, 128));
    EXPECT_EQ(probe->durationMs, 500);
    EXPECT_FALSE(probe->hasAudio);
}

// Widths that aren't a multiple of 16 make the converter's vector code write
// past the end of a row; every picture must still come out whole (the memory
// checkers see any write beyond the picture).
TEST(FfmpegMedia, FramesAtTimesForwardAndBack) {
    fixtures::VideoRecipe recipe;
    // One second of video, in which the luma steps from 16 at frame 0 through 84 at frame 10 to
    // 216 at frame 29. Encoding shifts the exact values, so below they are compared by order.
    recipe.frames = 30;
    auto dec = VideoFrameDecoder::open(fixtures::makeVideo(recipe));
    ASSERT_TRUE(dec);
    auto luma = [](const QImage& img) { return qGray(img.pixel(img.width() / 2, img.height() / 2)); };
    const QImage first = dec->frameAt(0);
    ASSERT_FALSE(first.isNull());
    const int l0 = luma(first);
    // Frame 10 is shown from 333.33 to 366.67 ms; the extra millisecond lands clearly inside it
    // and not on the edge between two frames.
    const int l10 = luma(dec->frameAt(10 * 1000.0 / 30 + 1));
    // The time reported is the start of the frame shown, not the time asked for.
    EXPECT_NEAR(dec->lastFrameMs(), 333.33, 0.5);
    const int l29 = luma(dec->frameAt(5000));  // past the end: the last picture
    EXPECT_LT(l0, l10);
    EXPECT_LT(l10, l29);
    EXPECT_EQ(luma(dec->frameAt(10 * 1000.0 / 30 + 1)), l10);  // back again: seeks
    EXPECT_EQ(luma(dec->frameAt(0)), l0);
}

TEST(FfmpegMedia, PicturesOfEveryWidthDecodeInsideTheirOwnMemory) {
    // The converter writes whole blocks; widths that are no multiple of its
    // block once made it write past the picture (the sanitizers see it).
    for (const QSize size : {QSize(540, 540), QSize(1080, 32), QSize(542, 302), QSize(200, 32), QSize(72, 32),
                             QSize(64, 48), QSize(18, 10)}) {
        fixtures::VideoRecipe recipe;
        recipe.width = size.width();
        recipe.height = size.height();
        recipe.frames = 3;
        auto dec = VideoFrameDecoder::open(fixtures::makeVideo(recipe));
        ASSERT_TRUE(dec) << size.width();
        for (int i = 0; i < 3; ++i) {
            const QImage picture = dec->frameAt(i * 1000.0 / 30 + 1);
            ASSERT_EQ(picture.size(), size);
            // The bottom right pixel is the last one converted; full opacity shows that the
            // picture was filled to its end.
            EXPECT_EQ(qAlpha(picture.pixel(size.width() - 1, size.height() - 1)), 255);
        }
    }
}

TEST(FfmpegMedia, SoundIsDecodedTo48kFloat) {
    // Mono at 44.1 kHz comes out as stereo at 48 kHz, at the same level.
    const auto sound = decodeAudioBytes(fixtures::makeWav(0.5, 1, 44100, 0.5));
    ASSERT_TRUE(sound);
    // Half a second at 48 kHz is 24000 frames. The tolerance leaves room for what resampling adds
    // or drops at the ends.
    EXPECT_NEAR(static_cast<double>(sound->frames()), 24000, 50);
    float left = 0, right = 0;
    // Samples alternate between left and right, so a frame is two steps.
    for (size_t i = 0; i + 1 < sound->samples.size(); i += 2) {
        left = std::max(left, std::fabs(sound->samples[i]));
        right = std::max(right, std::fabs(sound->samples[i + 1]));
    }
    EXPECT_NEAR(left, 0.5, 0.02);
    EXPECT_NEAR(right, 0.5, 0.02);

    fixtures::VideoRecipe recipe;
    recipe.audio = true;
    const auto track = decodeAudioBytes(fixtures::makeVideo(recipe));
    ASSERT_TRUE(track);
    // The track lasts about 24000 frames. Only a lower bound is checked, since the audio codec may
    // add or trim samples at its ends.
    EXPECT_GT(track->frames(), 20000u);
}

TEST(FfmpegMedia, OnlyAllowedContainersOpen) {
    // The AVI holds the same MPEG-4 video as an MP4 from this recipe, so the container alone
    // explains the refusal.
    fixtures::VideoRecipe avi;
    avi.container = "avi";
    EXPECT_FALSE(probeVideoBytes(fixtures::makeVideo(avi)));
    EXPECT_FALSE(probeVideoBytes(QByteArray("not a video at all")));
    EXPECT_FALSE(decodeAudioBytes(fixtures::makeImage(8, 8)));
    fixtures::VideoRecipe webm;
    webm.container = "webm";
    EXPECT_TRUE(probeVideoBytes(fixtures::makeVideo(webm)));
    fixtures::VideoRecipe mov;
    mov.container = "mov";
    EXPECT_TRUE(probeVideoBytes(fixtures::makeVideo(mov)));
}

// ---------------------------------------------------------------- importing

TEST(MediaImport, EachKindLandsInTheStoreNewestFirst) {
    AssetStore store;
    int changes = 0;
    // Counts how often the store reports a change while the files come in.
    auto conn = store.changed.connect([&] { ++changes; });
    fixtures::VideoRecipe recipe;
    recipe.audio = true;
    const QByteArray png = fixtures::makeImage(40, 20);
    const auto result = importFiles({file("a.png", "image/png", png),
                                     file("logo.svg", "", R"(<svg viewBox="0 0 64 32"><rect width="9" height="9"/></svg>)"),
                                     file("beat.wav", "audio/wav", fixtures::makeWav(1.0)),
                                     file("clip.mp4", "video/mp4", fixtures::makeVideo(recipe)),
                                     file("bad.png", "image/png", "not a picture"),
                                     file("Brand.ttf", "", fontBytes())},
                                    store);
    // Results are split by kind, each list in the order of the input; the SVG counts as an image.
    ASSERT_EQ(result.added.size(), 2u);
    ASSERT_EQ(result.audio.size(), 1u);
    ASSERT_EQ(result.video.size(), 1u);
    ASSERT_EQ(result.fonts.size(), 1u);
    EXPECT_EQ(result.errors, QStringList{"bad.png couldn't be opened as an image."});
    // One change for each file that was stored: two images, a sound, a video and a font. The bad
    // picture causes none.
    EXPECT_EQ(changes, 5);

    const auto& img = *result.added[0];
    EXPECT_EQ(img.name, "a");
    EXPECT_EQ(img.width, 40);
    EXPECT_EQ(img.height, 20);
    // The file's own bytes are kept, not a new encoding of the decoded picture.
    EXPECT_EQ(img.bytes, png);
    const auto& svg = *result.added[1];
    EXPECT_EQ(svg.width, 64);
    EXPECT_EQ(svg.height, 32);
    EXPECT_EQ(svg.mime, "image/svg+xml");
    EXPECT_TRUE(svg.bytes.startsWith("<svg viewBox"));  // as imported, before cleaning
    EXPECT_EQ(store.assets().front()->id, svg.id);        // newest first

    const auto& sound = *result.audio[0];
    EXPECT_EQ(sound.durationMs, 1000);
    EXPECT_EQ(sound.peaks.size(), 2000u);
    // At 48 kHz each of the 2000 peaks covers about 24 frames. Slice 1000 starts where the 440 Hz
    // sine crosses zero and rises to about 0.485 within the slice, inside the tolerance.
    EXPECT_NEAR(sound.peaks[1000], 0.5, 0.02);
    const auto& video = *result.video[0];
    EXPECT_EQ(video.name, "clip");
    EXPECT_EQ(video.width, 64);
    EXPECT_EQ(video.durationMs, 500);
    // Present because the recipe asked for sound; the test stops here if it is null, before it is
    // read.
    ASSERT_TRUE(video.audio);
    EXPECT_NEAR(video.audio->durationSeconds(), 0.5, 0.05);
    // The family comes from the file name and not from the font, which is DejaVu Sans. The asset's
    // name keeps its extension, unlike those of images and videos.
    EXPECT_EQ(result.fonts[0]->family, "Brand");
    EXPECT_EQ(result.fonts[0]->name, "Brand.ttf");
    EXPECT_EQ(result.fonts[0]->extension, "ttf");
}

TEST(MediaImport, RefusalSentences) {
    AssetStore store;
    fixtures::VideoRecipe recipe;
    // Each file fails for one reason of its own, and a refusal doesn't stop the files after it.
    // The errors come back in the order of the input.
    const auto result = importFiles(
        {file("x.svg", "image/svg+xml", "<html><body/></html>"), file("v.mp4", "video/mp4", "garbage bytes"),
         file("s.mp3", "audio/mpeg", "garbage bytes"), file("f.woff", "", QByteArray()),
         file("g.otf", "", QByteArray("nope, not a font file at all")), file("z.txt", "text/plain", "hi")},
        store);
    EXPECT_EQ(result.errors,
              (QStringList{"x.svg isn't a valid SVG file.",
                           "v.mp4 couldn't be opened as a video. Try an H.264 MP4 or a WebM file.",
                           "s.mp3 couldn't be read as sound. Try an MP3, WAV, M4A or OGG file.", "f.woff is empty.",
                           "g couldn't be read as a font.",
                           "z.txt isn't a PNG, JPG, WebP or SVG image, an MP4, WebM or MOV video, or an MP3, WAV, "
                           "M4A or OGG sound."}));
    EXPECT_TRUE(store.empty());
    // The header is valid but there are no samples, so this is told apart from a file that can't
    // be read.
    const auto silent = importFiles({file("quiet.wav", "", fixtures::makeWav(0))}, store);
    EXPECT_EQ(silent.errors, QStringList{"quiet.wav has no sound in it."});
}

TEST(MediaImport, VideoLengthLimit) {
    AssetStore store;
    fixtures::VideoRecipe recipe;
    recipe.width = 16;
    recipe.height = 16;
    // One frame per second turns the frame count into seconds: 600 frames are exactly ten minutes,
    // which is still allowed, and 601 are too many.
    recipe.fps = 1;
    recipe.frames = 600;
    const auto ok = importFiles({file("ten.mp4", "", fixtures::makeVideo(recipe))}, store);
    EXPECT_TRUE(ok.errors.isEmpty()) << ok.errors.join(";").toStdString();
    ASSERT_EQ(ok.video.size(), 1u);
    EXPECT_EQ(ok.video[0]->durationMs, 600000);
    recipe.frames = 601;
    const auto tooLong = importFiles({file("long.mp4", "", fixtures::makeVideo(recipe))}, store);
    EXPECT_EQ(tooLong.errors, QStringList{"long.mp4 is longer than 10 minutes, which is the limit."});
}

TEST(MediaImport, FontFamiliesAreMadeUniqueOrKeptFromTheProject) {
    AssetStore store;
    MediaFile saved = file("Inter.ttf", "", fontBytes());
    // Facts saved with a project bring back the family, weight and style in place of what the file
    // name would give.
    saved.fontFileMetadata = FontFileFacts{"Inter", 700, QString("italic")};
    MediaFile savedBrand = file("Brand.ttf", "", fontBytes());
    savedBrand.fontFileMetadata = FontFileFacts{"Brand", std::nullopt, std::nullopt};
    // The order matters: the first Brand takes the name, so the second becomes "Brand 2". The
    // saved Inter meets a built-in family and gets the suffix, while the saved Brand joins the
    // family that already has its name.
    const auto r = importFiles({file("Brand.ttf", "", fontBytes()), file("Brand.ttf", "", fontBytes()), saved,
                                savedBrand, file("big.otf", "", QByteArray(11 * 1048576, 'x'))},
                               store);
    ASSERT_EQ(r.fonts.size(), 4u);
    EXPECT_EQ(r.fonts[0]->family, "Brand");
    EXPECT_EQ(r.fonts[1]->family, "Brand 2");
    EXPECT_EQ(r.fonts[2]->family, "Inter (imported)");
    EXPECT_EQ(r.fonts[2]->weight, 700);
    EXPECT_EQ(r.fonts[2]->style, QString("italic"));
    EXPECT_EQ(r.fonts[3]->family, "Brand");  // a saved family stays one family
    EXPECT_EQ(r.errors.size(), 1);
    EXPECT_EQ(r.errors[0], "big.otf exceeds the 10 MB font limit.");
    // The extension of the name is checked, so even real font bytes are refused under .PNG.
    EXPECT_EQ(checkFontFile("logo.PNG", fontBytes()), QString("logo.PNG must be a TTF, OTF, WOFF or WOFF2 font."));

    // Removing one of two faces of a family keeps the family.
    store.removeFont(r.fonts[0]->id);
    EXPECT_TRUE(importedFontRegistry().fontFamilies().contains("Brand"));
    // Resetting the store also takes its families out of the registry, which keeps them from
    // reaching later tests.
    store.reset();
    EXPECT_FALSE(importedFontRegistry().fontFamilies().contains("Brand"));
    EXPECT_FALSE(importedFontRegistry().fontFamilies().contains("Brand 2"));
}

TEST(AssetStore, ListsLookupsAndMoves) {
    AssetStore a, b;
    auto img = [](const char* id) {
        auto x = std::make_shared<ImageAsset>();
        x->id = id;
        return ImageAssetPtr(x);
    };
    a.add(img("1"));
    a.add(img("2"));
    EXPECT_EQ(a.assets().front()->id, "2");
    EXPECT_EQ(a.getImageAsset("1")->id, "1");
    // An unknown id gives null and isn't an error.
    EXPECT_EQ(a.getImageAsset("nope"), nullptr);
    b.add(img("3"));
    // The other store's images go in front of those already here, and the other store is left
    // empty.
    a.takeFrom(b);
    EXPECT_TRUE(b.empty());
    ASSERT_EQ(a.assets().size(), 3u);
    EXPECT_EQ(a.assets()[0]->id, "3");
    b.add(img("4"));
    // Unlike takeFrom, this drops the images that were here before.
    a.replaceWith(b);
    ASSERT_EQ(a.assets().size(), 1u);
    EXPECT_EQ(a.assets()[0]->id, "4");
    a.remove("4");
    EXPECT_TRUE(a.empty());
}

TEST(AssetStore, ARecordsCopyKeepsOrderAndOutlivesChangesToTheStore) {
    AssetStore store;
    for (const char* id : {"1", "2"}) {
        auto x = std::make_shared<ImageAsset>();
        x->id = id;
        store.add(x);
    }
    auto font = std::make_shared<FontAsset>();
    font->id = "f";
    font->bytes = "font bytes";
    store.addFont(font);
    // Taken before the removals below, so the copy must go on listing what the store has lost.
    const std::shared_ptr<AssetStore> copy = assetRecordsCopy(store);
    store.remove("1");
    store.removeFont("f");
    ASSERT_EQ(copy->assets().size(), 2u);
    EXPECT_EQ(copy->assets()[0]->id, "2");  // newest first, as in the store
    EXPECT_EQ(copy->assets()[1]->id, "1");
    ASSERT_NE(copy->getFontAsset("f"), nullptr);
    EXPECT_EQ(copy->getFontAsset("f")->bytes, QByteArray("font bytes"));
    // The test never sets a face, so the copy has to carry the default of 0.
    EXPECT_EQ(copy->getFontAsset("f")->face, 0u);
}
