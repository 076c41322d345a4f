#pragma once
// Lets queued main-thread work run while a test waits for a condition.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Processes events until done() holds or the limit passes; returns done().
template <typename Pred>
bool spinUntil(Pred done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}
