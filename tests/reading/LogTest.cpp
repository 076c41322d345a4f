#include "reading/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

#include "platform/Folders.h"

namespace {

QStringList logLines() {
    Log::flush();
    QFile f(Log::dir() + "/app.log");
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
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
    for (auto& th : threads) th.join();
    Log::write("two\nlines");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), kThreads * kLines + 2);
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

}  // namespace
