// Quorvane: reads the selected text aloud and shows it in Bold view, from the system tray.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "platform/Bundle.h"
#include "reading/Log.h"
#include "window_kit/Updater.h"

namespace {

int signalPipe[2] = {-1, -1};

// Whether Qt will find a desktop to show its windows on; it aborts the process when it does not.
bool hasDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "Quorvane needs a graphical desktop, and none was found: DISPLAY is not set.\n");
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reached)
        std::fprintf(stderr, "Quorvane needs a graphical desktop, and the display %s cannot be reached.\n",
                     qgetenv("DISPLAY").constData());
    return reached;
}

// SIGTERM and SIGINT end the application as Quit does, so the log and the remembered reads are
// written out. The handler only writes a byte; the event loop does the rest.
void quitOnSignals(QApplication& app) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("quorvane: no quit on signals");
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte;
        if (::read(signalPipe[1], &byte, 1) == 1) Log::write(byte == SIGTERM ? "quit on SIGTERM" : "quit on SIGINT");
        notifier->setEnabled(false);
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = [](int number) {
        const char byte = static_cast<char>(number);
        [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Starts the build now in the bundle in place of this process, with the same arguments; returns
// only when it could not, and the old code must not go on over the new files.
int relaunch(const QString& executable, char** argv) {
    Log::write("updates: starting the new build");
    Log::flush();
    const QByteArray path = QFile::encodeName(executable);
    ::execv(path.constData(), argv);
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    Log::write("updates: the new build could not be started (" + why + ")");
    Log::flush();
    std::fprintf(stderr, "Quorvane was updated, but the new version could not be started (%s). Open Quorvane again.\n",
                 qPrintable(why));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) return 1;
    QApplication app(argc, argv);
    // A downloaded update takes the bundle's place before anything of this build is in use.
    const QString bundle = platform::Bundle::path();
    const QString executable = bundle + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!bundle.isEmpty() && Updater::installDownloaded(bundle)) return relaunch(executable, argv);
    app.setApplicationName("Quorvane");
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(platform::Bundle::resource("AppIcon", "svg")));  // every own window's
    quitOnSignals(app);

    AppDelegate delegate;
    MainMenu::build([&delegate] { delegate.openSettings(); });

    QStringList links;
    for (const QString& argument : app.arguments().mid(1)) {
        if (QUrl(argument).scheme() == "quorvane")
            links << argument;
        else
            std::fprintf(stderr, "quorvane: %s is not a quorvane: link; left alone.\n", qPrintable(argument));
    }
    if (!links.isEmpty()) delegate.openURLs(links);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);

    const int status = app.exec();
    Log::flush();
    return status;
}
