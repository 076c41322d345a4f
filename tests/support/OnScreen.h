#pragma once
// Whether a window is whole on its screen, its title bar included, with every button on screen
// or a scroll away; and the same test program run again at a larger screen scale, where the
// test screen's logical size is smaller than some windows.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/EventLoop.h"

namespace on_screen_detail {
inline QString text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
}  // namespace on_screen_detail

inline testing::AssertionResult wholeOnScreen(QWidget* window) {
    using on_screen_detail::text;
    const QRect area = window->screen()->availableGeometry();
    if (!area.contains(window->frameGeometry()))
        return testing::AssertionFailure() << "frame " << text(window->frameGeometry()).toStdString()
                                           << " leaves the screen's free area " << text(area).toStdString();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window)) continue;
        QRect shown = window->rect();
        QWidget* scroller = button->parentWidget();
        while (scroller && scroller != window && !qobject_cast<QScrollArea*>(scroller))
            scroller = scroller->parentWidget();
        if (auto* scroll = qobject_cast<QScrollArea*>(scroller)) {
            scroll->ensureWidgetVisible(button, 0, 0);
            shown = QRect(scroll->viewport()->mapTo(window, QPoint()), scroll->viewport()->size());
        }
        const QRect at(button->mapTo(window, QPoint()), button->size());
        if (!shown.contains(at))
            return testing::AssertionFailure()
                   << "\"" << button->text().toStdString() << "\" at " << text(at).toStdString()
                   << " is out of reach of " << text(shown).toStdString();
    }
    return testing::AssertionSuccess();
}

// Set in the program run again, which then runs only the tests asked for.
inline bool inScaledRun() { return qEnvironmentVariableIsSet("QV_SCALED_RUN"); }

// In the program run again: the whole screen as a picture for people to look at, beside the
// others (build/png/small-screen-<name>-<scale>.png).
inline void pictureOfTheScreen(const QString& name) {
    if (!inScaledRun()) return;
    const QString bundle = qEnvironmentVariable("QUORVANE_BUNDLE", "build/Quorvane.app");
    const QString folder = QDir(bundle).absoluteFilePath("../png");
    QDir().mkpath(folder);
    QScreen* screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(
        QString("%1/small-screen-%2-%3.png").arg(folder, name, qEnvironmentVariable("QT_SCALE_FACTOR")));
}

// Runs the tests matching `filter` of this program at the screen scale; true when they pass.
inline testing::AssertionResult passAtScale(double scale, const QString& filter) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", QString::number(scale));
    env.insert("QV_SCALED_RUN", "1");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter, "--gtest_brief=1"});
    spinUntil([&] { return run.state() == QProcess::NotRunning; }, 60000);
    if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at scale " << scale << ":\n" << run.readAll().toStdString();
}
