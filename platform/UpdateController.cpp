/*
 * Looks for newer builds in a feed, downloads and verifies the archive, and puts it in place at a
 * later start. A check runs from checkWhenDue() or the person's request through feedArrived(),
 * download() and archiveArrived() to prepare(), which works off the event loop and leaves the
 * archive and its signature beside the bundle. installDownloaded() verifies these again and swaps
 * the bundle. The network steps end in finish(), which records the outcome, and byUser travels
 * along the way to decide whether a window tells of it.
 */
#include "platform/UpdateController.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkReply>
#include <unistd.h>

#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/LogCategory.h"
#include "platform/UpdateArchive.h"
#include "platform/Workspace.h"

namespace platform {
namespace {

const QString automaticChecksKey = QStringLiteral("automaticallyChecksForUpdates");
const QString automaticDownloadsKey = QStringLiteral("automaticallyDownloadsUpdates");
const QString lastCheckKey = QStringLiteral("lastUpdateCheckDate");
constexpr int transferTimeoutMs = 60 * 1000;
constexpr qint64 day = 24 * 60 * 60;
// The daily check looks every hour whether a day has passed, starting a minute after launch.
constexpr int lookEveryMs = 60 * 60 * 1000;
constexpr int firstLookMs = 60 * 1000;
// A feed lists a few builds in a few kilobytes; more than this is not a feed.
constexpr qint64 maxFeedBytes = 512 * 1024;

// Beside the bundle: the verified archive and its signature, kept until the next start, and the
// folders the swap uses there.
QString besideBundle(const QString& bundlePath, const QString& name) {
    // Staying in the bundle's own folder lets the swap work among siblings. For
    // "/apps/Quorvane.app" the archive is "/apps/.Quorvane (update).zip", its signature adds
    // ".sig", and the staged bundle is "/apps/.Quorvane (update).app".
    return QFileInfo(bundlePath).absolutePath() + "/.Quorvane (" + name + ")";
}
QString archivePath(const QString& bundlePath) { return besideBundle(bundlePath, "update") + ".zip"; }
QString signaturePath(const QString& bundlePath) { return archivePath(bundlePath) + ".sig"; }
QString stagingPath(const QString& bundlePath) { return besideBundle(bundlePath, "update") + ".app"; }

// A missing or unreadable file gives empty bytes; for a signature that simply fails to verify.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void removeLogged(const QString& path) {
    // exists() follows links and says no for one whose target is gone, so links are asked about
    // separately.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return;
    // A link to a folder is removed as a link; removing it recursively would empty the folder it
    // points to.
    const bool removed =
        QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed) qCWarning(lcPlatform, "updates: could not remove %s", qPrintable(path));
}

// Another copy running from the bundle would go on with the old code over the new files.
bool anotherCopyRunsFrom(const QString& bundlePath) {
    // Canonical paths make two routes to the same bundle compare equal, such as one through a
    // symbolic link.
    const QString here = QFileInfo(bundlePath).canonicalFilePath();
    const QString identifier = Bundle::info(bundlePath, "CFBundleIdentifier").toString();
    for (const RunningApplication& copy : Workspace::shared().runningApplications(identifier))
        if (copy.pid != ::getpid() && QFileInfo(copy.bundlePath).canonicalFilePath() == here) return true;
    return false;
}

void discardDownload(const QString& bundlePath) {
    removeLogged(archivePath(bundlePath));
    removeLogged(signaturePath(bundlePath));
}

QByteArray publicKeyOf(const QString& bundlePath) {
    return QByteArray::fromBase64(Bundle::info(bundlePath, "UpdatePublicKey").toString().toLatin1());
}

// https everywhere; plain http only to this computer (the tests' server).
bool allowed(const QUrl& url) {
    if (url.scheme() == "https") return !url.host().isEmpty();
    if (url.scheme() != "http") return false;
    return url.host() == "localhost" || QHostAddress(url.host()).isLoopback();
}

// A missing or non-numeric version gives 0, which counts as older than any positive build.
qint64 buildOf(const QString& bundlePath) {
    return Bundle::info(bundlePath, "CFBundleVersion").toString().toLongLong();
}

QNetworkRequest request(const QUrl& url) {
    QNetworkRequest request(url);
    // The timeout concerns a transfer that stalls, not its total length, so a slow but steady
    // download may take longer than a minute.
    request.setTransferTimeout(transferTimeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

}  // namespace

// Read as it arrives, into our own buffer: the network thread keeps only a small one, so a fast
// endless answer cannot outrun the cut-off.
std::shared_ptr<UpdateController::Received> UpdateController::receive(QNetworkReply* reply, qint64 most) {
    // The result is shared between the reply's handlers and the caller's closure, so it lives as
    // long as either needs it. Exactly `most` bytes are still accepted; one more cuts the transfer
    // off.
    auto received = std::make_shared<Received>();
    reply->setReadBufferSize(256 * 1024);
    const auto take = [reply, received, most] {
        if (received->cutOff) return;
        received->body += reply->readAll();
        if (received->body.size() <= most) return;
        // The flag is set before abort(), because abort() emits finished and so runs this closure
        // again, as well as the caller's handler, which reads the flag.
        received->cutOff = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, reply, take);  // before the caller's own: connected first
    return received;
}

// Gives null when the bundle names no feed or one that is not allowed, so callers must expect to
// have no controller.
std::unique_ptr<UpdateController> UpdateController::make(const QString& bundlePath) {
    const QUrl feed(Bundle::info(bundlePath, "UpdateFeedURL").toString());
    if (feed.isEmpty()) return nullptr;
    if (!allowed(feed)) {
        qCWarning(lcPlatform) << "updates: the feed" << feed.toString() << "is not https; no update checks";
        return nullptr;
    }
    return std::unique_ptr<UpdateController>(new UpdateController(bundlePath, feed, publicKeyOf(bundlePath)));
}

QString UpdateController::settingsFile() { return Folders::config() + "/Quorvane/updates.json"; }

UpdateController::UpdateController(QString bundlePath, QUrl feed, QByteArray publicKey)
    : bundlePath_(std::move(bundlePath)),
      feed_(std::move(feed)),
      publicKey_(std::move(publicKey)),
      settings_(settingsFile()) {
    // Defaults apply where nothing is stored: checks are on, and downloads wait for consent.
    settings_.registerDefaults({{automaticChecksKey, true}, {automaticDownloadsKey, false}});
    // What the person chose is unknown: nothing goes out unasked until they choose again.
    if (settings_.wasUnreadable()) {
        qCWarning(lcPlatform, "updates: the settings could not be read; automatic checks and downloads are off");
        settings_.set(automaticChecksKey, false);
        settings_.set(automaticDownloadsKey, false);
    }
    connect(&daily_, &QTimer::timeout, this, &UpdateController::checkWhenDue);
    // Hourly looks with a stored date, instead of one timer of a day, let the interval span
    // restarts of the program.
    daily_.start(lookEveryMs);
    QTimer::singleShot(firstLookMs, this, &UpdateController::checkWhenDue);
}

void UpdateController::checkForUpdates() { check(true); }

bool UpdateController::automaticallyChecksForUpdates() const {
    return settings_.boolean(automaticChecksKey).value_or(true);
}
void UpdateController::setAutomaticallyChecksForUpdates(bool on) { settings_.set(automaticChecksKey, on); }
bool UpdateController::automaticallyDownloadsUpdates() const {
    return settings_.boolean(automaticDownloadsKey).value_or(false);
}
void UpdateController::setAutomaticallyDownloadsUpdates(bool on) { settings_.set(automaticDownloadsKey, on); }

std::optional<QDateTime> UpdateController::lastUpdateCheckDate() const {
    // A missing or malformed date reads as no check yet, which makes the next look due.
    const QDateTime date = QDateTime::fromString(settings_.text(lastCheckKey).value_or(QString()), Qt::ISODateWithMs);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

qint64 UpdateController::runningBuild() const { return buildOf(bundlePath_); }

// Meant for a start, before the bundle's new files are needed. Returns the build now in place, or
// none when there was nothing to install, it has to wait, or it was refused.
std::optional<qint64> UpdateController::installDownloaded(const QString& bundlePath) {
    const QString staged = stagingPath(bundlePath);
    removeLogged(staged);  // a swap cut short
    if (!QFileInfo::exists(archivePath(bundlePath))) return std::nullopt;
    // This comes before any refusal, so the download stays on disk for a later start.
    if (anotherCopyRunsFrom(bundlePath)) {
        qCWarning(lcPlatform, "updates: another copy runs from %s, so the update waits for a start without it",
                  qPrintable(bundlePath));
        return std::nullopt;
    }
    // A refused download is deleted along with the staged folder; otherwise each start would try
    // it and fail again.
    const auto refuse = [&](const QString& why) -> std::optional<qint64> {
        qCWarning(lcPlatform).noquote() << "updates: the downloaded update is not installed:" << why;
        removeLogged(staged);
        discardDownload(bundlePath);
        return std::nullopt;
    };
    const QByteArray archive = contentsOf(archivePath(bundlePath));
    // The files have lain on disk since prepare() verified them, so they are verified anew. The
    // key comes from the installed bundle, not from the one being unpacked.
    if (!UpdateArchive::isSigned(archive, contentsOf(signaturePath(bundlePath)), publicKeyOf(bundlePath)))
        return refuse("its signature does not match");
    if (const auto problem = UpdateArchive::unpack(archive, staged)) return refuse(*problem);
    const qint64 build = buildOf(staged), running = buildOf(bundlePath);
    // An equal build is refused too: with 120 running, 121 goes in, while 120 and 119 do not.
    if (build <= running)
        return refuse(QString("build %1 is not newer than the running build %2").arg(build).arg(running));
    // The staged folder is complete and checked by now, so the bundle in use stays untouched up to
    // this step.
    if (const auto error = Bundle::replace(staged, bundlePath, besideBundle(bundlePath, "replaced") + ".app"))
        return refuse("it could not take the place of " + bundlePath + ": " + *error);
    discardDownload(bundlePath);
    return build;
}

void UpdateController::checkWhenDue() {
    // preparing_ covers the time after the download has arrived, when its archive is still being
    // verified on the work queue.
    if (!automaticallyChecksForUpdates() || busy_ || preparing_) return;
    const auto last = lastUpdateCheckDate();
    // A full 86400 seconds must have passed; at 86399 the check waits for the next hourly look.
    if (!last || last->secsTo(QDateTime::currentDateTimeUtc()) >= day) check(false);
}

void UpdateController::check(bool byUser) {
    if (busy_ || preparing_) return;
    busy_ = network_.get(request(feed_));
    QNetworkReply* reply = busy_;
    // receive() must connect first: handlers run in the order connected, so its last read is done
    // before feedArrived() looks at the body.
    const auto received = receive(reply, maxFeedBytes);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, received, byUser] { feedArrived(reply, *received, byUser); });
}

void UpdateController::feedArrived(QNetworkReply* reply, const Received& received, bool byUser) {
    reply->deleteLater();
    // Asked before the reply's error, since our own abort() also leaves an error there, and that
    // would be reported as a network failure.
    if (received.cutOff)
        return finish(Outcome::unreadableFeed, byUser,
                      QString("the feed is longer than %1 bytes, the most read").arg(maxFeedBytes));
    if (reply->error() != QNetworkReply::NoError) return finish(Outcome::noNetwork, byUser, reply->errorString());
    // Stored once an answer has arrived, even if it proves unreadable. After a network failure the
    // old date stays, so the next hourly look tries again.
    settings_.set(lastCheckKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const Appcast::Newest newest = Appcast::newest(received.body);
    if (!newest.error.isEmpty()) return finish(Outcome::unreadableFeed, byUser, newest.error);
    if (!newest.item || newest.item->version <= runningBuild()) return finish(Outcome::upToDate, byUser);
    // Kept for the window's install button, which may be pressed long after this reply is gone.
    found_ = newest.item;
    // Only a check nobody asked for goes straight on to the download, and it stays quiet to the
    // end.
    if (!byUser && automaticallyDownloadsUpdates()) return download(*found_, false);
    // Passing true shows the window even after a background check, because the person has to
    // decide about the download.
    finish(Outcome::available, true);
}

void UpdateController::download(const AppcastItem& item, bool byUser) {
    // The archive's address comes from the feed, so it has to meet the same rule as the feed's own
    // address.
    if (!allowed(item.archive))
        return finish(Outcome::badSignature, byUser, "archive not on https: " + item.archive.toString());
    busy_ = network_.get(request(item.archive));
    QNetworkReply* reply = busy_;
    const auto received = receive(reply, item.length);  // more than the feed promised is never kept
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, received, item, byUser] { archiveArrived(reply, *received, item, byUser); });
}

void UpdateController::archiveArrived(QNetworkReply* reply, const Received& received, const AppcastItem& item,
                                      bool byUser) {
    reply->deleteLater();
    if (received.cutOff) return finish(Outcome::damaged, byUser, "longer than the feed says");
    if (reply->error() != QNetworkReply::NoError) return finish(Outcome::noNetwork, byUser, reply->errorString());
    const QByteArray data = received.body;
    // Too many bytes were caught by the cut-off, so this finds an archive that ended early.
    if (data.size() != item.length)
        return finish(Outcome::damaged, byUser,
                      QString("%1 bytes where the feed says %2").arg(data.size()).arg(item.length));
    // A hundred megabytes are checked off the event loop.
    QPointer<UpdateController> self(this);
    // Set before the work is queued, so that no check can start in between and write over the same
    // files.
    preparing_ = true;
    emit checkingDownload();
    // The closure carries its own copies of the path and key, so the work touches no member of a
    // controller that may be destroyed meanwhile.
    work_.async([self, data, item, byUser, bundlePath = bundlePath_, key = publicKey_] {
        const Prepared prepared = prepare(data, item, bundlePath, key);
        Dispatch::post([self, prepared, byUser] {
            // The controller may have gone while the archive was checked; the files are kept then,
            // but nobody is told.
            if (!self) return;
            self->preparing_ = false;
            self->finish(prepared.outcome, byUser, prepared.detail);
        });
    });
}

UpdateController::Prepared UpdateController::prepare(const QByteArray& data, const AppcastItem& item,
                                                     const QString& bundlePath, const QByteArray& publicKey) {
    // The signature comes first, so the zip is not parsed at all unless its bytes match.
    if (!UpdateArchive::isSigned(data, item.signature, publicKey))
        return {Outcome::badSignature, "the signature does not match the archive"};
    const UpdateArchive::Checked checked = UpdateArchive::check(data);
    if (checked.problem) return {Outcome::damaged, *checked.problem};
    // The signature covers the archive but not the version the feed states. If the feed says 120
    // and a correctly signed archive holds 110, it is refused here.
    if (checked.build != item.version) return {Outcome::damaged, "the archive holds another build than the feed says"};
    const QString folder = QFileInfo(bundlePath).absolutePath();
    // The folder is tested, not the bundle, because the download is kept and the swap is made
    // there.
    if (!QFileInfo(folder).isWritable()) return {Outcome::cannotInstall, folder + " cannot be written"};
    std::optional<QString> error = Files::writeAtomically(archivePath(bundlePath), data);
    if (!error) error = Files::writeAtomically(signaturePath(bundlePath), item.signature);
    if (error) {
        // Either both files stay or neither does; an archive without its signature would be
        // refused at the next start.
        discardDownload(bundlePath);
        return {Outcome::cannotInstall, "the download could not be kept: " + *error};
    }
    return {Outcome::ready, {}};
}

QString UpdateController::message() const {
    if (!outcome_) return {};
    switch (*outcome_) {
    case Outcome::upToDate: return "You're up to date.";
    case Outcome::available: return "A new version of Quorvane is available.";
    case Outcome::ready: return "The update is ready.";
    case Outcome::noNetwork: return "Quorvane couldn't reach the update server.";
    case Outcome::unreadableFeed: return "The update information couldn't be read.";
    case Outcome::badSignature: return "The update couldn't be verified.";
    case Outcome::damaged: return "The update download was damaged.";
    case Outcome::cannotInstall: return "Quorvane couldn't install the update.";
    }
    // The switch has no default, so a compiler can warn when a new outcome lacks its text.
    return {};
}

void UpdateController::finish(Outcome outcome, bool byUser, const QString& detail) {
    // Must come before the window is filled, as message() reads the stored outcome.
    outcome_ = outcome;
    detail_ = detail;
    if (byUser) {
        // The window is made on first need and used again, so its install button is connected once
        // and one press starts one download.
        if (!window_) {
            window_ = new UpdateWindow;
            connect(window_, &UpdateWindow::installRequested, this, [this] {
                if (found_) download(*found_, true);
            });
        }
        const QString version = Bundle::info(bundlePath_, "CFBundleShortVersionString").toString();
        switch (outcome) {
        case Outcome::upToDate: window_->tell(message(), "Quorvane " + version + " is the newest version."); break;
        // found_ is set here, because feedArrived() stores the item just before it finishes with
        // this outcome.
        case Outcome::available:
            // The feed's description is preferred; the link to the release notes stands in when it
            // is empty. Escaping keeps an "&" or a quote in the address from breaking the markup.
            window_->offer(
                message(), "Quorvane " + found_->shortVersion + " is ready to install. You have " + version + ".",
                found_->description.isEmpty() && found_->releaseNotes.isValid()
                    ? QString("<a href=\"%1\">Release notes</a>").arg(found_->releaseNotes.toString().toHtmlEscaped())
                    : found_->description);
            break;
        case Outcome::ready: window_->tell(message(), "It is installed the next time Quorvane opens."); break;
        case Outcome::noNetwork: window_->tell(message(), "Check your internet connection, then try again."); break;
        case Outcome::unreadableFeed: window_->tell(message(), "Nothing was changed. Try again later."); break;
        case Outcome::badSignature: window_->tell(message(), "It was not installed. Nothing was changed."); break;
        case Outcome::damaged: window_->tell(message(), "Nothing was changed. Try again later."); break;
        case Outcome::cannotInstall:
            window_->tell(message(),
                          "The folder it is in can't be changed. Move Quorvane to Applications in your home folder, "
                          "then try again.");
            break;
        }
    }
    // Emitted for quiet outcomes as well, after the outcome and detail are stored, so listeners
    // can read the new state.
    emit finished();
}

}  // namespace platform
