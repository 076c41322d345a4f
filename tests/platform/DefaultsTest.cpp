#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include "support/TestVolume.h"
#include "support/Warnings.h"

using platform::Defaults;

namespace {

struct DefaultsTest : testing::Test {
    QTemporaryDir dir;
    QString file() const { return dir.path() + "/sub/preferences.json"; }
};

TEST_F(DefaultsTest, EveryTypeReadsBackAfterReload) {
    const QVariantMap dict{{"keyCode", 15}, {"modifiers", 6144}};
    {
        // The block ends this object before the second one opens the file.
        Defaults d(file());
        d.set("flag", true);
        d.set("speed", 1.35);
        d.set("count", 7);
        d.set("voice", QStringLiteral("bf_emma"));
        d.set("blob", QByteArray("[{\"id\":1}]"));
        d.set("shortcut.read", dict);
    }
    Defaults d(file());
    EXPECT_EQ(d.boolean("flag"), true);
    EXPECT_EQ(d.number("speed"), 1.35);
    // Stored as the integer 7: number() takes integers too and gives a double.
    EXPECT_EQ(d.number("count"), 7.0);
    EXPECT_EQ(d.text("voice"), QStringLiteral("bf_emma"));
    // JSON has no type for raw bytes, so this shows that they come back as bytes and not as text.
    EXPECT_EQ(d.data("blob"), QByteArray("[{\"id\":1}]"));
    ASSERT_TRUE(d.dictionary("shortcut.read"));
    EXPECT_EQ(d.dictionary("shortcut.read")->value("keyCode").toInt(), 15);
    EXPECT_EQ(d.dictionary("shortcut.read")->value("modifiers").toInt(), 6144);
}

TEST_F(DefaultsTest, TypedReadsRefuseOtherTypes) {
    Defaults d(file());
    d.set("minutes", QStringLiteral("ten"));
    // An integer 1 is not taken for true.
    d.set("flag", 1);
    EXPECT_FALSE(d.number("minutes"));
    EXPECT_FALSE(d.boolean("flag"));
    EXPECT_FALSE(d.data("minutes"));
    EXPECT_FALSE(d.text("absent"));
}

TEST_F(DefaultsTest, RegisteredDefaultsAreReadButNeverStored) {
    Defaults d(file());
    d.registerDefaults({{"voice", QStringLiteral("af_heart")}, {"speed", 1.0}});
    EXPECT_EQ(d.text("voice"), QStringLiteral("af_heart"));
    EXPECT_FALSE(d.isStored("voice"));
    d.set("speed", 2.0);
    EXPECT_TRUE(d.isStored("speed"));
    // Removing the stored 2.0 brings the registered 1.0 back into view.
    d.remove("speed");
    EXPECT_EQ(d.number("speed"), 1.0);
    EXPECT_FALSE(d.isStored("speed"));
    // A new object without registerDefaults() sees the file alone, so a default written by mistake
    // would show here.
    Defaults reloaded(file());
    EXPECT_FALSE(reloaded.isStored("voice"));
    EXPECT_FALSE(reloaded.isStored("speed"));
}

TEST_F(DefaultsTest, ObserversSeeTheChangeBeforeSetReturns) {
    Defaults d(file());
    QStringList seen;
    // Reads the value inside the slot, so the new one has to be in place when the signal is sent.
    QObject::connect(&d, &Defaults::changed, [&](const QString& key) { seen << key + "=" + d.value(key).toString(); });
    d.set("voice", QStringLiteral("am_puck"));
    EXPECT_EQ(seen, QStringList{"voice=am_puck"});
    d.remove("voice");
    d.remove("voice");  // nothing stored: no second notice
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(DefaultsTest, DamagedFileIsKeptAsideBeforeTheNextWrite) {
    const QByteArray damaged = "{\"rememberPlace\": false, \"voice\": ";
    writeFile(file(), damaged);
    Defaults d(file());
    EXPECT_FALSE(d.isStored("rememberPlace"));
    EXPECT_EQ(QFile(file()).size(), damaged.size());  // reading alone changes nothing
    d.set("voice", QStringLiteral("bm_george"));
    d.set("speed", 1.2);

    const QStringList aside = QDir(dir.path() + "/sub").entryList({"preferences.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.path() + "/sub/" + aside[0]), damaged);
    Defaults reloaded(file());
    EXPECT_EQ(reloaded.text("voice"), QStringLiteral("bm_george"));
    EXPECT_EQ(reloaded.number("speed"), 1.2);
    EXPECT_EQ(QFile(file()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(DefaultsTest, EachDamagedFileIsKeptApart) {
    for (const QByteArray& bytes : {QByteArray("[1, 2]"), QByteArray("\xff\xfe")}) {
        writeFile(file(), bytes);
        Defaults(file()).set("voice", QStringLiteral("af_bella"));
    }
    EXPECT_EQ(QDir(dir.path() + "/sub").entryList({"preferences.json.damaged-*"}, QDir::Files).size(), 2);
    EXPECT_EQ(Defaults(file()).text("voice"), QStringLiteral("af_bella"));
}

TEST_F(DefaultsTest, AFullDiskKeepsThePreviousFileAndSaysSo) {
    const QString folder = dir.path() + "/full";
    TestVolume volume(folder);
    if (!volume.mounted()) GTEST_SKIP() << "mounting a test volume needs root";
    const QString path = folder + "/preferences.json";
    Defaults(path).set("rememberPlace", false);
    const QByteArray before = readFile(path);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(volume.fill());

    Warnings warnings;
    Defaults d(path);
    int failures = 0;
    QObject::connect(&d, &Defaults::saveFailed, [&] { ++failures; });
    d.set("speed", 2.0);
    d.remove("rememberPlace");

    EXPECT_EQ(failures, 2);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(Defaults(path).boolean("rememberPlace"), false);
    EXPECT_EQ(d.number("speed"), 2.0);  // this run goes on with the change
    ASSERT_FALSE(warnings.seen().isEmpty());
    EXPECT_EQ(warnings.seen()[0],
              "defaults: could not write " + path + " (No space left on device); it keeps the settings it held");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
}

}  // namespace
