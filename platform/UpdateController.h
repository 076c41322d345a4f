#pragma once
// The software-update framework: checks an appcast feed on request and once a day, downloads a
// newer build's archive, checks its length, Ed25519 signature and entries off the event loop,
// keeps it beside the bundle, and at the next start checks the signature again, unpacks it and
// puts it in the bundle's place. Its settings are its own (a file apart from the preferences).
// Main thread only.
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

#include "platform/Appcast.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/UpdateWindow.h"

namespace platform {

class UpdateController : public QObject {
    Q_OBJECT
public:
    // What a check or a download came to; message() has its words.
    enum class Outcome { upToDate, available, ready, noNetwork, unreadableFeed, badSignature, damaged, cannotInstall };

    // The controller for the bundle, from the feed URL and public key in its Info.json; none
    // without a feed URL, or with one that is neither https nor on this computer.
    static std::unique_ptr<UpdateController> make(const QString& bundlePath);
    // Where the settings are kept: <config>/Quorvane/updates.json.
    static QString settingsFile();

    // On the user's request: the outcome is shown in the update window.
    void checkForUpdates();

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool on);
    std::optional<QDateTime> lastUpdateCheckDate() const;

    // What the daily timer calls: a check when automatic checks are on and a day has passed.
    void checkWhenDue();

    // Puts a downloaded update in the bundle's place once its signature is checked again; the
    // build now in place, or none (each refusal logged, the download then removed). At start,
    // before anything of the bundle is in use: the caller then starts the new build.
    static std::optional<qint64> installDownloaded(const QString& bundlePath);

    std::optional<Outcome> outcome() const { return outcome_; }
    QString message() const;
    // What went wrong in detail, for the log; empty when nothing did.
    const QString& detail() const { return detail_; }
    UpdateWindow* window() const { return window_; }

signals:
    // A check or a download has ended; outcome() says how.
    void finished();
    // A download has arrived; its check runs on a worker thread, and finished() tells the outcome.
    void checkingDownload();

private:
    UpdateController(QString bundlePath, QUrl feed, QByteArray publicKey);

    void check(bool byUser);
    // What a transfer brought; cut off (and the transfer ended) once it was more than it may be.
    struct Received {
        QByteArray body;
        bool cutOff = false;
    };
    static std::shared_ptr<Received> receive(QNetworkReply* reply, qint64 most);
    void feedArrived(QNetworkReply* reply, const Received& received, bool byUser);
    void download(const AppcastItem& item, bool byUser);
    void archiveArrived(QNetworkReply* reply, const Received& received, const AppcastItem& item, bool byUser);
    void finish(Outcome outcome, bool byUser, const QString& detail = {});
    qint64 runningBuild() const;
    struct Prepared {
        Outcome outcome;
        QString detail;
    };
    // On the work queue: checks a downloaded archive and keeps it for the next start.
    static Prepared prepare(const QByteArray& data, const AppcastItem& item, const QString& bundlePath,
                            const QByteArray& publicKey);

    QString bundlePath_;
    QUrl feed_;
    QByteArray publicKey_;
    Defaults settings_;
    QNetworkAccessManager network_;
    QTimer daily_;
    QPointer<QNetworkReply> busy_;
    bool preparing_ = false;  // a downloaded archive is being checked
    UpdateWindow* window_ = nullptr;
    std::optional<AppcastItem> found_;
    std::optional<Outcome> outcome_;
    QString detail_;
    SerialQueue work_{"quorvane.updates"};  // last: it finishes its work before the rest goes
};

}  // namespace platform
