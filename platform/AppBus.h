#pragma once
// This copy's face on the session bus: other programs hand it links to open and texts to read
// aloud, show in Bold view or follow along. One running copy owns the name at a time.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

    // Serves both interfaces and asks for the name; the copy that holds it is the one that runs.
    // An installed copy (one in an Applications folder) takes the name from a copy elsewhere and
    // keeps it; any other copy lets an installed one take it. `held`: another copy holds the name.
    enum class Claim { owned, held, failed };
    Claim start(bool installed);
    // The process that holds the name; none when none does or there is no session bus.
    std::optional<qint64> ownerPid() const;

private:
    AppBus() = default;
    bool served_ = false;
};

}  // namespace platform
