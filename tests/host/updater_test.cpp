/*
 * Checks the updater from its pure parts up to the whole flow: version order, manifest reading,
 * minisign verification, swapping the program file, and then an UpdateController over a
 * NetworkUpdater. The flow tests fetch from a local HTTP server, sign with a key pair made for the
 * test and install into a temporary folder, so results can be read back as request counts, signals
 * and file bytes. Signatures made by the minisign tool pin down the verifier, which in turn checks
 * the tests' own signer. Network steps need Qt's event loop, so the tests wait with QTRY macros
 * and qWait, which keep it running.
 */
#include "host/updater.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>

using namespace tovasco::host;

namespace {

// ---------------------------------------------------------------- helpers

// A minisign key pair made for the test.
struct TestKey {
    // The three buffers get their full size here because libsodium writes straight into them. The
    // key id goes into both the public key and each signature, which is how a signature names its
    // key.
    QByteArray keyId = QByteArray(8, '\0');
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    TestKey() {
        // sodium_init returns 1 when the library was already set up, as for a second TestKey, so
        // only a negative result is a failure. EXPECT is used because an ASSERT can't return from
        // a constructor.
        EXPECT_GE(sodium_init(), 0);
        randombytes_buf(keyId.data(), static_cast<size_t>(keyId.size()));
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }

    // The setting's form: the Base64 of the public-key file.
    QString setting() const {
        // The key line holds 2 + 8 + 32 = 42 bytes: algorithm, key id and public key. It is Base64
        // inside the file, and the whole file is then encoded once more.
        const QByteArray file = "untrusted comment: minisign public key " + keyId.toHex().toUpper() + "\n" +
                                ("Ed" + keyId + publicKey).toBase64() + "\n";
        return QString::fromLatin1(file.toBase64());
    }

    QByteArray sign(const QByteArray& message) const {
        QByteArray sig(crypto_sign_BYTES, '\0');
        // The length pointer may be null, since a detached signature fills exactly
        // crypto_sign_BYTES.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }

    // A minisign signature file of `data` ("ED" prehashes it with BLAKE2b-512),
    // as the manifest carries it (Base64 of the file).
    QString signatureOf(const QByteArray& data, const QByteArray& algorithm = "ED",
                        const QByteArray& comment = "timestamp:1766000000\tfile:tovasco-motion") const {
        QByteArray message = data;
        // With "ED" the 64-byte hash is signed in place of the data; with any other value the data
        // itself is. Resizing detaches message from data, so the hash is written to its own buffer
        // while data is still being read.
        if (algorithm == "ED") {
            message.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(reinterpret_cast<unsigned char*>(message.data()), crypto_generichash_BYTES_MAX,
                               reinterpret_cast<const unsigned char*>(data.constData()),
                               static_cast<unsigned long long>(data.size()), nullptr, 0);
        }
        // The file has two signatures. The first covers the message and is packed with algorithm
        // and key id, 2 + 8 + 64 = 74 bytes. The second covers the first signature plus the bare
        // comment text, without its "trusted comment: " prefix or line end, so the comment can't
        // be changed on its own.
        const QByteArray signature = sign(message);
        const QByteArray file = "untrusted comment: signature from minisign secret key\n" +
                                (algorithm + keyId + signature).toBase64() + "\ntrusted comment: " + comment + "\n" +
                                sign(signature + comment).toBase64() + "\n";
        return QString::fromLatin1(file.toBase64());
    }
};

// A tiny HTTP server on 127.0.0.1: fixed answers by path, and a count of
// the requests each path got.
class TinyHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    TinyHttpServer() {
        // Port 0 lets the system pick a free port, so test runs don't collide; url() reads back
        // the port that was given.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        // One newConnection signal may stand for several waiting sockets, so the queue is emptied
        // each time.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    // Replaces an earlier answer for the same path. The answer is looked up per request, so a test
    // can change it between two checks.
    void answer(const QString& path, Answer a) { answers_[path] = std::move(a); }
    // A path that was never asked for counts as 0.
    int requests(const QString& path) const { return requests_.value(path); }

private:
    void serve(QTcpSocket* socket) {
        // A request may arrive in pieces, so its bytes gather in a buffer shared with the handler,
        // which lives as long as the socket's connection does.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // The blank line ends the headers. Nothing is answered before it, and a request body
            // is not looked at.
            if (!buffer->contains("\r\n\r\n")) return;
            // "GET /motion/1.1.0 HTTP/1.1" splits into three parts, of which the second is the
            // path.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
            // Counted before the lookup, so a request that ends in 404 is counted too.
            requests_[path] += 1;
            const Answer a = answers_.value(path, Answer{404, "not here"});
            socket->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: " +
                          QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
            // Closes only after the pending bytes are written, so a large body isn't cut off.
            socket->disconnectFromHost();
        });
        // Frees the socket once the connection ends; otherwise it would stay until the server is
        // destroyed.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer server_;
    QHash<QString, Answer> answers_;
    QHash<QString, int> requests_;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    // The marker keeps a file that can't be opened apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    QFile f(path);
    // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Set explicitly after writing, so the mode doesn't depend on the umask of the test run.
    f.setPermissions(permissions);
}

QStringList entries(const QString& dir) {
    // Hidden and system entries are listed as well, so a temporary file left beside the program
    // would show up. Sorting by name allows comparison with a fixed list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

QByteArray manifest(const QString& version, const QUrl& url, const QString& signature) {
    // The entry is filed under updaterTarget(), so it matches whatever system the test runs on.
    // All four values go in with one arg call, so a percent sign in an address isn't taken for a
    // place marker. They are not escaped for JSON.
    return QStringLiteral(R"({"version": "%1", "notes": "Faster export.", "pub_date": "2026-12-01T10:00:00Z",
        "platforms": {"%2": {"url": "%3", "signature": "%4"}}})")
        .arg(version, updaterTarget(), url.toString(), signature)
        .toUtf8();
}

// Keys and signatures made by the minisign tool itself (minisign 0.11), so the
// format read here is the real one and not only our own idea of it.
const char kMinisignPublicKey[] =
    "untrusted comment: minisign public key F0CEFF3796665E5B\n"
    "RWRbXmaWN//O8JNQNsb0ABd6XIBH+aEB/RFkFfYYkx9R9f4W6bryobvq\n";
// The line end belongs to the signed bytes. Both signatures below are over this text, one of its
// hash and one of the text itself.
const char kMinisignData[] = "Tovasco Motion 1.1.0 program\n";
const char kMinisignPrehashed[] =
    "untrusted comment: signature from minisign secret key\n"
    "RURbXmaWN//O8ClmZhU/e5H4kCWem3Ex6xHBREWUW0kZAPqyXYwhGqGpptWBRVScW44DlNqsPU9/8qmcA/NNgH4p+AtUiy5dsQw=\n"
    "trusted comment: file:program.bin\n"
    "7n0ZH+5D0KcYyLm4wfjzq0h94Q7N275aJgvBJpsg8kNleMIAWbkMYvqlgigKmSZajojMNzj3mw04SY3NIqb9Dw==\n";
const char kMinisignLegacy[] =
    "untrusted comment: signature from minisign secret key\n"
    "RWRbXmaWN//O8CRZihC5GEbAghW2z+qA6e3UWi0dQzNmmuArSOohFjXIiQmT4pHbcCLXY8NSwrm/BWgckh3aVDHbACWaAy2biws=\n"
    "trusted comment: file:program.bin\n"
    "jLTjvsnxaImIk3F9RHWqajpzCjMmnDrcmoh3yB+mHphLRXmWA6fy5pHXypcSbEmts5MH7ghnp3C10UQOxBNlCQ==\n";

// Puts a key or signature file into the form the settings and the manifest carry.
QString b64(const char* text) { return QString::fromLatin1(QByteArray(text).toBase64()); }

// The sentence verifyMinisign throws, or "" when it accepts.
std::string verifyError(const QByteArray& data, const QString& signature, const QString& key) {
    // Only UpdateError is turned into text; another exception escapes and fails the test.
    try {
        verifyMinisign(data, signature, key);
        return "";
    } catch (const UpdateError& e) {
        return e.what();
    }
}

}  // namespace

// ---------------------------------------------------------------- pure parts

TEST(UpdaterVersions, CompareAsSemanticVersions) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Number parts compare as numbers, so 1.0.10 is above 1.0.9 and beta.2 below beta.10. A
    // pre-release sorts below its release, a word above a number ("alpha" over "1"), and a leading
    // v or build data after the plus sign changes nothing.
    const Case cases[] = {
        {"1.0.2", "1.0.2", 0},  {"1.0.3", "1.0.2", 1},       {"1.0.10", "1.0.9", 1},   {"2.0.0", "1.9.9", 1},
        {"v1.1.0", "1.0.2", 1}, {"1.1.0-beta.1", "1.1.0", -1}, {"1.1.0-beta.2", "1.1.0-beta.10", -1},
        {"1.1.0-alpha", "1.1.0-1", 1}, {"1.1.0+build.5", "1.1.0", 0},
    };
    for (const Case& c : cases) {
        const int r = compareVersions(c.a, c.b);
        // Only the sign of the result is relied on. The expression reduces it to -1, 0 or 1: for
        // -7 it gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    // All three numbers are required; "1.0" is refused rather than read as 1.0.0.
    EXPECT_THROW(compareVersions("1.0", "1.0.2"), UpdateError);
    EXPECT_THROW(compareVersions("latest", "1.0.2"), UpdateError);
}

TEST(UpdaterManifest, OffersOnlyANewerVersionForThisSystem) {
    // A fixed target, unlike updaterTarget(), so the expected entry and the messages are the same
    // on every machine.
    const QString target = QStringLiteral("linux-x86_64");
    const QByteArray full = R"({"version": "1.1.0", "notes": "New look", "pub_date": "2026-12-01T10:00:00Z",
        "platforms": {"linux-x86_64": {"url": "https://updates.example.com/motion/1.1.0", "signature": "c2ln"},
                      "windows-x86_64": {"url": "https://updates.example.com/motion/1.1.0.exe", "signature": "eA=="}}})";
    const std::optional<UpdateOffer> offer = readUpdateManifest(full, "1.0.2", target);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "1.1.0");
    EXPECT_EQ(offer->notes, "New look");
    EXPECT_EQ(offer->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(offer->url.toString(), "https://updates.example.com/motion/1.1.0");
    // The signature is handed on as it stands. Reading the manifest doesn't verify it; that has to
    // wait for the downloaded bytes.
    EXPECT_EQ(offer->signature, "c2ln");

    EXPECT_FALSE(readUpdateManifest(full, "1.1.0", target)) << "same version: nothing newer";
    EXPECT_FALSE(readUpdateManifest(full, "1.2.0", target)) << "an older release is never offered";
    // The short form has no platforms and carries address and signature at the top level. The
    // leading v is dropped from the offered version.
    const QByteArray flat = R"({"version": "v1.0.3", "url": "https://u.example.com/p", "signature": "c2ln"})";
    ASSERT_TRUE(readUpdateManifest(flat, "1.0.2", target));
    EXPECT_EQ(readUpdateManifest(flat, "1.0.2", target)->version, "1.0.3");

    struct Case {
        const char* json;
        const char* message;
    };
    // Where a valid version is given it is newer than 1.0.2, so the case can't end quietly as
    // "nothing newer" and has to reach the fault it is about.
    const Case failures[] = {
        {"not json", "The update information couldn't be read."},
        {"[1, 2]", "The update information couldn't be read."},
        {R"({"notes": "x"})", "The update information names no version."},
        {R"({"version": "soon"})", "The update information names an invalid version “soon”."},
        {R"({"version": "1.1.0", "platforms": {"darwin-aarch64": {}}})",
         "Version 1.1.0 has no download for this system (linux-x86_64)."},
        {R"({"version": "1.1.0", "url": "file:///usr/bin/sh", "signature": "c2ln"})",
         "The update information has no valid download address."},
        {R"({"version": "1.1.0", "url": "https://u.example.com/p"})", "The update information has no signature."},
    };
    for (const Case& c : failures) {
        try {
            readUpdateManifest(c.json, "1.0.2", target);
            // Returning at all is the failure here; without this line an accepted manifest would
            // pass unnoticed.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const UpdateError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.json;
        }
    }
}

TEST(UpdaterSignature, ReadsSignaturesMadeByMinisign) {
    const QByteArray data(kMinisignData);
    // The key setting may be the Base64 of the whole key file or just the key line from it.
    for (const QString& key : {b64(kMinisignPublicKey), QStringLiteral("RWRbXmaWN//O8JNQNsb0ABd6XIBH+aEB/RFkFfYYkx9R9f4W6bryobvq")}) {
        EXPECT_EQ(verifyError(data, b64(kMinisignPrehashed), key), "") << "prehashed (ED)";
        EXPECT_EQ(verifyError(data, b64(kMinisignLegacy), key), "") << "legacy (Ed)";
        EXPECT_EQ(verifyError(data, QString::fromLatin1(kMinisignLegacy), key), "") << "the file's own text";
    }
    const QString key = b64(kMinisignPublicKey);
    // One added byte must break both kinds, whether the hash or the data itself was signed.
    EXPECT_EQ(verifyError(data + "x", b64(kMinisignPrehashed), key),
              "The update's signature doesn't match the downloaded file.");
    EXPECT_EQ(verifyError(data + "x", b64(kMinisignLegacy), key),
              "The update's signature doesn't match the downloaded file.");

    // A trusted comment changed after signing fails its global signature.
    QByteArray forged(kMinisignPrehashed);
    forged.replace("file:program.bin", "file:other.bin");
    EXPECT_EQ(verifyError(data, QString::fromLatin1(forged.toBase64()), key),
              "The update's signature has a forged comment.");

    // The key ids differ, so the error can name the wrong key instead of reporting a plain
    // mismatch.
    TestKey other;
    EXPECT_EQ(verifyError(data, b64(kMinisignPrehashed), other.setting()), "The update is signed with another key.");
    EXPECT_EQ(verifyError(data, "bm90IGEgc2lnbmF0dXJl", key), "The update's signature couldn't be read.");
    // Four Base64 characters hold at most three bytes, far short of the 42 a key needs. The
    // setting is blamed, not the signature.
    EXPECT_EQ(verifyError(data, b64(kMinisignPrehashed), "RWQ="), "The update key setting is not a minisign public key.");
    QByteArray unknown(kMinisignPrehashed);
    unknown.replace("RURb", "RXRb");  // "Et": no such algorithm
    EXPECT_EQ(verifyError(data, QString::fromLatin1(unknown), key), "The update's signature uses an unknown algorithm.");
}

// Guards the tests' own signer: signatures from TestKey prove something in the flow tests only if
// the verifier accepts both kinds.
TEST(UpdaterSignature, TestKeysSignLikeMinisign) {
    TestKey key;
    const QByteArray data = "program bytes";
    EXPECT_EQ(verifyError(data, key.signatureOf(data, "ED"), key.setting()), "");
    EXPECT_EQ(verifyError(data, key.signatureOf(data, "Ed"), key.setting()), "");
    EXPECT_TRUE(isMinisignPublicKey(key.setting())) << "the settings reader takes the same key";
}

TEST(UpdaterInstall, ReplacesTheProgramFileWholeKeepingItsMode) {
    QTemporaryDir dir;
    const QString program = dir.filePath("tovasco-motion");
    // Mode 0750, which a newly created file would not normally have, so the replacement must have
    // taken it over from the old file.
    writeFile(program, "old program", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(program).constData(), &before), 0);

    // Installed through a link, the file the link names is replaced.
    const QString link = dir.filePath("motion-link");
    ASSERT_TRUE(QFile::link(program, link));
    // Renaming onto the link itself would turn the link into a plain file and leave the real
    // program old; the checks below rule out both.
    replaceProgramFile(link, "new program");
    EXPECT_EQ(readAll(program), "new program");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(program).constData(), &after), 0);
    // The mask keeps the permission, set-id and sticky bits and drops the file type.
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    // Both files exist until the rename, so they can't share an inode number. Writing into the old
    // file would have kept it.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(entries(dir.path()), (QStringList{"motion-link", "tovasco-motion"})) << "nothing left beside it";

    try {
        replaceProgramFile(dir.filePath("gone/tovasco-motion"), "x");
        ADD_FAILURE() << "no such file";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The program file %1 can't be replaced: No such file or directory.")
                                   .arg(dir.filePath("gone/tovasco-motion")));
    }
    EXPECT_THROW(replaceProgramFile(dir.path(), "x"), UpdateError) << "a folder is not a program file";
}

// ---------------------------------------------------------------- the whole flow

namespace {

// Each test gets its own folder, key and server. These are members, so they exist before SetUp
// signs the new program and publishes it with its manifest.
class UpdaterFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder.
        ASSERT_TRUE(dir_.isValid());
        program_ = dir_.filePath("tovasco-motion");
        writeFile(program_, oldProgram_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        server_.answer("/motion/1.1.0", {200, newProgram_});
        server_.answer("/motion/latest.json", {200, manifest("1.1.0", server_.url("/motion/1.1.0"),
                                                             key_.signatureOf(newProgram_))});
    }

    // Returns a fresh copy each time, so a test can spoil one setting without touching the others.
    NetworkUpdaterOptions options() const {
        NetworkUpdaterOptions o;
        o.settings.endpoint = server_.url("/motion/latest.json");
        o.settings.pubkey = key_.setting();
        o.programPath = program_;
        return o;
    }

    // Runs installUpdate(offer) once and waits for its end.
    void install(UpdateController& controller, const UpdateOffer& offer, QSignalSpy& hidden) {
        // The spy counts over the controller's whole life, so the end of this install is a rise
        // above the earlier count. That lets one controller run several installs in a row.
        const int before = hidden.count();
        controller.installUpdate(offer);
        QTRY_VERIFY_WITH_TIMEOUT(hidden.count() > before, 10000);
        // Hidden progress doesn't by itself say that the install is over, so the flag is awaited
        // too. Otherwise the next installUpdate could be ignored.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isInstalling(), 10000);
    }

    QTemporaryDir dir_;
    QString program_;
    const QByteArray oldProgram_ = QByteArray("#!/bin/sh\necho 1.0.2\n");
    // 21 bytes repeated 5000 times make 105,000, enough that the download need not arrive in one
    // read.
    const QByteArray newProgram_ = QByteArray("#!/bin/sh\necho 1.1.0\n").repeated(5000);
    TestKey key_;
    TinyHttpServer server_;
};

// A spy records only from its construction on, so the recorder must be made before the first call
// on the controller. Declared after the controller, it is also destroyed before it.
struct Recorder {
    explicit Recorder(UpdateController& c)
        : announced(&c, &UpdateController::updateAnnounced),
          closed(&c, &UpdateController::announcementClosed),
          progress(&c, &UpdateController::progressShown),
          hidden(&c, &UpdateController::progressHidden),
          messages(&c, &UpdateController::messageShown) {}
    QSignalSpy announced, closed, progress, hidden, messages;
};

}  // namespace

TEST_F(UpdaterFlow, OfferedAnnouncedOnceDownloadedVerifiedInstalledAndRestarted) {
    NetworkUpdater updater(options());
    int restarts = 0;
    int questions = 0;
    // The first callback asks about unsaved work and gets a function for the answer; here it
    // answers yes at once. The second restarts the program and is only counted.
    UpdateController controller(&updater, {[&](std::function<void(bool)> answer) {
                                               ++questions;
                                               answer(true);
                                           },
                                           [&] { ++restarts; }});
    Recorder r(controller);
    EXPECT_TRUE(controller.updatesEnabled());

    controller.checkForUpdatesOnStart();
    QTRY_COMPARE_WITH_TIMEOUT(r.announced.count(), 1, 10000);
    const auto offer = r.announced.at(0).at(0).value<UpdateOffer>();
    EXPECT_EQ(offer.version, "1.1.0");
    EXPECT_EQ(r.announced.at(0).at(1).toString(), "Tovasco Motion 1.1.0 is ready");
    EXPECT_EQ(r.announced.at(0).at(2).toString(), "Restart to update. You'll be asked about unsaved changes first.");
    EXPECT_EQ(r.announced.at(0).at(3).toString(), "Restart to update");
    EXPECT_EQ(controller.lastAnnouncedVersion(), QString("1.1.0"));

    // A second quiet check doesn't announce the same version again; a check on request does.
    controller.checkForUpdatesOnStart();
    // The second request proves that the quiet check really ran. The short wait then gives a wrong
    // second announcement time to arrive before the count is read.
    QTRY_COMPARE_WITH_TIMEOUT(server_.requests("/motion/latest.json"), 2, 10000);
    QTest::qWait(50);
    EXPECT_EQ(r.announced.count(), 1);
    // The remembered version silences only the quiet check; a person who asks is told again.
    controller.checkForUpdatesNow();
    QTRY_COMPARE_WITH_TIMEOUT(r.announced.count(), 2, 10000);
    EXPECT_EQ(server_.requests("/motion/1.1.0"), 0) << "nothing downloaded before the person asks";

    // Two quick clicks on "Restart to update": one question, one download.
    QSignalSpy progress(&updater, &Updater::downloadProgress);
    controller.installUpdate(offer);
    // The question was answered inside the first call, so the install is already marked as running
    // and this call does nothing.
    controller.installUpdate(offer);
    QTRY_COMPARE_WITH_TIMEOUT(r.hidden.count(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isInstalling(), 10000);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(server_.requests("/motion/1.1.0"), 1);
    EXPECT_EQ(r.closed.count(), 1);
    // The progress line is shown once per install, while the updater itself may report download
    // progress many times.
    ASSERT_EQ(r.progress.count(), 1);
    EXPECT_EQ(r.progress.at(0).at(0).toString(), "Getting Tovasco Motion 1.1.0…");
    EXPECT_GE(progress.count(), 1);
    EXPECT_EQ(r.messages.count(), 0) << (r.messages.isEmpty() ? "" : r.messages.at(0).at(2).toString().toStdString());
    EXPECT_EQ(readAll(program_), newProgram_);
    EXPECT_TRUE(QFileInfo(program_).permissions() & QFile::ExeOwner);
    // The temporary file used for the swap must be gone, leaving just the program.
    EXPECT_EQ(entries(dir_.path()), QStringList{"tovasco-motion"});
    EXPECT_EQ(restarts, 1);
}

TEST_F(UpdaterFlow, ATamperedFileOrAWrongSignatureInstallsNothing) {
    struct Case {
        const char* name;
        QByteArray served;
        QString signature;
        const char* reason;
    };
    TestKey stranger;
    // Three ways to fail: bytes changed after signing, the right bytes signed by a stranger, and
    // the right key over other bytes. The last uses "Ed", so the directly signed kind is refused
    // as well.
    const Case cases[] = {
        {"tampered file", newProgram_ + "rm -rf ~\n", key_.signatureOf(newProgram_),
         "The update's signature doesn't match the downloaded file."},
        {"another key's signature", newProgram_, stranger.signatureOf(newProgram_),
         "The update is signed with another key."},
        {"signature of other bytes", newProgram_, key_.signatureOf("something else", "Ed"),
         "The update's signature doesn't match the downloaded file."},
    };
    NetworkUpdater updater(options());
    int restarts = 0;
    // With no question callback, an install starts without asking.
    UpdateController controller(&updater, {{}, [&] { ++restarts; }});
    Recorder r(controller);
    // All cases share one controller, so each also shows that a failed install leaves it ready for
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.answer("/motion/1.1.0", {200, c.served});
        // The offer is built by hand, so the case depends only on the download and its signature,
        // not on a manifest.
        UpdateOffer offer{"1.1.0", {}, {}, server_.url("/motion/1.1.0"), c.signature};
        const int messages = r.messages.count();
        install(controller, offer, r.hidden);
        ASSERT_EQ(r.messages.count(), messages + 1);
        const QList<QVariant> m = r.messages.last();
        EXPECT_EQ(m.at(0).value<UpdateController::MessageKind>(), UpdateController::MessageKind::Error);
        EXPECT_EQ(m.at(1).toString(), "Couldn't install the update");
        EXPECT_EQ(m.at(2).toString(), c.reason);
        EXPECT_EQ(readAll(program_), oldProgram_) << "the program file is untouched";
        EXPECT_EQ(entries(dir_.path()), QStringList{"tovasco-motion"}) << "nothing written beside it";
    }
    EXPECT_EQ(restarts, 0);
}

TEST_F(UpdaterFlow, FailuresOfTheDownloadTheFolderAndTheRestartAreReported) {
    int restarts = 0;
    bool restartFails = false;
    // Counts the attempt before it may throw, so a failed restart still shows in the count.
    auto restart = [&] {
        ++restarts;
        if (restartFails) throw UpdateError(QStringLiteral("The program couldn't be started again."));
    };
    // The signature fits the served program, so the failures below come from the download, the
    // folder or the restart and not from verification.
    const UpdateOffer offer{"1.1.0", {}, {}, server_.url("/motion/1.1.0"), key_.signatureOf(newProgram_)};

    {
        // The server has no such file.
        NetworkUpdater updater(options());
        UpdateController controller(&updater, {{}, restart});
        Recorder r(controller);
        install(controller, {"1.1.0", {}, {}, server_.url("/motion/missing"), offer.signature}, r.hidden);
        ASSERT_EQ(r.messages.count(), 1);
        EXPECT_EQ(r.messages.at(0).at(2).toString(), "The update service answered the download with status 404.");
    }
    {
        // A program file that can't be replaced: its folder is gone.
        NetworkUpdaterOptions o = options();
        // The "moved" folder is never created, so download and verification succeed and only the
        // replacement fails.
        o.programPath = dir_.filePath("moved/tovasco-motion");
        NetworkUpdater updater(o);
        UpdateController controller(&updater, {{}, restart});
        Recorder r(controller);
        install(controller, offer, r.hidden);
        ASSERT_EQ(r.messages.count(), 1);
        EXPECT_EQ(r.messages.at(0).at(1).toString(), "Couldn't install the update");
        EXPECT_EQ(r.messages.at(0).at(2).toString(),
                  QStringLiteral("The program file %1 can't be replaced: No such file or directory.").arg(o.programPath));
    }
    // Neither failure above may reach the restart, or the old program would be started again as if
    // it had been updated.
    EXPECT_EQ(restarts, 0);
    {
        // Installed, but the restart fails: said so, and a later click can try again.
        restartFails = true;
        NetworkUpdater updater(options());
        UpdateController controller(&updater, {{}, restart});
        Recorder r(controller);
        install(controller, offer, r.hidden);
        ASSERT_EQ(r.messages.count(), 1);
        // Only the restart is reported. The new program stays in place and is not rolled back.
        EXPECT_EQ(r.messages.at(0).at(2).toString(), "The program couldn't be started again.");
        EXPECT_EQ(readAll(program_), newProgram_);
        EXPECT_FALSE(controller.isInstalling());
    }
}

TEST_F(UpdaterFlow, CancellingTheUnsavedWorkQuestionInstallsNothing) {
    NetworkUpdater updater(options());
    std::function<void(bool)> pending;
    // Keeps the answer function instead of calling it, so the question stays open until the test
    // decides.
    UpdateController controller(&updater, {[&](std::function<void(bool)> answer) { pending = answer; }, [] {}});
    Recorder r(controller);
    const UpdateOffer offer{"1.1.0", {}, {}, server_.url("/motion/1.1.0"), key_.signatureOf(newProgram_)};

    controller.installUpdate(offer);
    ASSERT_TRUE(pending) << "the question is open";
    EXPECT_TRUE(controller.isInstalling()) << "marked before the question";
    controller.installUpdate(offer);  // clicked again while the question is open
    // Still 1: the second click neither closes the announcement again nor starts a second install.
    EXPECT_EQ(r.closed.count(), 1);
    // Exchange empties pending before the answer is given, so finding it set again later proves
    // that a new question was asked.
    std::exchange(pending, {})(false);  // Cancel
    EXPECT_FALSE(controller.isInstalling());
    // Time for a wrongly started download to reach the server before its requests are counted.
    QTest::qWait(50);
    EXPECT_EQ(server_.requests("/motion/1.1.0"), 0);
    EXPECT_EQ(r.progress.count(), 0);
    EXPECT_EQ(r.messages.count(), 0) << "cancelling says nothing";
    EXPECT_EQ(readAll(program_), oldProgram_);

    // A later try asks again.
    controller.installUpdate(offer);
    ASSERT_TRUE(pending);
    std::exchange(pending, {})(true);
    QTRY_COMPARE_WITH_TIMEOUT(r.hidden.count(), 1, 10000);
    // The file is polled rather than read once, since hidden progress doesn't promise that the new
    // bytes are already in place.
    QTRY_COMPARE_WITH_TIMEOUT(readAll(program_), newProgram_, 10000);
}

TEST_F(UpdaterFlow, ChecksOnRequestSayWhatTheyFound) {
    NetworkUpdater updater(options());
    // Neither callback is given, as this test only checks and never installs.
    UpdateController controller(&updater, {});
    Recorder r(controller);

    // 1.0.2 is not newer than the running version, so nothing is offered and the placeholder
    // signature plays no part.
    server_.answer("/motion/latest.json", {200, manifest("1.0.2", server_.url("/motion/1.1.0"), "c2ln")});
    controller.checkForUpdatesNow();
    QTRY_COMPARE_WITH_TIMEOUT(r.messages.count(), 1, 10000);
    EXPECT_EQ(r.messages.at(0).at(0).value<UpdateController::MessageKind>(), UpdateController::MessageKind::Success);
    EXPECT_EQ(r.messages.at(0).at(1).toString(), "Tovasco Motion is up to date");

    // The status decides here; the error names the number and not the body.
    server_.answer("/motion/latest.json", {500, "oops"});
    controller.checkForUpdatesNow();
    QTRY_COMPARE_WITH_TIMEOUT(r.messages.count(), 2, 10000);
    EXPECT_EQ(r.messages.at(1).at(1).toString(), "Couldn't check for updates");
    EXPECT_EQ(r.messages.at(1).at(2).toString(), "The update service answered the update check with status 500.");

    server_.answer("/motion/latest.json", {200, "{\"version\": \"soon\"}"});
    controller.checkForUpdatesNow();
    QTRY_COMPARE_WITH_TIMEOUT(r.messages.count(), 3, 10000);
    EXPECT_EQ(r.messages.at(2).at(2).toString(), "The update information names an invalid version “soon”.");

    // The quiet check keeps its failures to itself.
    controller.checkForUpdatesOnStart();
    // The faulty manifest is still being served. Three checks on request came before, so the
    // fourth request shows that the quiet one got its bad answer too.
    QTRY_COMPARE_WITH_TIMEOUT(server_.requests("/motion/latest.json"), 4, 10000);
    QTest::qWait(50);
    EXPECT_EQ(r.messages.count(), 3);
    EXPECT_EQ(r.announced.count(), 0);
}

TEST_F(UpdaterFlow, WithoutAnAddressOrAKeyNothingIsChecked) {
    // The first round lacks the address, the second the key; either one is enough to turn updates
    // off.
    for (int missing = 0; missing < 2; ++missing) {
        NetworkUpdaterOptions o = options();
        if (missing == 0) o.settings.endpoint = QUrl();
        else o.settings.pubkey.clear();
        NetworkUpdater updater(o);
        UpdateController controller(&updater, {});
        Recorder r(controller);
        EXPECT_FALSE(controller.updatesEnabled());
        controller.checkForUpdatesOnStart();
        // Even a check on request stays silent when updates are off, with no error shown.
        controller.checkForUpdatesNow();
        QTest::qWait(50);
        EXPECT_EQ(r.announced.count() + r.messages.count(), 0);
    }
    // The manifest from SetUp is still there to be fetched, so zero requests means that nothing
    // was asked, in the round with a valid address too.
    EXPECT_EQ(server_.requests("/motion/latest.json"), 0);
}
