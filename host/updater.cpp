/*
 * Finds, checks and installs a newer version of the program, and leads the user through it.
 * NetworkUpdater fetches the manifest, which readUpdateManifest() turns into an offer when its
 * version is newer. For an accepted offer it downloads the file, and a worker thread runs
 * verifyMinisign() and then replaceProgramFile(), in that order. UpdateController sits above it
 * and turns results into signals for the window, asks before installing and restarts afterwards.
 * The helpers throw UpdateError, which NetworkUpdater catches and passes on as text, so its
 * callbacks get a sentence to show.
 */
#include "host/updater.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovasco::host {

// ---------------------------------------------------------------- versions

namespace {

// Build metadata after "+" is matched but not kept, so 1.2.0+5 and 1.2.0 compare as equal.
struct Version {
    quint64 major = 0, minor = 0, patch = 0;
    QStringList pre;  // pre-release identifiers; none for a release
};

// "v1.4.0-beta.2+7" gives 1, 4, 0 and the identifiers "beta" and "2". All three numbers are
// required and can't have leading zeros, so "1.4" and "01.4.0" give no value.
std::optional<Version> parseVersion(QString text) {
    text = text.trimmed();
    if (text.startsWith(u'v') || text.startsWith(u'V')) text.remove(0, 1);
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?(?:\+[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    Version v;
    bool ok1 = false, ok2 = false, ok3 = false;
    v.major = m.captured(1).toULongLong(&ok1);
    v.minor = m.captured(2).toULongLong(&ok2);
    v.patch = m.captured(3).toULongLong(&ok3);
    // The pattern doesn't limit the digits, so a number too large for 64 bits is caught here.
    if (!ok1 || !ok2 || !ok3) return std::nullopt;
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) v.pre = m.captured(4).split(u'.');
    return v;
}

int comparePre(const QStringList& a, const QStringList& b) {
    // A release ranks above its own pre-releases: 1.0.0-rc.1 comes before 1.0.0.
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() == b.isEmpty() ? 0 : a.isEmpty() ? 1 : -1;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        bool an = false, bn = false;
        const quint64 x = a[i].toULongLong(&an), y = b[i].toULongLong(&bn);
        // Compared as numbers, beta.2 comes before beta.11; as text the order would be the other
        // way round.
        if (an && bn) {
            if (x != y) return x < y ? -1 : 1;
        } else if (an != bn) {
            return an ? -1 : 1;  // numeric identifiers come first
        } else if (const int c = QString::compare(a[i], b[i]); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    // When the shared identifiers are equal the longer list is the later one: alpha comes before
    // alpha.1.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

Version requireVersion(const QString& text) {
    const std::optional<Version> v = parseVersion(text);
    if (!v) throw UpdateError(QStringLiteral("“%1” is not a version number.").arg(text));
    return *v;
}

}  // namespace

// Negative, zero or positive as a is older than, equal to or newer than b. The first part that
// differs decides, so 1.10.0 is newer than 1.9.9. Text that is no version throws UpdateError.
int compareVersions(const QString& a, const QString& b) {
    const Version x = requireVersion(a), y = requireVersion(b);
    for (const auto& [p, q] : {std::pair{x.major, y.major}, std::pair{x.minor, y.minor}, std::pair{x.patch, y.patch}})
        if (p != q) return p < q ? -1 : 1;
    return comparePre(x.pre, y.pre);
}

// The result is looked up as a key under the manifest's "platforms", so it must match the spelling
// there. Qt's "arm64" becomes "linux-aarch64"; a processor not listed keeps Qt's name.
QString updaterTarget() {
    const QString cpu = QSysInfo::currentCpuArchitecture();
    QString arch = cpu;
    if (cpu == u"x86_64") arch = QStringLiteral("x86_64");
    else if (cpu == u"arm64") arch = QStringLiteral("aarch64");
    else if (cpu == u"i386") arch = QStringLiteral("i686");
    else if (cpu == u"arm") arch = QStringLiteral("armv7");
    return QStringLiteral("linux-") + arch;
}

// ---------------------------------------------------------------- manifest

std::optional<UpdateOffer> readUpdateManifest(const QByteArray& json, const QString& currentVersion,
                                              const QString& target) {
    // There are three ways out: an offer, no value when the manifest's version isn't newer, and
    // UpdateError for a manifest that can't be used.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw UpdateError(QStringLiteral("The update information couldn't be read."));
    const QJsonObject root = doc.object();
    const QJsonValue versionValue = root.value(QStringLiteral("version"));
    if (!versionValue.isString() || versionValue.toString().trimmed().isEmpty())
        throw UpdateError(QStringLiteral("The update information names no version."));
    QString version = versionValue.toString().trimmed();
    if (!parseVersion(version))
        throw UpdateError(QStringLiteral("The update information names an invalid version “%1”.").arg(version));
    // The prefix goes so that the offer holds the bare number, which is later put into the texts
    // shown to the user.
    if (version.startsWith(u'v') || version.startsWith(u'V')) version.remove(0, 1);
    // With 1.3.0 running, both 1.3.0 and 1.3.0-rc.1 end here. This comes before the download is
    // looked up, so a program that is up to date gets no error when its system has no entry.
    if (compareVersions(version, currentVersion) <= 0) return std::nullopt;

    // The address and signature stand either at the top level or under "platforms" for each
    // target. Notes and date are read from the top level in both cases.
    QJsonObject entry = root;
    if (root.contains(QStringLiteral("platforms"))) {
        const QJsonValue platform = root.value(QStringLiteral("platforms")).toObject().value(target);
        if (!platform.isObject())
            throw UpdateError(QStringLiteral("Version %1 has no download for this system (%2).").arg(version, target));
        entry = platform.toObject();
    }
    // A missing address becomes an empty, invalid QUrl and is refused with the others. Plain HTTP
    // passes here; check() is stricter when the manifest itself came over HTTPS.
    const QUrl url(entry.value(QStringLiteral("url")).toString().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        throw UpdateError(QStringLiteral("The update information has no valid download address."));
    const QString signature = entry.value(QStringLiteral("signature")).toString().trimmed();
    // Only its presence is tested here; verifyMinisign() reads it once the file has been
    // downloaded.
    if (signature.isEmpty()) throw UpdateError(QStringLiteral("The update information has no signature."));

    UpdateOffer offer;
    offer.version = version;
    offer.notes = root.value(QStringLiteral("notes")).toString();
    offer.date = root.value(QStringLiteral("pub_date")).toString();
    offer.url = url;
    offer.signature = signature;
    return offer;
}

// ---------------------------------------------------------------- signatures

namespace {

constexpr int kKeyIdBytes = 8;

bool sodiumReady() {
    // sodium_init() gives 0 the first time, 1 when already done and -1 on failure. The static
    // makes one call serve all threads, which matters because verification runs on a worker.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Characters outside the alphabet give no value instead of being skipped.
std::optional<QByteArray> base64(const QByteArray& text) {
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

// The lines of a minisign file, or of its Base64 (as the settings and the
// manifest hold them), without line ends.
QList<QByteArray> minisignLines(const QByteArray& text) {
    QByteArray body = text.trimmed();
    if (!body.startsWith("untrusted comment:")) {
        // The decoded text is taken only if it shows the comment line. A bare key line is valid
        // Base64 too, but decodes to key bytes, so it stays as it was.
        if (const auto decoded = base64(body); decoded && decoded->startsWith("untrusted comment:")) body = *decoded;
    }
    QList<QByteArray> lines;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines.append(line);
    }
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
    return lines;
}

// Kept as raw bytes, without the two algorithm letters in front of them.
struct PublicKey {
    QByteArray keyId;  // 8 bytes
    QByteArray key;    // 32 bytes
};

PublicKey readPublicKey(const QString& setting) {
    // Prepared once, as each way of being malformed gets the same sentence.
    const UpdateError bad(QStringLiteral("The update key setting is not a minisign public key."));
    const QList<QByteArray> lines = minisignLines(setting.toLatin1());
    // A key file has its comment first; the setting may hold the key line alone.
    QByteArray keyLine;
    for (const QByteArray& line : lines)
        if (!line.startsWith("untrusted comment:") && !line.trimmed().isEmpty()) {
            keyLine = line;
            break;
        }
    const auto raw = base64(keyLine);
    // Two algorithm letters, 8 bytes of key id and 32 of key make 42 bytes. A setting without a
    // key line decodes to nothing and fails on the size.
    if (!raw || raw->size() != 2 + kKeyIdBytes + int(crypto_sign_PUBLICKEYBYTES) || !raw->startsWith("Ed")) throw bad;
    return {raw->mid(2, kKeyIdBytes), raw->mid(2 + kKeyIdBytes)};
}

// libsodium gets no length for the signature or the key and reads 64 and 32 bytes, so callers must
// have checked both sizes.
bool verifyDetached(const QByteArray& signature, const QByteArray& message, const QByteArray& key) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

}  // namespace

// Returns normally only when the file's signature and the trusted comment's signature both hold;
// anything else throws UpdateError.
void verifyMinisign(const QByteArray& data, const QString& signature, const QString& publicKey) {
    if (!sodiumReady()) throw UpdateError(QStringLiteral("The update's signature couldn't be checked."));
    const PublicKey key = readPublicKey(publicKey);

    const UpdateError unreadable(QStringLiteral("The update's signature couldn't be read."));
    const QList<QByteArray> lines = minisignLines(signature.toLatin1());
    // The four lines are the untrusted comment, the signature, the trusted comment and the global
    // signature. They are used by position, so the count has to be exact.
    if (lines.size() != 4 || !lines[0].startsWith("untrusted comment:") || !lines[2].startsWith("trusted comment: "))
        throw unreadable;
    const auto sig = base64(lines[1]);
    const auto global = base64(lines[3]);
    // The signature line holds 2 + 8 + 64 = 74 bytes; the global signature is the bare 64.
    if (!sig || sig->size() != 2 + kKeyIdBytes + int(crypto_sign_BYTES) || !global ||
        global->size() != int(crypto_sign_BYTES))
        throw unreadable;
    const QByteArray algorithm = sig->left(2);
    const QByteArray keyId = sig->mid(2, kKeyIdBytes);
    const QByteArray signatureBytes = sig->mid(2 + kKeyIdBytes);
    if (algorithm != "Ed" && algorithm != "ED")
        throw UpdateError(QStringLiteral("The update's signature uses an unknown algorithm."));
    // Compared before the signature is checked, so that a file signed with a different key gets
    // its own message.
    if (keyId != key.keyId) throw UpdateError(QStringLiteral("The update is signed with another key."));

    QByteArray signedBytes = data;
    // "Ed" signs the file's bytes themselves, "ED" their 64-byte hash. Resizing gives signedBytes
    // its own storage, so data stays whole for the hashing.
    if (algorithm == "ED") {
        signedBytes.resize(crypto_generichash_BYTES_MAX);  // BLAKE2b-512
        crypto_generichash(reinterpret_cast<unsigned char*>(signedBytes.data()), crypto_generichash_BYTES_MAX,
                           reinterpret_cast<const unsigned char*>(data.constData()),
                           static_cast<unsigned long long>(data.size()), nullptr, 0);
    }
    if (!verifyDetached(signatureBytes, signedBytes, key.key))
        throw UpdateError(QStringLiteral("The update's signature doesn't match the downloaded file."));
    // The global signature covers the 64 signature bytes followed by the comment's text without
    // its prefix. The text must stay untrimmed, since a single changed blank would break the
    // match.
    const QByteArray trusted = lines[2].mid(int(std::strlen("trusted comment: ")));
    if (!verifyDetached(*global, signatureBytes + trusted, key.key))
        throw UpdateError(QStringLiteral("The update's signature has a forged comment."));
}

// ---------------------------------------------------------------- install

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

void replaceProgramFile(const QString& path, const QByteArray& contents) {
    // Builds the error without throwing it, so the throw stays visible where it happens.
    const auto fail = [&](const QString& reason) {
        return UpdateError(QStringLiteral("The program file %1 can't be replaced: %2.").arg(path, reason));
    };
    QFileInfo info(path);
    // A symbolic link is followed to the real file, so the rename below replaces that file and
    // leaves the link in place.
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat old {};
    // The old file must exist, because its owner and mode are carried over to the new one.
    if (::stat(targetPath.constData(), &old) != 0) throw fail(systemReason(errno));
    if (!S_ISREG(old.st_mode)) throw fail(QStringLiteral("it is not a file"));

    const QFileInfo targetInfo(target);
    // The temporary file sits in the same folder because rename() can't move a file between file
    // systems.
    QByteArray temp = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                                        QStringLiteral(".update-XXXXXX"));
    // mkstemp() fills in the X's with a free name and creates the file for the owner alone.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw fail(systemReason(errno));
    // The error number comes in as an argument, before close() and unlink() can overwrite errno.
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(systemReason(error));
    };
    const char* at = contents.constData();
    qint64 left = contents.size();
    while (left > 0) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw abandon(errno);
        }
        at += n;
        left -= n;
    }
    // The owner may differ when a person installs for everyone; keeping it
    // needs rights we usually don't have, and the mode alone decides who runs it.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) throw abandon(errno);
    // Set after the owner, because changing the owner can clear the set-user-ID and set-group-ID
    // bits. It also brings back the right to execute, which the temporary file lacks.
    if (::fchmod(fd, old.st_mode & 07777) != 0) throw abandon(errno);
    // The contents must be on disk before the name points to them; otherwise a power cut could
    // leave a damaged program under the real name.
    if (::fsync(fd) != 0) throw abandon(errno);
    // abandon() isn't used from here on, as it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        throw fail(systemReason(error));
    }
    // The name changes over in one step, so a launch finds the old file or the new one, not half
    // of one. The running program keeps using its old file, which Linux wouldn't let us overwrite
    // while it runs.
    if (::rename(temp.constData(), targetPath.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        throw fail(systemReason(error));
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // The new program is already in place, so a folder that can't be opened or synced is no
    // failure.
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

// ---------------------------------------------------------------- network updater

namespace {

// The failure of a finished reply, or none.
std::optional<QString> replyFailure(QNetworkReply* reply, const QString& what) {
    // Without an HTTP answer the attribute is empty and the status becomes 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300)))
        return std::nullopt;
    // A 404 for the download gives "The update service answered the download with status 404."
    // Errors without such a status use Qt's own text below.
    if (status >= 300)
        return QStringLiteral("The update service answered %1 with status %2.").arg(what).arg(status);
    return QStringLiteral("The update service couldn't be reached (%1).").arg(reply->errorString());
}

}  // namespace

NetworkUpdater::NetworkUpdater(NetworkUpdaterOptions options, QObject* parent)
    : Updater(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    // Empty options stand for the running executable and the system it runs on.
    if (options_.programPath.isEmpty()) options_.programPath = QCoreApplication::applicationFilePath();
    if (options_.target.isEmpty()) options_.target = updaterTarget();
}

NetworkUpdater::~NetworkUpdater() = default;

bool NetworkUpdater::enabled() const {
    return options_.settings.enabled();
}

QNetworkReply* NetworkUpdater::get(const QUrl& url, const QByteArray& accept) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", accept);
    // Redirects may go from HTTP to HTTPS but not back; one that would ends the reply with an
    // error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Stops a transfer that stalls, so finished() still comes and the caller gets its answer.
    request.setTransferTimeout(options_.timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Tovasco Motion/%1 (%2)").arg(options_.currentVersion, options_.target));
    return network_->get(request);
}

void NetworkUpdater::check(std::function<void(const UpdateCheck&)> done) {
    if (!enabled()) {
        // Queued so that done runs after check() has returned, just as it does with a real reply.
        // Callers needn't handle being called back from inside their own call.
        QMetaObject::invokeMethod(this, [done] { done(UpdateCheck{}); }, Qt::QueuedConnection);
        return;
    }
    QNetworkReply* reply = get(options_.settings.endpoint, "application/json");
    connect(reply, &QNetworkReply::finished, this, [this, reply, done] {
        // The reply is still emitting its signal and is read below, so it can't be deleted on the
        // spot.
        reply->deleteLater();
        UpdateCheck result;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (const std::optional<QString> failure = replyFailure(reply, QStringLiteral("the update check"))) {
            result.error = *failure;
        } else if (status != 204) {  // 204: nothing newer
            try {
                result.offer = readUpdateManifest(reply->readAll(), options_.currentVersion, options_.target);
                // A manifest served over HTTPS doesn't send the download over plain HTTP.
                if (result.offer && options_.settings.endpoint.scheme() == u"https" &&
                    result.offer->url.scheme() != u"https") {
                    // The offer is dropped so that a result carries an offer or an error, not
                    // both. With neither, the program is up to date.
                    result.offer.reset();
                    result.error = QStringLiteral("The update's download address doesn't use HTTPS.");
                }
            } catch (const UpdateError& e) {
                result.error = e.message();
            }
        }
        done(result);
    });
}

// done gets no value on success and a sentence on failure. It comes later through the event loop,
// even for calls refused at once.
void NetworkUpdater::downloadAndInstall(const UpdateOffer& offer, std::function<void(const std::optional<QString>&)> done) {
    const auto later = [this, done](const QString& error) {
        QMetaObject::invokeMethod(this, [done, error] { done(error); }, Qt::QueuedConnection);
    };
    // A refused call leaves installing_ alone, since the flag belongs to the install under way.
    if (installing_) return later(QStringLiteral("The update is already being installed."));
    if (!enabled()) return later(QStringLiteral("In-app updates are off."));
    if (!offer.url.isValid() || (offer.url.scheme() != u"https" && offer.url.scheme() != u"http"))
        return later(QStringLiteral("The update information has no valid download address."));
    // Stays set through download, check and replacement, and is cleared where the download fails
    // or the worker ends.
    installing_ = true;

    QNetworkReply* reply = get(offer.url, "application/octet-stream");
    connect(reply, &QNetworkReply::downloadProgress, this, &Updater::downloadProgress);
    connect(reply, &QNetworkReply::finished, this, [this, reply, offer, done] {
        reply->deleteLater();
        if (const std::optional<QString> failure = replyFailure(reply, QStringLiteral("the download"))) {
            installing_ = false;
            done(failure);
            return;
        }
        // The whole file is held in memory, as the signature can only be judged over all of it.
        const QByteArray program = reply->readAll();
        // The worker gets copies of everything it needs and doesn't touch this object from its own
        // thread.
        const QString key = options_.settings.pubkey;
        const QString path = options_.programPath;
        // Checking and writing some tens of megabytes stays off the window's thread.
        auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
        // Connected before setFuture(), so that even a very quick finish is noticed.
        connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher, done] {
            watcher->deleteLater();
            // Cleared before done, which may then start another attempt straight away.
            installing_ = false;
            done(watcher->result());
        });
        // The outcome travels back as a value: no value when the file was replaced, otherwise the
        // sentence from the UpdateError.
        watcher->setFuture(QtConcurrent::run([program, signature = offer.signature, key, path]() -> std::optional<QString> {
            try {
                // Nothing is written where it could run before the signature holds.
                verifyMinisign(program, signature, key);
                replaceProgramFile(path, program);
            } catch (const UpdateError& e) {
                return e.message();
            }
            return std::nullopt;
        }));
    });
}

// ---------------------------------------------------------------- controller

UpdateController::UpdateController(Updater* updater, UpdateControllerHooks hooks, QObject* parent)
    : QObject(parent), updater_(updater), hooks_(std::move(hooks)) {}

// A missing updater counts as updates being off.
bool UpdateController::updatesEnabled() const {
    return updater_ && updater_->enabled();
}

QString UpdateController::announcementTitle(const QString& version) {
    return QStringLiteral("Tovasco Motion ") + version + QStringLiteral(" is ready");
}

QString UpdateController::announcementDescription() {
    return QStringLiteral("Restart to update. You'll be asked about unsaved changes first.");
}

QString UpdateController::announcementAction() {
    return QStringLiteral("Restart to update");
}

QString UpdateController::progressText(const QString& version) {
    return QStringLiteral("Getting Tovasco Motion ") + version + QStringLiteral("…");
}

void UpdateController::checkForUpdatesOnStart() {
    if (!updatesEnabled()) return;
    // The answer may arrive after this controller is gone; the QPointer is then null and the
    // callback does nothing.
    QPointer<UpdateController> self(this);
    updater_->check([self](const UpdateCheck& result) {
        // The quiet check says nothing about failures.
        if (!self || result.failed() || !result.offer) return;
        // A version that either check has announced isn't announced again by the quiet one.
        // checkForUpdatesNow() leaves this test out, so asking by hand shows it again.
        if (self->lastAnnounced_ == result.offer->version) return;
        self->announceUpdate(*result.offer);
    });
}

void UpdateController::checkForUpdatesNow() {
    if (!updatesEnabled()) return;
    QPointer<UpdateController> self(this);
    updater_->check([self](const UpdateCheck& result) {
        if (!self) return;
        // Each answer leads to one visible reaction, since the user asked: an error, the
        // announcement or the "up to date" message.
        if (result.failed())
            Q_EMIT self->messageShown(MessageKind::Error, QStringLiteral("Couldn't check for updates"), result.error);
        else if (result.offer)
            self->announceUpdate(*result.offer);
        else
            Q_EMIT self->messageShown(MessageKind::Success, QStringLiteral("Tovasco Motion is up to date"), QString());
    });
}

void UpdateController::announceUpdate(const UpdateOffer& offer) {
    // Noted before the signal goes out, so a check started by a receiver already knows this
    // version.
    lastAnnounced_ = offer.version;
    Q_EMIT updateAnnounced(offer, announcementTitle(offer.version), announcementDescription(), announcementAction());
}

void UpdateController::installUpdate(const UpdateOffer& offer) {
    // Marked before the question: a second click while it is open starts nothing.
    if (installing_ || !updater_) return;
    installing_ = true;
    Q_EMIT announcementClosed();

    QPointer<UpdateController> self(this);
    // confirmClose may keep this and answer later, so it holds its own copy of the offer. The hook
    // must call it with true or false: until then installing_ stays set and further installs are
    // ignored.
    auto proceed = [self, offer](bool mayClose) {
        if (!self) return;
        if (!mayClose) {
            // Declining ends the attempt without a message and lets the user start again.
            self->installing_ = false;
            return;
        }
        // The updater may have gone while the question was open. Going through finishInstall()
        // resets the flag and tells the user.
        if (!self->updater_) {
            self->finishInstall(QStringLiteral("The updater is gone."));
            return;
        }
        Q_EMIT self->progressShown(progressText(offer.version));
        self->updater_->downloadAndInstall(offer, [self](const std::optional<QString>& error) {
            if (self) self->finishInstall(error);
        });
    };
    // Without a hook the install goes ahead unasked.
    if (hooks_.confirmClose) hooks_.confirmClose(proceed);
    else proceed(true);
}

// Both outcomes of an install the user agreed to end here, so the progress display is hidden in
// one place.
void UpdateController::finishInstall(const std::optional<QString>& error) {
    Q_EMIT progressHidden();
    std::optional<QString> failure = error;
    // Restarts only after a successful install. An exception from the hook is shown in the same
    // way as a failed install.
    if (!failure && hooks_.restart) {
        try {
            hooks_.restart();
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
    }
    if (failure) Q_EMIT messageShown(MessageKind::Error, QStringLiteral("Couldn't install the update"), *failure);
    // Cleared last, so a receiver of the signals above can't start a second install from inside
    // this one.
    installing_ = false;
}

}  // namespace tovasco::host
