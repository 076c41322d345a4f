/*
 * Checks the log by writing through Log::write, the logging categories and std::clog and then
 * reading app.log back from disk. The tests share one log file, so those that compare its whole
 * contents delete it first. Reading goes through a helper that flushes before it opens the file,
 * and a second helper strips the time stamps for tests that care only about the messages.
 */
#include "reading/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

#include "platform/Defaults.h"
#include "platform/Folders.h"
#include "platform/LogCategory.h"
#include "support/TestFiles.h"

namespace {

QStringList logLines() {
    Log::flush();
    // The file ends with a line break, which leaves an empty last element after the split; it is
    // dropped so that the size is the number of lines.
    QStringList lines = readText(Log::dir() + "/app.log").split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

TEST(Log, FolderIsUnderTheStateFolder) {
    EXPECT_EQ(Log::dir(), platform::Folders::logs() + "/Quorvane");
    EXPECT_TRUE(QDir(Log::dir()).exists());
}

TEST(Log, LineCarriesTheLocalTimeOfTheCall) {
    QDir(Log::dir()).removeRecursively();
    const QDateTime before = QDateTime::currentDateTime();
    Log::write("history: cleared");
    const QStringList lines = logLines();  // the deleted folder and file come back with this line only
    ASSERT_EQ(lines.size(), 1);
    static const QRegularExpression format(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) history: cleared$)");
    const QRegularExpressionMatch m = format.match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
    // The stamp must lie between the time before the call and now. One written in UTC would fail
    // one of the two checks wherever local time differs from UTC.
    const QDateTime stamped = QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH:mm:ss.zzz");
    EXPECT_GE(stamped.msecsTo(QDateTime::currentDateTime()), 0);
    EXPECT_GE(before.msecsTo(stamped), 0);
}

TEST(Log, LinesKeepTheirOrderPerThreadAndNeverInterleave) {
    QFile::remove(Log::dir() + "/app.log");
    constexpr int kThreads = 4, kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) Log::write(QString("thread %1 line %2").arg(t).arg(i));
        });
    // Joining before the next write makes the two-line message the end of the file.
    for (auto& th : threads) th.join();
    // A message with a line break takes two lines in the file, hence the + 2 below, and only the
    // first of them has a time stamp.
    Log::write("two\nlines");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), kThreads * kLines + 2);
    // next[t] is the line number due from thread t. Lines of different threads may mix freely, but
    // each thread's own must run 0, 1, 2 up to 249.
    std::vector<int> next(kThreads, 0);
    static const QRegularExpression body(R"(^\S+ \S+ thread (\d) line (\d+)$)");
    for (int k = 0; k < kThreads * kLines; ++k) {
        const QRegularExpressionMatch m = body.match(lines[k]);
        ASSERT_TRUE(m.hasMatch()) << lines[k].toStdString();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(m.captured(2).toInt(), next[t]++);
    }
    EXPECT_TRUE(lines[kThreads * kLines].endsWith(" two"));
    EXPECT_EQ(lines.back(), "lines");
}

// The messages of each line, without their time stamps.
QStringList logMessages() {
    QStringList messages;
    // The stamp is a date and a time split by one space, so the message starts at the third field.
    for (const QString& line : logLines()) messages << line.section(' ', 2);
    return messages;
}

// Stands in for a category that is not the application's own; its warnings must stay out of the
// log.
Q_LOGGING_CATEGORY(lcQt, "qt.test")

TEST(Log, TakesOurWarningsAndTheStandardLogButNotQtsOwnMessages) {
    QFile::remove(Log::dir() + "/app.log");
    qCWarning(lcPlatform, "grab: refused");
    qCDebug(lcPlatform, "grab: details");
    qCWarning(lcQt, "QString::arg: Argument missing: a text being read");
    qWarning("a message of no category");
    std::clog << "kokoro: " << 4 << " intra-op threads\n";
    std::thread([] { std::clog << "kokoro: from the voice queue\n"; }).join();
    // With no line break yet, this text must not show up in the comparison below.
    std::clog << "a line still open";
    EXPECT_EQ(logMessages(),
              (QStringList{"grab: refused", "kokoro: 4 intra-op threads", "kokoro: from the voice queue"}));
    std::clog << "\n";
    Log::flush();  // the finished line is written before the next test starts a fresh log
}

TEST(Log, AnUnreadablePreferencesFileReachesTheLog) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/preferences.json";
    // The JSON breaks off inside the word false, so the file cannot be parsed.
    writeFile(file, "{\"rememberPlace\": fal");
    QFile::remove(Log::dir() + "/app.log");
    platform::Defaults defaults(file);
    defaults.set("voice", QStringLiteral("af_sky"));
    const QStringList messages = logMessages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("defaults: " + file + " is unreadable (")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith("defaults: the unreadable " + file + " is kept as " + file + ".damaged-"))
        << messages[1].toStdString();
}

}  // namespace
