#include "onboarding/Installer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <semaphore>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/AppBus.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Trash.h"
#include "platform/Volumes.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace Installer {
namespace {

namespace fs = std::filesystem;
namespace Files = platform::Files;

const QString installedName = QStringLiteral("Quorvane.app");
const QString stagingName = QStringLiteral(".Quorvane (installing).app");
const QString replacedName = QStringLiteral(".Quorvane (replaced).app");

void log(const QString& line) { Log::write("installer: " + line); }

QString systemPath(const QString& path) {
    // Read once, so later changes to the variable have no effect. With /tmp/t, the path
    // /Applications becomes /tmp/t/Applications.
    static const QString root = QDir::cleanPath(qEnvironmentVariable("QUORVANE_ROOT"));
    return (root == "." ? QString() : root) + path;
}

// The parts that exist are resolved; the rest is kept as written.
QString resolved(const QString& path) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(fs::path(path.toStdString()), error);
    return error ? QDir::cleanPath(path) : QString::fromStdString(real.string());
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

InstallResult failure(const QString& reason) { return {std::nullopt, {reason}}; }

// Checks the copies asked to quit every 0.1 s, `checks` times, then ends those still there.
void awaitEnd(std::vector<platform::RunningApplication> copies, int checks, std::function<void()> done) {
    std::erase_if(copies, [](const platform::RunningApplication& copy) { return copy.isTerminated(); });
    if (!copies.empty() && checks > 0) {
        platform::Dispatch::after(0.1, [copies = std::move(copies), checks, done = std::move(done)]() mutable {
            awaitEnd(std::move(copies), checks - 1, std::move(done));
        });
        return;
    }
    for (const platform::RunningApplication& copy : copies) copy.forceTerminate();
    done();
}

InstallResult stage(const QString& folder) {
    const QString staging = folder + "/" + stagingName;
    std::error_code error;
    fs::create_directories(folder.toStdString(), error);
    if (!error) {
        Files::removeAll(staging);
        fs::copy(bundleURL().toStdString(), staging.toStdString(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    }
    if (error) {
        Files::removeAll(staging);
        return failure(QString::fromStdString(error.message()));
    }
    return {staging, {}};
}

QString standardised(const QString& path) { return QDir::cleanPath(resolved(path)); }

bool run(const QString& executable, const QStringList& arguments, bool wait) {
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    const bool started = wait ? (process.start(), process.waitForStarted(-1)) : process.startDetached();
    if (!started) {
        log("couldn't run " + executable + ": " + process.errorString());
        return false;
    }
    if (wait) process.waitForFinished(-1);
    return true;
}

// The application's icon beside the text, the question set as a heading, and room for the text
// to run in two lines, not four.
void dress(QMessageBox& box) {
    box.setWindowTitle(QStringLiteral("Quorvane"));
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setIconPixmap(QApplication::windowIcon().pixmap(QSize(64, 64), box.devicePixelRatioF()));
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() != box.text()) continue;
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.15);
        label->setFont(font);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->setVerticalSpacing(10);
        grid->addItem(new QSpacerItem(440, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
}

// The install question; true when the person agreed.
bool askToInstall(bool update) {
    QApplication::setActiveWindow(nullptr);
    const std::unique_ptr<QMessageBox> box = installQuestion(update);
    const std::optional<QString> answer = Prefs::debugMoveAnswer();
    if (Prefs::debugSnapshots() && answer) {
        // A timer of the alert's own loop, so it fires while the alert runs.
        QTimer::singleShot(800, box.get(), [&box, move = *answer == "move"] {
            (move ? static_cast<QAbstractButton*>(box->defaultButton()) : box->escapeButton())->click();
        });
    }
    box->show();
    box->raise();
    box->activateWindow();
    box->exec();
    return box->clickedButton() == box->defaultButton();
}

void sayInstallFailed() {
    QMessageBox box;
    box.setText(QStringLiteral("Quorvane couldn't install itself"));
    box.setInformativeText(QStringLiteral(
        "Copy the Quorvane.app folder into Applications in your home folder instead. It works from here until then."));
    box.setStandardButtons(QMessageBox::Ok);
    dress(box);
    box.exec();
}

}  // namespace

std::unique_ptr<QMessageBox> installQuestion(bool update) {
    auto box = std::make_unique<QMessageBox>();
    box->setText(update ? QStringLiteral("Update Quorvane?") : QStringLiteral("Install Quorvane?"));
    box->setInformativeText(
        update ? QStringLiteral("This replaces the older copy in your Applications folder. Your settings stay.")
               : QStringLiteral("This puts Quorvane in your Applications folder and opens it from there."));
    QPushButton* agree =
        box->addButton(update ? QStringLiteral("Update") : QStringLiteral("Install"), QMessageBox::AcceptRole);
    QPushButton* later = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(agree);
    box->setEscapeButton(later);
    dress(*box);
    return box;
}

namespace {

// Opens the copy at app in this one's place, telling it how it was reached; false when it cannot
// start, and this copy goes on.
bool reopenAs(Arrival arrival, const QString& app, const QStringList& links) {
    Prefs::installArrival.set(rawValue(arrival));
    if (reopen(app, links)) return true;
    Prefs::installArrival.remove();
    return false;
}

}  // namespace

QString rawValue(Arrival arrival) {
    return arrival == Arrival::installed ? QStringLiteral("installed") : QStringLiteral("alreadyInstalled");
}

const QString& applications() {
    static const QString folder = systemPath("/Applications");
    return folder;
}

const QString& userApplications() {
    static const QString folder = platform::Folders::home() + "/Applications";
    return folder;
}

const QList<QString>& installerDisks() {
    static const QList<QString> disks = [] {
        const QString user = qEnvironmentVariable("USER", QFileInfo(platform::Folders::home()).fileName());
        return QList<QString>{systemPath("/run/media/" + user + "/Quorvane"),
                              systemPath("/media/" + user + "/Quorvane")};
    }();
    return disks;
}

const QString& bundleURL() {
    static const QString url = [] {
        const QString bundle = platform::Bundle::path();
        // Outside a bundle, the executable's folder stands in. applicationDirPath needs the
        // application object, so the first call must come after that is made.
        return bundle.isEmpty() ? QCoreApplication::applicationDirPath() : bundle;
    }();
    return url;
}

bool isInApplications() { return isInApplications(bundleURL()); }

bool isInApplications(const QString& bundlePath) {
    // Both sides resolved: a home folder that is itself a link must still hold its Applications.
    const QString path = resolved(bundlePath);
    return path.startsWith(resolved(applications()) + "/") || path.startsWith(resolved(userApplications()) + "/");
}

bool isDevCopy(const QString& bundlePath) {
    if (bundlePath.contains("/DerivedData/") || bundlePath.contains("/quorvane/build/")) return true;
    // Climbs from the parent folder towards the root, so a build folder several levels up also
    // counts.
    for (QDir dir(bundlePath); dir.cdUp();)
        if (dir.exists("CMakeCache.txt")) return true;
    return false;
}

std::optional<qint64> buildNumber(const QString& bundlePath) {
    const QJsonValue version = platform::Bundle::info(bundlePath, "CFBundleVersion");
    if (!version.isString()) return std::nullopt;
    // "42" and "+42" give 42, while "1.4" gives none. A number too large for 64 bits passes the
    // pattern but fails the conversion, and gives none too.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = version.toString();
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

bool isReadOnlyVolume(const QString& path) { return platform::Volumes::isReadOnly(path); }

std::optional<platform::RunningApplication> runningCopyToDeferTo() {
    platform::AppBus& bus = platform::AppBus::shared();
    const QString identifier = platform::Bundle::info("CFBundleIdentifier").toString();
    // The holder can end between the two questions; then the name is free to take.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (bus.start(isInApplications()) != platform::AppBus::Claim::held) return std::nullopt;
        const auto owner = bus.ownerPid();
        if (!owner) continue;
        for (const platform::RunningApplication& copy : platform::Workspace::shared().runningApplications(identifier))
            if (copy.pid == *owner) return copy;
        return platform::RunningApplication{*owner, identifier, {}, {}};
    }
    return std::nullopt;
}

void quitCopiesElsewhere() {
    if (!isInApplications()) return;
    const QString here = standardised(bundleURL());
    quitOtherCopies([here](const QString& location) { return location != here; }, [] {});
}

void quitOtherCopies(const std::function<bool(const QString& location)>& where, std::function<void()> done) {
    const QString identifier = platform::Bundle::info("CFBundleIdentifier").toString();
    const qint64 self = ::getpid();
    std::vector<platform::RunningApplication> quitting;
    for (const platform::RunningApplication& copy : platform::Workspace::shared().runningApplications(identifier)) {
        if (copy.pid == self || copy.bundlePath.isEmpty()) continue;
        const QString location = standardised(copy.bundlePath);
        if (!where(location)) continue;
        log("quitting the copy at " + location);
        copy.terminate();
        quitting.push_back(copy);
    }
    awaitEnd(std::move(quitting), 30, std::move(done));
}

void closeInstallerDisk(int attempt) {
    if (!isInApplications()) return;
    const auto disk = std::find_if(installerDisks().begin(), installerDisks().end(),
                                   [](const QString& volume) { return QFileInfo(volume).isDir(); });
    if (disk == installerDisks().end()) return;
    const QString volume = *disk;
    const QString diskApp = volume + "/" + installedName;
    if (platform::Bundle::info(diskApp, "CFBundleIdentifier") != platform::Bundle::info("CFBundleIdentifier")) return;
    if (!isReadOnlyVolume(volume)) return;
    const auto diskBuild = buildNumber(diskApp);
    if (!diskBuild || buildNumber(bundleURL()).value_or(0) < *diskBuild) return;
    std::thread([volume, attempt] {
        const auto error = platform::Volumes::unmountAndEject(volume);
        if (!error) {
            log("closed the installer disk");
            return;
        }
        log(QString("couldn't close the installer disk yet (%1): %2").arg(attempt).arg(*error));
        if (attempt < 4)
            platform::Dispatch::post(
                [attempt] { platform::Dispatch::after(1.5, [attempt] { closeInstallerDisk(attempt + 1); }); });
    }).detach();
}

std::optional<Arrival> takeArrival() {
    const std::optional<QString> stored = Prefs::installArrival();
    if (!stored) return std::nullopt;
    Prefs::installArrival.remove();
    for (const Arrival arrival : {Arrival::installed, Arrival::alreadyInstalled})
        if (*stored == rawValue(arrival)) return arrival;
    return std::nullopt;
}

InstallResult install(const QString& requested) {
    QString target = requested;
    InstallResult staged = stage(folderOf(target));
    if (!staged.installed && folderOf(target) == applications() && !Files::exists(target)) {
        target = userApplications() + "/" + installedName;
        staged = stage(userApplications());
    }
    if (!staged.installed) return staged;
    const QString here = standardised(target);
    // The copies are quit on the main queue, which this work waits for.
    std::binary_semaphore quit(0);
    platform::Dispatch::post([&here, &quit] {
        quitOtherCopies([&here](const QString& location) { return location == here; }, [&quit] { quit.release(); });
    });
    quit.acquire();
    if (const auto error =
            platform::Bundle::replace(*staged.installed, target, folderOf(target) + "/" + replacedName)) {
        Files::removeAll(*staged.installed);
        return failure(*error);
    }
    if (!isReadOnlyVolume(bundleURL()) && !platform::Trash::moveToTrash(bundleURL()))
        log("couldn't move " + bundleURL() + " to the Trash");
    return {target, {}};
}

bool reopen(const QString& app, const QStringList& links) {
    if (!QFileInfo(app + "/quorvane").isExecutable()) {
        log("couldn't open " + app + ": it has no program, so this copy keeps running");
        return false;
    }
    // The paths and links reach the script only as its arguments, never inside its text.
    const QString script =
        QStringLiteral(
            "app=\"$1\"; shift; n=0\n"
            "while /bin/kill -0 %1 2>/dev/null && [ \"$n\" -lt 300 ]; do /bin/sleep 0.2; n=$((n+1)); done\n"
            "exec \"$app/quorvane\" \"$@\"\n")
            .arg(::getpid());
    if (!run("/bin/sh", QStringList{"-c", script, "sh", app} + links, false)) {
        log("couldn't open " + app + ", so this copy keeps running");
        return false;
    }
    QCoreApplication::quit();
    return true;
}

void checkLocation(std::function<void(const std::optional<QString>&)> status, std::function<QStringList()> linksToPass,
                   std::function<void()> launch) {
    if (isInApplications() || isDevCopy(bundleURL())) {
        launch();
        return;
    }
    QString installed;
    for (const QString& folder : {applications(), userApplications()})
        if (installed.isEmpty() && Files::exists(folder + "/" + installedName))
            installed = folder + "/" + installedName;
    // Reached through a link (or a home folder that is one), the installed copy may be this one.
    if (!installed.isEmpty() && resolved(installed) == resolved(bundleURL())) {
        launch();
        return;
    }
    const auto installedBuild = installed.isEmpty() ? std::nullopt : buildNumber(installed);
    if (installedBuild && *installedBuild >= buildNumber(bundleURL()).value_or(0)) {
        log(installed + " already has this version, opening it");
        if (!reopenAs(Arrival::alreadyInstalled, installed, linksToPass())) launch();
        return;
    }
    if (!askToInstall(!installed.isEmpty())) {
        log("install declined, running from " + bundleURL());
        launch();
        return;
    }
    status(QStringLiteral("Installing Quorvane…"));
    const QString target = installed.isEmpty() ? applications() + "/" + installedName : installed;
    std::thread([target, status, linksToPass, launch] {
        const InstallResult result = install(target);
        platform::Dispatch::post([result, status, linksToPass, launch] {
            if (!result.installed) {
                log("install failed: " + result.problem.reason);
                status(std::nullopt);
                sayInstallFailed();
                launch();
                return;
            }
            log("installed at " + *result.installed);
            if (reopenAs(Arrival::installed, *result.installed, linksToPass())) return;
            status(std::nullopt);
            launch();
        });
    }).detach();
}

}  // namespace Installer
