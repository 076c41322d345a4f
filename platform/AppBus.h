#pragma once
// This copy's face on the session bus: other programs hand it links to open and texts to read
// aloud, show in Bold view or follow along. One running copy owns the name at a time.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class AppBus : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("app.quorvane.Quorvane");
    static inline const QString objectPath = QStringLiteral("/app/quorvane/Quorvane");
    // OpenURLs(as): an empty list asks this copy to reopen, as launching it again does.
    // ToggleShowPlayer(), ToggleLoginItem(), OpenLogs()
    static inline const QString linksInterface = QStringLiteral("app.quorvane.Quorvane");
    // readAloud(s), boldView(s), followAlong(s)
    static inline const QString servicesInterface = QStringLiteral("app.quorvane.Quorvane.Services");

    static AppBus& shared();

    // Each runs on the main queue after the call has been answered, so a slow read never
    // holds the caller.
    // Links come as they were written: a link's host is a command, and its letter case counts.
    std::function<void(const QStringList&)> onOpenURLs;
    std::function<void(const QString&)> onReadAloud;
    std::function<void(const QString&)> onBoldView;
    std::function<void(const QString&)> onFollowAlong;
    std::function<void()> onToggleShowPlayer;
    std::function<void()> onToggleLoginItem;
    std::function<void()> onOpenLogs;

    // Takes the name (from an earlier copy, which allows that) and serves both interfaces;
    // false, with a log line, when the session bus or the name is refused.
    bool start();

private:
    AppBus() = default;
    bool started_ = false;
};

}  // namespace platform
