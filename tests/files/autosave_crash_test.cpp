// A program killed while it writes recovery copies must leave a complete
// copy behind. The test starts this same test program again as a child that
// writes copies in a loop, kills it at random moments, and checks the store.

#include "project_flows_fixture.h"


#include <QProcess>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace tovasco::engine;
using namespace tovasco::engine::testing;
using tovasco::model::Json;

namespace {

// Carries the store's path from the parent to the child. When it isn't set, as in a normal run of
// all tests, the child test skips itself.
constexpr const char* kChildVariable = "TOVASCO_AUTOSAVE_CRASH_DB";

// The content depends on seq alone, and the size jumps between 64 KiB and a little over 3 MiB, so
// kills land in writes of very different lengths. For seq 1 the size is 65536 + 7919 = 73455
// bytes. The noise hardly compresses, which keeps the archive about as large as the payload.
QByteArray payloadFor(quint32 seq) {
    const qsizetype size = 64 * 1024 + qsizetype((seq * 7919u) % (3u * 1024 * 1024));
    QByteArray bytes(size, Qt::Uninitialized);
    // The + 1 gives seq 0 a usable start: from a state of zero the shifts below would produce
    // nothing but zeros.
    quint32 x = seq * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Each byte is mixed into the running value, so moved or changed bytes show up as well as missing
// ones. The cast to quint8 keeps bytes above 0x7f from being sign-extended.
quint32 checksum(const QByteArray& bytes) {
    quint32 h = 2166136261u;
    for (char c : bytes) h = (h ^ quint8(c)) * 16777619u;
    return h;
}

// Three copies in a row share a video: 3, 4 and 5 all give clip-1. The loop thus mixes copies that
// bring a new video with copies that refer to one used before.
QString videoIdFor(quint32 seq) { return QString("clip-%1").arg(seq / 3); }
// The size uses the same seq / 3 as the id, so one id has one size and the parent can work it out
// from seq. For 3 to 5 it is 524288 + 100000 = 624288.
qsizetype videoSizeFor(quint32 seq) { return 512 * 1024 + qsizetype(seq / 3 % 5) * 100000; }

// The project entry records the size and checksum of the payload entry, so the parent can tell
// from the copy alone whether its parts belong together. The video is marked external and its
// bytes are left out of the archive.
QByteArray crashArchive(quint32 seq, const QByteArray& payload) {
    Json manifest = {{"format", "tovasco-motion"}, {"formatVersion", 3}, {"appVersion", "1.0.2"},
                     {"savedAt", isoNow(QDateTime::currentMSecsSinceEpoch()).toStdString()}};
    Json project = {{"version", 3}, {"id", "crash"}, {"name", "Crash test"}, {"seq", seq},
                    {"payloadSize", payload.size()}, {"payloadHash", checksum(payload)}};
    Json assets = Json::array({
        {{"id", "payload"}, {"kind", "image"}, {"name", "Payload"}, {"mime", "image/png"}, {"extension", "png"}},
        {{"id", videoIdFor(seq).toStdString()}, {"kind", "video"}, {"name", "Clip"}, {"mime", "video/mp4"},
         {"extension", "mp4"}, {"external", true}},
    });
    return makeZip({{"manifest.json", QByteArray::fromStdString(manifest.dump())},
                    {"project.json", QByteArray::fromStdString(project.dump())},
                    {"assets/payload.png", payload},
                    {"assets.json", QByteArray::fromStdString(assets.dump())}});
}

std::optional<quint32> storedSeq(KeyvalStore& store) {
    const auto copy = readAutosave(store);
    if (!copy) return std::nullopt;
    const auto project = readZipEntry(*copy, "project.json");
    if (!project) return std::nullopt;
    return Json::parse(project->toStdString())["seq"].get<quint32>();
}

// Runs only as the crash test's child.
TEST(AutosaveCrashChild, WritesCopiesUntilKilled) {
    const QByteArray path = qgetenv(kChildVariable);
    if (path.isEmpty()) GTEST_SKIP() << "only runs as the child of the crash test";
    KeyvalStore store(QString::fromLocal8Bit(path));
    StoredVideos videos(store);
    AutosaveQueue queue(store, videos);
    std::printf("started\n");
    std::fflush(stdout);
    // Numbering goes on from the stored copy. Starting at 1 after each kill would put lower
    // numbers in the store than the parent has already seen acknowledged.
    for (quint32 seq = storedSeq(store).value_or(0) + 1;; ++seq) {
        AutosaveSnapshot snapshot;
        snapshot.videos = {{videoIdFor(seq), QByteArray(videoSizeFor(seq), char('a' + seq % 26))}};
        snapshot.writeArchive = [seq] { return crashArchive(seq, payloadFor(seq)); };
        const AutosaveOutcome outcome =
            queue.autosaveProject(snapshot, FileRef{"Crash.tovmo", "/projects/Crash.tovmo"}).result();
        ASSERT_TRUE(outcome.ok);
        // Printed after the outcome is known, so the line is a promise that this copy is stored.
        // The flush is needed because output to a pipe is buffered and a killed process loses its
        // buffer.
        std::printf("wrote %u\n", seq);
        std::fflush(stdout);
    }
}

TEST(AutosaveCrash, ACompleteCopySurvivesEveryKill) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/keyval-store.sqlite";
    // A fixed seed repeats the same sequence of delays in each run, though where a kill lands
    // still depends on the machine.
    std::mt19937 random(20261219);
    // The highest number reported so far, kept across the rounds: a later round must not find an
    // older copy.
    quint32 acknowledged = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=AutosaveCrashChild.WritesCopiesUntilKilled"});
        ASSERT_TRUE(child.waitForStarted(30000));
        // The first round waits for a finished copy; later ones may kill the
        // child while it is still opening the store.
        const QByteArray awaited = round == 0 ? "wrote" : "started";
        // Output is collected because the awaited word may arrive split over several reads.
        QByteArray out;
        while (!out.contains(awaited)) {
            ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
            out += child.readAllStandardOutput();
        }
        QThread::msleep(random() % 60);
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        // The child may have reported more copies between the last read and the kill; those lines
        // count too.
        out += child.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("wrote ")) acknowledged = std::max(acknowledged, line.mid(6).toUInt());
        }

        // Opened after the child has ended and closed at the end of the round, so the next child
        // doesn't share the store with the parent.
        KeyvalStore store(path);
        const auto copy = readAutosave(store);
        ASSERT_TRUE(copy.has_value()) << "round " << round;
        const auto projectText = readZipEntry(*copy, "project.json");
        ASSERT_TRUE(projectText.has_value()) << "round " << round;
        const Json project = Json::parse(projectText->toStdString());
        const quint32 seq = project["seq"].get<quint32>();
        // A higher number is fine: the child can be killed after storing a copy but before
        // printing its line.
        EXPECT_GE(seq, acknowledged) << "a copy the child reported as written was lost";
        const auto payload = readZipEntry(*copy, "assets/payload.png");
        ASSERT_TRUE(payload.has_value());
        EXPECT_EQ(payload->size(), project["payloadSize"].get<qsizetype>());
        EXPECT_EQ(checksum(*payload), project["payloadHash"].get<quint32>());
        EXPECT_EQ(readAutosaveFileRef(store), (FileRef{"Crash.tovmo", "/projects/Crash.tovmo"}));
        // The copy's external video is in the store, whole.
        EXPECT_EQ(store.sizeOf(QString(storedVideoKeyPrefix) + videoIdFor(seq)), videoSizeFor(seq));
        EXPECT_EQ(readZipEntry(*copy, "manifest.json").has_value(), true);
    }
    // Guards against a run in which no line was parsed, where the comparison above would hold for
    // any copy.
    EXPECT_GT(acknowledged, 0u);
}

}  // namespace
