// A stand-in application for the installer's tests, copied into test bundles: it runs the
// location check as launch does and writes what happened, a line each, to $HOME/probe.log:
// "alert <text>" for each alert shown, "status <text>", and "launched <bundle> <links...>".
// With QUORVANE_PROBE_CLOSE_DISK set, a launched copy also closes the installer disk and stays
// 7 s so the retries can run.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

#include "onboarding/Installer.h"
#include "platform/Dispatch.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace {

void record(const QString& line) {
    QFile file(QDir::homePath() + "/probe.log");
    file.open(QIODevice::Append);
    file.write((line + "\n").toUtf8());
}

void watchAlerts() {
    static QSet<QString> seen;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && !seen.contains(box->text())) {
            seen.insert(box->text());
            record("alert " + box->text());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    Prefs::registerDefaults();
    QStringList links;
    for (int i = 1; i < argc; ++i) links.append(QString::fromLocal8Bit(argv[i]));
    QTimer alerts;
    QObject::connect(&alerts, &QTimer::timeout, watchAlerts);
    alerts.start(50);
    platform::Dispatch::post([&links] {
        Installer::checkLocation([](const std::optional<QString>& text) { record("status " + text.value_or("none")); },
                                 [&links] { return links; },
                                 [&links] {
                                     QStringList line{"launched", Installer::bundleURL()};
                                     line += links;
                                     record(line.join(' '));
                                     if (qEnvironmentVariableIsSet("QUORVANE_PROBE_CLOSE_DISK")) {
                                         Installer::closeInstallerDisk(1);
                                         platform::Dispatch::after(7, [] { QCoreApplication::quit(); });
                                     } else {
                                         QCoreApplication::quit();
                                     }
                                 });
    });
    const int status = app.exec();
    Log::flush();
    return status;
}
