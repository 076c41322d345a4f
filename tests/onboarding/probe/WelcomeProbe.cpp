// A stand-in application for the welcome window's first-show tests, copied into test bundles:
// it shows the welcome window as launch does and writes what the window shows to
// $HOME/probe.log: "note <0|1>" for the installed note and "icon <side>" for the icon.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

#include "onboarding/WelcomeWindowController.h"
#include "platform/Dispatch.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Prefs::registerDefaults();
    platform::Dispatch::post([] {
        WelcomeWindowController::shared().show();
        const WelcomeView* view = WelcomeWindowController::shared().view();
        const auto* note = view->findChild<QWidget*>("installedNote");
        const auto* icon = view->findChild<QLabel*>("appIcon");
        QFile file(QDir::homePath() + "/probe.log");
        file.open(QIODevice::Append);
        file.write(QString("note %1\nicon %2\n").arg(note && !note->isHidden()).arg(icon->width()).toUtf8());
        QCoreApplication::quit();
    });
    const int status = app.exec();
    Log::flush();
    return status;
}
