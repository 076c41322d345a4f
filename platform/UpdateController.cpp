/*
 * Drives software updates from the feed to the staged bundle. A check, made on request or when the
 * timers find one due, fetches the feed, and feedArrived() compares its newest item with the
 * running build. It then either offers the item in the window or goes straight to download(),
 * whose archive archiveArrived() verifies and unpacks beside the bundle. The staged copy takes
 * effect when installDownloaded() runs at a later start. These paths end in finish(), which
 * records the outcome before anything reads it; busy_ holds the running request and keeps a second
 * check from starting.
 */
#include "platform/UpdateController.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkReply>

#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/LogCategory.h"
#include "platform/UpdateArchive.h"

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

// https everywhere; plain http only to this computer (the tests' server).
bool allowed(const QUrl& url) {
    // QUrl keeps the scheme in lower case, so plain comparisons are enough.
    if (url.scheme() == "https") return !url.host().isEmpty();
    if (url.scheme() != "http") return false;
    return url.host() == "localhost" || QHostAddress(url.host()).isLoopback();
}

// A missing or non-numeric CFBundleVersion gives 0, so a staged bundle without a usable build
// number can't count as newer than a running build of 0 or more.
qint64 buildOf(const QString& bundlePath) {
    return Bundle::info(bundlePath, "CFBundleVersion").toString().toLongLong();
}

QNetworkRequest request(const QUrl& url) {
    QNetworkRequest request(url);
    // This limits the time without any bytes moving, not the whole transfer, so a slow but steady
    // download may take longer than a minute.
    request.setTransferTimeout(transferTimeoutMs);
    // allowed() sees only the first URL; this policy keeps a redirect from leading an https
    // request to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

}  // namespace

std::unique_ptr<UpdateController> UpdateController::make(const QString& bundlePath) {
    const QUrl feed(Bundle::info(bundlePath, "UpdateFeedURL").toString());
    // A bundle without a feed URL simply has no updater, so callers must expect null.
    if (feed.isEmpty()) return nullptr;
    if (!allowed(feed)) {
        qCWarning(lcPlatform) << "updates: the feed" << feed.toString() << "is not https; no update checks";
        return nullptr;
    }
    // Info.json holds the key as Base64 text, while isSigned() takes the raw bytes.
    const QByteArray key = QByteArray::fromBase64(Bundle::info(bundlePath, "UpdatePublicKey").toString().toLatin1());
    return std::unique_ptr<UpdateController>(new UpdateController(bundlePath, feed, key));
}

QString UpdateController::settingsFile() { return Folders::config() + "/Quorvane/updates.json"; }

UpdateController::UpdateController(QString bundlePath, QUrl feed, QByteArray publicKey)
    : bundlePath_(std::move(bundlePath)), feed_(std::move(feed)), publicKey_(std::move(publicKey)),
      settings_(settingsFile()) {
    // The getters repeat these values as their own fallbacks; change both together.
    settings_.registerDefaults({{automaticChecksKey, true}, {automaticDownloadsKey, false}});
    connect(&daily_, &QTimer::timeout, this, &UpdateController::checkWhenDue);
    // An hourly look rather than one 24-hour timer lets the stored date decide, so the rhythm
    // carries over restarts. While the application stays open, a check comes due at the first look
    // after the 24 hours are over.
    daily_.start(lookEveryMs);
    QTimer::singleShot(firstLookMs, this, &UpdateController::checkWhenDue);
}

void UpdateController::checkForUpdates() { check(true); }

bool UpdateController::automaticallyChecksForUpdates() const { return settings_.boolean(automaticChecksKey).value_or(true); }
void UpdateController::setAutomaticallyChecksForUpdates(bool on) { settings_.set(automaticChecksKey, on); }
bool UpdateController::automaticallyDownloadsUpdates() const {
    return settings_.boolean(automaticDownloadsKey).value_or(false);
}
void UpdateController::setAutomaticallyDownloadsUpdates(bool on) { settings_.set(automaticDownloadsKey, on); }

std::optional<QDateTime> UpdateController::lastUpdateCheckDate() const {
    const QDateTime date = QDateTime::fromString(settings_.text(lastCheckKey).value_or(QString()), Qt::ISODateWithMs);
    // A date never stored and text that doesn't parse both come out as none, which checkWhenDue()
    // treats as due.
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QString UpdateController::stagingPath() const {
    // The staged copy shares the bundle's folder, so writing there is possible just where the
    // bundle itself can be exchanged, and the leading dot hides it from ordinary listings.
    return QFileInfo(bundlePath_).absolutePath() + "/.Quorvane (update).app";
}

qint64 UpdateController::runningBuild() const { return buildOf(bundlePath_); }

bool UpdateController::installDownloaded() {
    const QString staged = stagingPath();
    if (!QFileInfo::exists(staged)) return false;
    // Only a higher build is installed: with 120 running, a staged 120 or 119 is deleted. This
    // clears a leftover when the bundle has been updated by other means since the download.
    if (buildOf(staged) <= runningBuild()) {
        QDir(staged).removeRecursively();
        return false;
    }
    const QString aside = QFileInfo(bundlePath_).absolutePath() + "/.Quorvane (replaced).app";
    if (const auto error = Files::replace(staged, bundlePath_, aside)) {
        qCWarning(lcPlatform).noquote() << "updates: could not install" << staged << "at" << bundlePath_ << ":" << *error;
        // Without this the same failing copy would be tried again at each start.
        QDir(staged).removeRecursively();
        return false;
    }
    return true;
}

void UpdateController::checkWhenDue() {
    // busy_ is a QPointer, so it turns null by itself once the finished reply is deleted; nothing
    // resets it by hand.
    if (!automaticallyChecksForUpdates() || busy_) return;
    const auto last = lastUpdateCheckDate();
    if (!last || last->secsTo(QDateTime::currentDateTimeUtc()) >= day) check(false);
}

void UpdateController::check(bool byUser) {
    if (busy_) return;
    busy_ = network_.get(request(feed_));
    QNetworkReply* reply = busy_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, byUser] { feedArrived(reply, byUser); });
}

void UpdateController::feedArrived(QNetworkReply* reply, bool byUser) {
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) return finish(Outcome::noNetwork, byUser, reply->errorString());
    // The date is stored once the server has answered, before the feed is parsed. An unreadable
    // feed therefore waits a day for the next automatic check, while a network failure leaves the
    // old date and is tried again at the next hourly look.
    settings_.set(lastCheckKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const Appcast::Newest newest = Appcast::newest(reply->readAll());
    if (!newest.error.isEmpty()) return finish(Outcome::unreadableFeed, byUser, newest.error);
    if (!newest.item || newest.item->version <= runningBuild()) return finish(Outcome::upToDate, byUser);
    // Kept as a member because finish() takes the offer's texts from it and the Install button
    // downloads it later.
    found_ = newest.item;
    if (!byUser && automaticallyDownloadsUpdates()) return download(*found_, false);
    // A newer version is shown even when the daily check found it; the other results of that check
    // stay out of the window.
    finish(Outcome::available, true);
}

void UpdateController::download(const AppcastItem& item, bool byUser) {
    if (!allowed(item.archive)) return finish(Outcome::badSignature, byUser, "archive not on https: " + item.archive.toString());
    busy_ = network_.get(request(item.archive));
    QNetworkReply* reply = busy_;
    // More than the feed promised is never kept.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, length = item.length](qint64 received, qint64) {
        // abort() ends the reply with OperationCanceledError, which archiveArrived() reports as
        // damaged. With a promised length of 1000, the 1001st byte stops the transfer.
        if (received > length) reply->abort();
    });
    // The item is captured by value, so a later check that replaces found_ can't change what this
    // archive is measured against.
    connect(reply, &QNetworkReply::finished, this, [this, reply, item, byUser] { archiveArrived(reply, item, byUser); });
}

void UpdateController::archiveArrived(QNetworkReply* reply, const AppcastItem& item, bool byUser) {
    reply->deleteLater();
    if (reply->error() == QNetworkReply::OperationCanceledError) return finish(Outcome::damaged, byUser, "longer than the feed says");
    if (reply->error() != QNetworkReply::NoError) return finish(Outcome::noNetwork, byUser, reply->errorString());
    const QByteArray data = reply->readAll();
    if (data.size() != item.length)
        return finish(Outcome::damaged, byUser, QString("%1 bytes where the feed says %2").arg(data.size()).arg(item.length));
    // Must come before unpack(), so that nothing from an unverified archive reaches the disk.
    if (!UpdateArchive::isSigned(data, item.signature, publicKey_))
        return finish(Outcome::badSignature, byUser, "the signature does not match the archive");
    const QString folder = QFileInfo(bundlePath_).absolutePath();
    if (!QFileInfo(folder).isWritable()) return finish(Outcome::cannotInstall, byUser, folder + " cannot be written");
    // unpack() needs a target that doesn't exist, and an earlier download may still be lying
    // there.
    QDir(stagingPath()).removeRecursively();
    if (const auto error = UpdateArchive::unpack(data, stagingPath())) return finish(Outcome::damaged, byUser, *error);
    // The signature covers the archive but not the feed's version number. If the feed says 130 and
    // the signed archive holds 129, the staged copy is removed here.
    if (buildOf(stagingPath()) != item.version) {
        QDir(stagingPath()).removeRecursively();
        return finish(Outcome::damaged, byUser, "the archive holds another build than the feed says");
    }
    finish(Outcome::ready, byUser);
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
    return {};
}

void UpdateController::finish(Outcome outcome, bool byUser, const QString& detail) {
    // Set before the window is filled, since message() reads it.
    outcome_ = outcome;
    detail_ = detail;
    if (byUser) {
        // Made at the first result to show and reused afterwards, so installRequested is connected
        // just once.
        if (!window_) {
            window_ = new UpdateWindow;
            connect(window_, &UpdateWindow::installRequested, this, [this] {
                if (found_) download(*found_, true);
            });
        }
        const QString version = Bundle::info(bundlePath_, "CFBundleShortVersionString").toString();
        switch (outcome) {
            case Outcome::upToDate: window_->tell(message(), "Quorvane " + version + " is the newest version."); break;
            case Outcome::available:
                // The feed's own description wins; a link stands in when there is none, escaped
                // because the notes are read as HTML.
                window_->offer(message(), "Quorvane " + found_->shortVersion + " is ready to install. You have " + version + ".",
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
                window_->tell(message(), "The folder it is in can't be changed. Move Quorvane to Applications in your home folder, then try again.");
                break;
        }
    }
    // Sent for quiet outcomes too, after the outcome and detail are in place for the listeners.
    emit finished();
}

}  // namespace platform
