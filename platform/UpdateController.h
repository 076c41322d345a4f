#pragma once
// The software-update framework: checks an appcast feed on request and once a day, downloads a
// newer build's archive, checks its length and Ed25519 signature, unpacks it beside the bundle,
// and puts it in the bundle's place the next time the application starts. Its settings are its
// own (a file apart from the preferences). Main thread only.
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

#include "platform/Appcast.h"
#include "platform/Defaults.h"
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

    // Puts a downloaded update in the bundle's place; whether it did. At start, before the
    // bundle's files are used.
    bool installDownloaded();

    std::optional<Outcome> outcome() const { return outcome_; }
    QString message() const;
    // What went wrong in detail, for the log; empty when nothing did.
    const QString& detail() const { return detail_; }
    UpdateWindow* window() const { return window_; }

signals:
    // A check or a download has ended; outcome() says how.
    void finished();

private:
    UpdateController(QString bundlePath, QUrl feed, QByteArray publicKey);

    void check(bool byUser);
    void feedArrived(QNetworkReply* reply, bool byUser);
    void download(const AppcastItem& item, bool byUser);
    void archiveArrived(QNetworkReply* reply, const AppcastItem& item, bool byUser);
    void finish(Outcome outcome, bool byUser, const QString& detail = {});
    void checkWhenDue();
    QString stagingPath() const;
    qint64 runningBuild() const;

    QString bundlePath_;
    QUrl feed_;
    QByteArray publicKey_;
    Defaults settings_;
    QNetworkAccessManager network_;
    QTimer daily_;
    QPointer<QNetworkReply> busy_;
    UpdateWindow* window_ = nullptr;
    std::optional<AppcastItem> found_;
    std::optional<Outcome> outcome_;
    QString detail_;
};

}  // namespace platform
