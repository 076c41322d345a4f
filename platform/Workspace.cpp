#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/AppBus.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/LogCategory.h"

namespace platform {
namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need free(), not
// delete.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

// None when the folder holds no readable Info.json, so is no bundle.
std::optional<QString> bundleIdentifierAt(const QString& folder) {
    QFile file(folder + "/Info.json");
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A readable file with broken JSON or no identifier gives an empty string rather than none.
    return QJsonDocument::fromJson(file.readAll()).object().value("CFBundleIdentifier").toString();
}

QString identifierOfBundle(const QString& folder) { return bundleIdentifierAt(folder).value_or(QString()); }

QString processName(qint64 pid) {
    QFile comm(QString("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    // The kernel ends the name with a newline, and cuts it to 15 characters.
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// The folder of the process's executable; empty when it cannot be read (another user's process).
QString executableFolder(qint64 pid) {
    const QString exe = QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget();
    // Only the folder is kept, so the " (deleted)" that Linux adds to the link once the file is
    // removed falls away with the file name.
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

// The start time in clock ticks since boot; none for a process that is gone or has ended.
std::optional<qulonglong> startTimeOfLiveProcess(qint64 pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command name may hold blanks and parentheses: the fields after it follow the last ')'.
    const int close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    // Skips the parenthesis and the blank after it, so fields[0] is the state, the third field of
    // the line. The start time is field 22, hence fields[19]. For "42 (a b) S 1 ..." the list
    // begins with "S" and "1".
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Z is a process that has ended but not been collected by its parent, and X a dead one; both
    // still have an entry in /proc.
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") return std::nullopt;
    bool ok = false;
    const qulonglong started = fields[19].toULongLong(&ok);
    return ok ? std::optional(started) : std::nullopt;
}

// The user and display a process runs for. As root every user's processes show, and a user may
// have several desktops; only a copy of this desktop can take this copy's links.
struct Session {
    uint user = 0;
    QByteArray display;
};

std::optional<Session> sessionOf(const QString& process) {
    const QFileInfo info(process);
    QFile environ(process + "/environ");
    if (!info.exists() || !environ.open(QIODevice::ReadOnly)) return std::nullopt;
    Session session{info.ownerId(), {}};
    // Entries end in zero bytes, and 8 is the length of "DISPLAY=". This is the environment the
    // process started with; what it sets later doesn't show.
    for (const QByteArray& variable : environ.readAll().split('\0'))
        if (variable.startsWith("DISPLAY=")) session.display = variable.mid(8);
    return session;
}

bool isThisSession(const std::optional<Session>& other) {
    // Read once, since this process's user and starting display don't change.
    static const std::optional<Session> self = sessionOf("/proc/self");
    if (!other || !self || other->user != self->user) return false;
    // An unknown display on either side doesn't rule a process out; only two known, different ones
    // do, such as :0 and :1.
    return other->display.isEmpty() || self->display.isEmpty() || other->display == self->display;
}

QString canonicalFolder(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Link targets in /proc are already resolved, so a path through a symbolic link must be
    // resolved too before the two are compared as text. A path that doesn't exist has no canonical
    // form and is only tidied.
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Whether the copy that holds the bus name runs from the folder.
bool holdsTheName(const QString& folder) {
    const auto owner = AppBus::shared().ownerPid();
    return owner && executableFolder(*owner) == folder;
}

// Hands the links to the copy that holds the bus name; done(true) once it answered.
void handOver(const QStringList& links, const QString& folder, const std::function<void(bool)>& done) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(AppBus::serviceName, AppBus::objectPath, AppBus::linksInterface, "OpenURLs");
    call.setAutoStartService(false);
    call << links;
    // Asynchronous, so a copy can hand links to itself (tests) and a busy one holds up no loop.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, done] {
        watcher->deleteLater();
        if (watcher->isError())
            qCWarning(lcPlatform, "workspace: the copy at %s did not take the links (%s)", qPrintable(folder),
                      qPrintable(watcher->error().message()));
        done(!watcher->isError());
    });
}

class X11Workspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override {
        if (!connect()) return std::nullopt;
        const PropertyReply active = property(root_, activeWindow_, XCB_ATOM_WINDOW);
        // A window id takes four bytes; a shorter value means the property has another type or is
        // empty.
        if (!active || xcb_get_property_value_length(active.get()) < 4) return std::nullopt;
        const xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(active.get()));
        if (window == XCB_NONE) return std::nullopt;

        RunningApplication app;
        app.window = window;
        // The window's own program sets this property and may leave it out; pid then keeps its
        // default and the class name alone describes the application.
        const PropertyReply pid = property(window, wmPid_, XCB_ATOM_CARDINAL);
        if (pid && xcb_get_property_value_length(pid.get()) >= 4)
            app.pid = *static_cast<std::uint32_t*>(xcb_get_property_value(pid.get()));
        if (app.pid > 0) {
            app.bundlePath = executableFolder(app.pid);
            // Any program's folder lands in bundlePath; the identifier stays empty when that
            // folder is no bundle.
            if (!app.bundlePath.isEmpty()) app.bundleIdentifier = identifierOfBundle(app.bundlePath);
        }
        app.localizedName = className(window);
        if (app.localizedName.isEmpty() && app.pid > 0) app.localizedName = processName(app.pid);
        return app;
    }

    RunningApplication currentApplication() override {
        RunningApplication app;
        app.pid = ::getpid();
        app.bundlePath = QCoreApplication::applicationDirPath();
        app.bundleIdentifier = Bundle::info("CFBundleIdentifier").toString();
        app.localizedName = QCoreApplication::applicationName();
        return app;
    }

    void activate(std::uint32_t window, std::uint32_t from) override {
        if (window == XCB_NONE || !connect()) return;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = activeWindow_;
        message.data.data32[0] = 2;  // a request that stands for the user's action
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = from;
        xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(conn_);
    }

private:
    bool connect() {
        if (conn_ && !xcb_connection_has_error(conn_)) return true;
        // A connection that has failed doesn't recover, so it is closed and replaced, which also
        // covers a restarted X server.
        if (conn_) xcb_disconnect(conn_);
        int screen = 0;
        conn_ = xcb_connect(nullptr, &screen);
        // xcb_connect returns an object even on failure. It stays in conn_, and the next call
        // disconnects it.
        if (xcb_connection_has_error(conn_)) return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        // Walks to the screen the display name asks for: ":0.1" gives 1, so one step is taken.
        for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
        root_ = it.data->root;
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
        wmPid_ = atom("_NET_WM_PID");
        return true;
    }

    xcb_atom_t atom(const char* name) {
        // The 0 asks the server to create the atom if it doesn't exist yet.
        const auto cookie = xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(conn_, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // An error (a window that is gone) gives no reply.
    PropertyReply property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        // The length counts units of four bytes, so at most 4096 bytes are read, and the first 0
        // leaves the property in place.
        const auto cookie = xcb_get_property(conn_, 0, window, name, type, 0, 1024);
        PropertyReply reply(xcb_get_property_reply(conn_, cookie, nullptr));
        // Type none means the window lacks the property. One of another type still gives a reply,
        // but with an empty value, which is why callers check the length.
        if (reply && reply->type == XCB_ATOM_NONE) return {};
        return reply;
    }

    // WM_CLASS holds the instance and the class name, each ending in a zero byte.
    QString className(xcb_window_t window) {
        const PropertyReply reply = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        if (!reply) return {};
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
        const QList<QByteArray> parts = value.split('\0');
        // "xterm", zero, "XTerm", zero splits into "xterm", "XTerm" and an empty rest; the second
        // part is the class.
        return parts.size() >= 2 ? QString::fromLocal8Bit(parts[1]) : QString();
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
    xcb_atom_t wmPid_ = XCB_ATOM_NONE;
};

}  // namespace

// The check on pid matters: kill() with 0 signals the whole process group, and with -1 every
// process it may reach. True means the signal was sent, not that the process has ended.
bool RunningApplication::terminate() const { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

// SIGKILL can't be caught, so the process gets no chance to save or tidy up.
bool RunningApplication::forceTerminate() const { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0; }

bool RunningApplication::isTerminated() const { return !startTimeOfLiveProcess(pid); }

std::vector<RunningApplication> Workspace::runningApplications(const QString& bundleIdentifier) {
    struct Found {
        qulonglong started;
        RunningApplication app;
    };
    std::vector<Found> found;
    QHash<QString, std::optional<QString>> identifiers;  // one Info.json read per folder
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) continue;
        const QString folder = executableFolder(pid);
        if (folder.isEmpty()) continue;
        if (!identifiers.contains(folder)) identifiers.insert(folder, bundleIdentifierAt(folder));
        // None never equals a string, so folders without Info.json drop out even when the
        // identifier asked for is empty.
        if (identifiers.value(folder) != bundleIdentifier) continue;
        if (!isThisSession(sessionOf("/proc/" + entry))) continue;
        // The process may have ended since the listing was made, so it is left out if its start
        // time can no longer be read.
        const auto started = startTimeOfLiveProcess(pid);
        if (!started) continue;
        found.push_back({*started, {pid, bundleIdentifier, folder, processName(pid)}});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Oldest first. Start times are counted in ticks, so two processes can share one, and the
        // pid then settles the order.
        return a.started != b.started ? a.started < b.started : a.app.pid < b.app.pid;
    });
    std::vector<RunningApplication> apps;
    for (Found& f : found) apps.push_back(std::move(f.app));
    return apps;
}

void Workspace::open(const QStringList& links, const QString& bundlePath, std::function<void(bool)> done) {
    const QString folder = canonicalFolder(bundlePath);
    const auto finish = [done](bool opened) {
        if (done) Dispatch::post([done, opened] { done(opened); });
    };
    if (holdsTheName(folder)) return handOver(links, folder, finish);
    const qint64 self = ::getpid();
    const auto copies = runningApplications(identifierOfBundle(folder));
    const bool runs = std::any_of(copies.begin(), copies.end(), [&](const RunningApplication& app) {
        return app.pid != self && app.bundlePath == folder;
    });
    if (runs) {
        // Starting it again would only hand the links back here.
        qCWarning(lcPlatform, "workspace: the copy at %s runs but holds no bus name, so it takes no links",
                  qPrintable(folder));
        return finish(false);
    }
    const bool started = QProcess::startDetached(folder + "/quorvane", links);
    if (!started) qCWarning(lcPlatform, "workspace: couldn't start %s/quorvane", qPrintable(folder));
    finish(started);
}

Workspace& Workspace::shared() {
    // Created at the first call and never deleted, so the reference stays valid until the process
    // ends.
    static X11Workspace* workspace = new X11Workspace;
    return *workspace;
}

}  // namespace platform
