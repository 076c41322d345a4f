// The remembered reads, with the files on disk checked as a place lives and dies.
#include "reading/ReadingHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/TargetWindow.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/TestVolume.h"

namespace {

using Place = ReadingHistory::Place;

// The sentences carry their text and their range in the whole text, as ReadingHistory takes them.
struct Read {
    QString text;
    std::vector<Sentence> sentences;
};

// A text of n sentences; `word` tells texts apart.
Read makeRead(int n, const QString& word = "river") {
    Read read;
    for (int i = 0; i < n; ++i) {
        const QString s = QString("Sentence %1 is about the %2 and its banks.").arg(i).arg(word);
        if (!read.text.isEmpty()) read.text += ' ';
        // The range starts at the text's present length, so it must be taken after the joining
        // space is added and before the sentence is. Sentence 0 about the river is 44 long and
        // gets (0, 44); after the space, sentence 1 starts at 45.
        read.sentences.push_back({s, {read.text.size(), s.size()}});
        read.text += s;
    }
    return read;
}

// A place as places.json stores it.
QJsonObject storedPlace(const QString& id, const QString& title = "t", const QString& app = "a",
                        const QString& updated = "2099-01-01T00:00:00Z") {
    // The default time lies far in the future so that the place is not dropped for its age. All
    // seven keys are needed: the test of damaged files shows that a list with one missing is
    // refused.
    return {{"id", id},    {"title", title},      {"app", app},        {"sentence", 3},
            {"count", 20}, {"sentenceText", "s"}, {"updated", updated}};
}

// Gives each test its own empty folder, and helpers that look at the files directly instead of
// asking the history under test. The two preferences are shared by the whole process, so they are
// set before each test and removed after it.
class ReadingHistoryTest : public testing::Test {
protected:
    void SetUp() override {
        // With this off, nothing is loaded or tracked, and most tests here would have nothing to
        // check.
        Prefs::rememberPlace.set(true);
        Prefs::historyIntroShown.set(false);
    }
    void TearDown() override {
        Prefs::rememberPlace.remove();
        Prefs::historyIntroShown.remove();
    }

    // Neither of the two folders exists at first, so tests can see whether and how the history
    // creates them.
    QString dir() const { return home.path() + "/Quorvane/History"; }

    // Contents that do not parse give an empty array here, so a damaged list looks the same as one
    // without places.
    QJsonArray onDisk() const { return QJsonDocument::fromJson(readFile(dir() + "/places.json")).array(); }

    // What disk holds for this read: its place's sentence and its text file, or nothing at all.
    void expectOnDisk(const Read& read, std::optional<int> sentence) const {
        const QString id = ReadingHistory::fingerprint(read.text);
        // Stays empty when no entry has the id, so the one comparison below covers both a wrong
        // sentence and a place that should or should not be there.
        std::optional<int> stored;
        for (const QJsonValue& v : onDisk())
            if (v["id"].toString() == id) stored = v["sentence"].toInt();
        EXPECT_EQ(stored, sentence);
        const QString text = dir() + "/" + id + ".txt";
        // Text file and list entry must come and go together; a text left behind without its place
        // fails here.
        EXPECT_EQ(QFile::exists(text), sentence.has_value());
        if (sentence) {
            EXPECT_EQ(readText(text), read.text);
        }
    }

    // Writes the list behind the history's back, so call it before creating the ReadingHistory
    // that is to see it.
    void writePlaces(const QJsonArray& places) const {
        writeFile(dir() + "/places.json", QJsonDocument(places).toJson());
    }
    void writeText(const QString& id, const QString& text) const {
        writeFile(dir() + "/" + id + ".txt", text.toUtf8());
    }

    // Remembers a place for the read, heard up to the given sentence.
    void remember(ReadingHistory& history, const Read& read, int sentence, ReadingHistory::Source source = {}) {
        // The order matters: moved and stopped act on the read that start made current. The read
        // must be long enough to be tracked (14 sentences are too few, 20 will do) and the
        // sentence at least 3, or nothing is saved. Ending with stopped keeps the place, where
        // finished would take this move from the start for a jump and forget it.
        history.start(read.text, read.sentences, source);
        history.moved(sentence, read.sentences);
        history.stopped();
    }

    QTemporaryDir home;
};

TEST_F(ReadingHistoryTest, LifeOfAPlace) {
    ReadingHistory history(dir());
    int firstSaves = 0;
    history.onFirstSave = [&] { ++firstSaves; };
    const Read read = makeRead(40);
    const ReadingHistory::Source source{"Report.pdf – Page 3 of 12", "Preview"};
    ReadingHistory::Start started;

    // The steps run in order on one history, each building on the state the last one left. onDisk
    // is the sentence the files must hold after the step, or nothing when both the entry and the
    // text must be gone.
    const struct {
        const char* step;
        std::function<void()> act;
        std::optional<int> onDisk;
    } steps[] = {
        {"start",
         [&] {
             started = history.start(read.text, read.sentences, source);
             EXPECT_EQ(started.start, 0);
             EXPECT_FALSE(started.resumed);
         },
         std::nullopt},
        {"sentence 0", [&] { history.moved(0, read.sentences); }, std::nullopt},
        {"sentence 2", [&] { history.moved(2, read.sentences); }, std::nullopt},
        {"sentence 3 remembers", [&] { history.moved(3, read.sentences); }, 3},
        {"sentence 5", [&] { history.moved(5, read.sentences); }, 5},
        {"jump to 30", [&] { history.moved(30, read.sentences); }, 30},
        {"sentence 31", [&] { history.moved(31, read.sentences); }, 31},
        {"finished goes back before the jump", [&] { history.finished(); }, 5},
        {"read again resumes",
         [&] {
             // Going from 5 to 30 was a jump, and moving on to 31 did not undo it, so finishing
             // put the place back to 5, the last sentence heard before it.
             started = history.start(read.text, read.sentences, source);
             EXPECT_EQ(started.start, 5);
             // If this fails, ASSERT leaves only this lambda; the loop goes on with the next step.
             ASSERT_TRUE(started.resumed);
             EXPECT_EQ(started.resumed->sentence, 5);
         },
         5},
        {"sentence 6", [&] { history.moved(6, read.sentences); }, 6},
        {"stopped keeps it", [&] { history.stopped(); }, 6},
        {"moves after a stop change nothing", [&] { history.moved(9, read.sentences); }, 6},
        {"read again", [&] { started = history.start(read.text, read.sentences, source); }, 6},
        {"jump to the last sentence", [&] { history.moved(39, read.sentences); }, 39},
        {"finished goes back before that jump", [&] { history.finished(); }, 6},
        {"read again", [&] { started = history.start(read.text, read.sentences, source); }, 6},
        {"heard to the end",
         [&] {
             // Sentences 7 to 39 follow on from 6 without a gap. With no jump to go back before,
             // finishing deletes the place and its text.
             for (int i = 7; i < 40; ++i) history.moved(i, read.sentences);
         },
         39},
        {"finished forgets it", [&] { history.finished(); }, std::nullopt},
    };
    for (const auto& s : steps) {
        // The steps all fail at the same source lines, so the trace names the one that was
        // running.
        SCOPED_TRACE(s.step);
        s.act();
        expectOnDisk(read, s.onDisk);
    }
    // The place was saved many times and resumed more than once, yet the callback ran for the
    // first save alone.
    EXPECT_EQ(firstSaves, 1);
    EXPECT_TRUE(Prefs::historyIntroShown());
    EXPECT_TRUE(history.places().empty());
    EXPECT_EQ(history.currentID(), std::nullopt);
}

TEST_F(ReadingHistoryTest, RememberedPlaceCarriesTheReadsDetails) {
    ReadingHistory history(dir());
    const Read read = makeRead(20);
    EXPECT_EQ(history.start(read.text, read.sentences, {"Report.pdf – Page 3 of 12", "Preview"}).start, 0);
    // The read has its id from the start, before any sentence is far enough to save a place.
    EXPECT_EQ(history.currentID(), ReadingHistory::fingerprint(read.text));
    history.moved(4, read.sentences);
    ASSERT_EQ(history.places().size(), 1u);
    const Place& p = history.places().front();
    EXPECT_EQ(p.id, ReadingHistory::fingerprint(read.text));
    // The fingerprint is a SHA-256 in hexadecimal: 32 bytes, two digits each.
    EXPECT_EQ(p.id.size(), 64);
    EXPECT_EQ(p.title, "Report.pdf");
    EXPECT_EQ(p.app, "Preview");
    EXPECT_EQ(p.sentence, 4);
    EXPECT_EQ(p.count, 20);
    EXPECT_EQ(p.sentenceText, read.sentences[4].text);
    EXPECT_EQ(history.savedText(p.id), read.text);
    EXPECT_EQ(history.place(p.id), p);

    const QJsonObject stored = onDisk().at(0).toObject();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order they were
    // written in.
    EXPECT_EQ(stored.keys(), (QStringList{"app", "count", "id", "sentence", "sentenceText", "title", "updated"}));
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(stored["updated"].toString())
                    .hasMatch());

    // Read back by a fresh history, as after a relaunch.
    ReadingHistory reloaded(dir());
    ASSERT_EQ(reloaded.places().size(), 1u);
    EXPECT_EQ(reloaded.places().front(), p);
}

TEST_F(ReadingHistoryTest, ShortReadsAreNotTracked) {
    ReadingHistory history(dir());
    // Sentence 5 would be remembered in a longer read. Here not even the folder may appear, since
    // nothing is worth saving.
    const Read read = makeRead(14);
    const ReadingHistory::Start started = history.start(read.text, read.sentences, {"T", "A"});
    EXPECT_EQ(started.start, 0);
    EXPECT_EQ(started.resumed, std::nullopt);
    EXPECT_EQ(history.currentID(), std::nullopt);
    history.moved(5, read.sentences);
    EXPECT_TRUE(history.places().empty());
    EXPECT_FALSE(QFileInfo::exists(dir()));
}

TEST_F(ReadingHistoryTest, WhereAReadResumes) {
    const Read read = makeRead(100);
    Read changed = makeRead(100);
    // Two sentences inserted at the front move every sentence down by two.
    changed.sentences.insert(changed.sentences.begin(), 2, Sentence{"An inserted line of text.", {}});
    // storedSentence is how far the first reading got, and start is where the next one must begin.
    // The last two rows fix the limit: at 98 of 100 the text counts as heard to the end, at 97 it
    // does not.
    const struct {
        const char* name;
        int storedSentence;
        const Read* again;
        int start;
        bool resumed;
    } cases[] = {
        {"same text at the same place", 40, &read, 40, true},
        {"text moved: the nearest equal sentence", 40, &changed, 42, true},
        {"heard to 98 of 100 starts over", 98, &read, 0, false},
        {"97 of 100 still resumes", 97, &read, 97, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one text and so one fingerprint; without a fresh folder a place left by
        // the case before would be resumed.
        QDir(dir()).removeRecursively();
        ReadingHistory history(dir());
        remember(history, read, c.storedSentence);
        Place stored = history.places().front();
        if (c.again != &read) {
            // The changed text has its own fingerprint; locate it with the stored place.
            EXPECT_EQ(ReadingHistory::locate(stored, c.again->sentences), c.start);
            continue;
        }
        const ReadingHistory::Start started = history.start(read.text, read.sentences, {});
        EXPECT_EQ(started.start, c.start);
        EXPECT_EQ(started.resumed.has_value(), c.resumed);
        // Starting over also moves the remembered place back, so that 98 becomes 0 and is not
        // offered again.
        EXPECT_EQ(history.places().front().sentence, c.start);
    }
}

TEST_F(ReadingHistoryTest, LocateCases) {
    const Read read = makeRead(11);
    auto place = [&](int sentence, int count, const QString& text) {
        // Only the sentence, the count and the sentence text vary between the cases; the other
        // fields are fillers.
        return Place{"id", "", "", sentence, count, text, {}};
    };
    Read twice = makeRead(11);
    // The same words stand at 2 and 8. From a stored 7, sentence 8 is 1 away and 2 is 5 away, so 8
    // wins; from 5 both are 3 away and the lower one is taken.
    twice.sentences[2].text = twice.sentences[8].text = "Repeated.";
    const struct {
        const char* name;
        Place p;
        const Read* in;
        int expected;
    } cases[] = {
        {"stored index still matches", place(4, 11, read.sentences[4].text), &read, 4},
        {"proportional when nothing matches", place(10, 21, "gone"), &read, 5},
        {"nearest of two equal sentences", place(7, 11, "Repeated."), &twice, 8},
        {"tie goes to the lower index", place(5, 11, "Repeated."), &twice, 2},
        {"count below 2 expects 0", place(3, 1, "gone"), &read, 0},
        {"clamped to the last sentence", place(50, 11, "gone"), &read, 10},
    };
    // When no sentence has the stored words, the position is scaled: 10 in 21 sentences is the
    // middle, which is 5 in 11. A stored 50 of 11 would land far past the end and is held at 10,
    // the last index.
    for (const auto& c : cases) EXPECT_EQ(ReadingHistory::locate(c.p, c.in->sentences), c.expected) << c.name;
}

TEST_F(ReadingHistoryTest, JumpsBackAndFromTheStart) {
    const Read read = makeRead(40);
    {
        // Back to before the jump: the jump is forgotten, and so is the place at the end.
        ReadingHistory history(dir());
        history.start(read.text, read.sentences, {});
        history.moved(5, read.sentences);
        history.moved(30, read.sentences);
        // Sentence 4 lies before 5, where the jump began, so there is no longer a jump to undo and
        // finishing simply forgets the read.
        history.moved(4, read.sentences);
        history.finished();
        expectOnDisk(read, std::nullopt);
    }
    {
        // A jump from sentence 0 does not keep the place either.
        ReadingHistory history(dir());
        history.start(read.text, read.sentences, {});
        // The block above left nothing on disk, so this read starts at 0. The jump itself is
        // saved, but going back before it would lead to sentence 0, which is too early to be a
        // place.
        history.moved(30, read.sentences);
        expectOnDisk(read, 30);
        history.finished();
        expectOnDisk(read, std::nullopt);
    }
}

TEST_F(ReadingHistoryTest, TitlesOfNewPlaces) {
    // A page number is cut off only at the very end, after a hyphen or either dash, and only if a
    // title remains before it. An empty title falls back to the application's name, and without
    // that to the first six words of the text.
    const struct {
        ReadingHistory::Source source;
        QString title;
    } cases[] = {
        {{"Report.pdf – Page 3 of 12", "Preview"}, "Report.pdf"},
        {{"Notes - Page 1 of 2", "Viewer"}, "Notes"},
        {{"Book — Page 10 of 300", "Viewer"}, "Book"},
        {{"Page 3 of 12", "Viewer"}, "Page 3 of 12"},
        {{"Report – Page 3 of 12 (draft)", "Viewer"}, "Report – Page 3 of 12 (draft)"},
        {{"", "Preview"}, "Preview"},
        {{"", ""}, "Sentence 0 is about the river"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.title.toStdString());
        // The text is the same in each case, so an old place would be found again and could keep
        // its earlier title.
        QDir(dir()).removeRecursively();
        ReadingHistory history(dir());
        remember(history, makeRead(20), 3, c.source);
        EXPECT_EQ(history.places().front().title, c.title);
    }
}

TEST_F(ReadingHistoryTest, FirstWordsAndFindPhrase) {
    // Six words are taken, and any run of spaces, tabs or line breaks between them becomes one
    // space.
    EXPECT_EQ(ReadingHistory::firstWords("  One two\tthree\n\nfour five six seven"), "One two three four five six");
    EXPECT_EQ(ReadingHistory::firstWords("Short title"), "Short title");
    // The cut comes after 40 characters: 21 for the first word, 1 space, 16 for the second with
    // its comma, 1 space, and the "e".
    EXPECT_EQ(ReadingHistory::firstWords("Incomprehensibilities notwithstanding, extraordinarily long words"),
              "Incomprehensibilities notwithstanding, e…");
    // Forty user-perceived characters, not forty code units.
    EXPECT_EQ(ReadingHistory::firstWords(QString("👍🏽").repeated(41)), QString("👍🏽").repeated(40) + "…");
    // Also six words, but neither shortened nor given an ellipsis, so the phrase still matches the
    // text it came from.
    EXPECT_EQ(ReadingHistory::findPhrase("Incomprehensibilities notwithstanding, extraordinarily long words in a row"),
              "Incomprehensibilities notwithstanding, extraordinarily long words in");
    // Pins the fingerprint to plain SHA-256 of the text. Places and text files are stored under
    // it, so another hash or encoding would no longer find the ones already on disk.
    EXPECT_EQ(ReadingHistory::fingerprint("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(ReadingHistoryTest, ChangedPageResumesAtTheSentenceLastHeard) {
    ReadingHistory history(dir());
    const ReadingHistory::Source source{"News – Page 1 of 3", "Browser"};
    const Read before = makeRead(30, "river");
    remember(history, before, 12, source);
    // The page was reloaded with new sentences in front; sentence 12 of before is now 15.
    Read after = makeRead(30, "lake");
    for (int i = 0; i < 3; ++i) after.sentences[i] = before.sentences[0];
    // The two texts differ, so their fingerprints do too, and only this shared sentence can link
    // the new read to the old place.
    after.sentences[15] = before.sentences[12];
    after.text += " changed";
    // The title "News" matches because the page number was cut off when the first place was
    // stored.
    const ReadingHistory::Start started = history.start(after.text, after.sentences, {"News", "Browser"});
    EXPECT_EQ(started.start, 15);
    ASSERT_TRUE(started.resumed);
    // The resumed place is a new one under the changed text's id, saved at once; the old one keeps
    // its sentence and its text.
    EXPECT_EQ(started.resumed->id, ReadingHistory::fingerprint(after.text));
    ASSERT_EQ(history.places().size(), 2u);  // the older place stays
    expectOnDisk(after, 15);
    expectOnDisk(before, 12);

    // Another application, or a first equal sentence at index 0, does not qualify.
    Read other = after;
    other.text += " again";
    // The title and the sentence match here, but the application does not, so the read starts at
    // the beginning.
    EXPECT_EQ(history.start(other.text, other.sentences, {"News", "Other"}).start, 0);
    Read atZero = after;
    atZero.text += " zero";
    // Sentence 15 still matches as well, but the first match is the one that counts, and index 0
    // means starting from the beginning anyway.
    atZero.sentences[0] = before.sentences[12];
    EXPECT_EQ(history.start(atZero.text, atZero.sentences, {"News", "Browser"}).start, 0);
}

TEST_F(ReadingHistoryTest, ChangedPageNeedsASentenceOfTwentyCharacters) {
    ReadingHistory history(dir());
    // The limit counts user-perceived characters: the accented text has 21 units, which would pass
    // a count of units, but only 19 characters.
    const struct {
        QString sentence;
        int start;
    } cases[] = {
        {"Nineteen chars here", 0},                // 19: too short to find again
        {"Exactly twenty chars", 15},              // 20
        {"Cafe\u0301 au lait, cre\u0300me", 0},    // 19 characters in 21 UTF-16 units
        {"Cafe\u0301 au lait, cre\u0300me!", 15},  // 20 characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        // A title for each case keeps the places of earlier cases, which come from the same
        // application, from being matched.
        const QString title = "Page for " + c.sentence;
        Read before = makeRead(30, "river " + c.sentence);
        before.sentences[12].text = c.sentence;
        remember(history, before, 12, {title, "Browser"});
        Read after = makeRead(30, "lake " + c.sentence);
        after.sentences[15].text = c.sentence;
        EXPECT_EQ(history.start(after.text, after.sentences, {title, "Browser"}).start, c.start);
        history.stopped();
    }
}

TEST_F(ReadingHistoryTest, PruningByAgeAndCount) {
    QJsonArray places;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 12; ++i) {
        const QString id = ReadingHistory::fingerprint(QString::number(i));
        // A place whose text file is missing is dropped on loading, so each one gets its text;
        // otherwise age and count would not be what decides.
        writeText(id, QString::number(i));
        // Place 1 is 31 days old and goes for its age. The others are i minutes old, so a lower
        // number is more recent, and of the eleven left the list keeps ten and drops 11.
        const QDateTime updated = i == 1 ? now.addDays(-31) : now.addSecs(-60 * i);
        places.append(storedPlace(id, QString::number(i), "", updated.toString(Qt::ISODate)));
    }
    writePlaces(places);
    ReadingHistory history(dir());
    QStringList titles;
    for (const Place& p : history.recentPlaces()) titles << p.title;
    EXPECT_EQ(titles, (QStringList{"0", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // Loading deletes the text files of both dropped places at once, though places.json still
    // lists them until the next save.
    for (int i : {1, 11})
        EXPECT_FALSE(QFileInfo::exists(dir() + "/" + ReadingHistory::fingerprint(QString::number(i)) + ".txt"));
    EXPECT_EQ(onDisk().size(), 12) << "loading does not rewrite the file";

    // One more remembered place pushes the last one out, with its text file.
    const Read read = makeRead(20);
    remember(history, read, 3);
    EXPECT_EQ(history.places().size(), 10u);
    EXPECT_EQ(history.places().front().id, ReadingHistory::fingerprint(read.text));
    // The new place makes eleven, so the least recent, titled 10, has to go.
    EXPECT_FALSE(QFileInfo::exists(dir() + "/" + ReadingHistory::fingerprint("10") + ".txt"));
    EXPECT_EQ(onDisk().size(), 10);
}

TEST_F(ReadingHistoryTest, DamagedOrPartialFilesReadAsEmpty) {
    const QString id = ReadingHistory::fingerprint("kept");
    const QJsonObject good = storedPlace(id);
    // Builds a list of one good entry and a copy with one key changed, or removed when the value
    // is Undefined. The cases expect 0 places, not 1: a single bad entry makes the whole list
    // unreadable.
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = good;
        if (value.isUndefined())
            o.remove(key);
        else
            o[key] = value;
        return QJsonDocument(QJsonArray{good, o}).toJson();
    };
    // An id becomes a file name, so one that begins with "../" would lead out of the history
    // folder and must be refused.
    const struct {
        const char* name;
        QByteArray contents;
        std::size_t places;
    } cases[] = {
        {"good", QJsonDocument(QJsonArray{good}).toJson(), 1},
        {"cut short", QJsonDocument(QJsonArray{good}).toJson().left(40), 0},
        {"not an array", "{\"id\": 1}", 0},
        {"missing key", with("app", QJsonValue::Undefined), 0},
        {"sentence as text", with("sentence", "3"), 0},
        {"fractional count", with("count", 2.5), 0},
        {"bad date", with("updated", "yesterday"), 0},
        {"id outside the folder", QJsonDocument(QJsonArray{storedPlace("../" + id)}).toJson(), 0},
    };
    // The text has to exist, or the good case would be empty because its text is missing and the
    // other cases would prove nothing.
    writeText(id, "kept text");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir() + "/places.json", c.contents);
        ReadingHistory history(dir());
        EXPECT_EQ(history.places().size(), c.places);
        EXPECT_EQ(readFile(dir() + "/places.json"), c.contents) << "reading alone changes nothing";
    }
    // A place whose text file is gone is dropped; savedText has nothing for it.
    QFile::remove(dir() + "/" + id + ".txt");
    // The list is well formed again, so only the missing text file can explain the empty result.
    writePlaces(QJsonArray{good});
    ReadingHistory history(dir());
    EXPECT_TRUE(history.places().empty());
    EXPECT_EQ(history.savedText(id), std::nullopt);
}

TEST_F(ReadingHistoryTest, DamagedListIsKeptAsideUntilClear) {
    const Read old = makeRead(20, "old");
    const QString oldID = ReadingHistory::fingerprint(old.text);
    writeText(oldID, old.text);
    // Cutting three bytes off the end takes the array's closing bracket with it, so the list no
    // longer parses although its one entry is whole.
    const QByteArray damaged = QJsonDocument(QJsonArray{storedPlace(oldID)}).toJson().chopped(3);
    writeFile(dir() + "/places.json", damaged);

    ReadingHistory history(dir());
    EXPECT_TRUE(history.places().empty());
    const Read read = makeRead(20, "new");
    // The first save would otherwise overwrite the damaged list, so the old file has to be moved
    // aside before the new one is written.
    remember(history, read, 3);
    expectOnDisk(read, 3);
    // The end of the name is chosen when the file is set aside, so it is found by pattern, and the
    // log line is checked against the name found.
    const QStringList aside = QDir(dir()).entryList({"places.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The copy must hold the damaged bytes unchanged, so that what is left in them is not lost.
    EXPECT_EQ(kept.readAll(), damaged);
    EXPECT_TRUE(QFileInfo::exists(dir() + "/" + oldID + ".txt")) << "the text the damaged list names stays with it";
    Log::flush();
    QFile log(Log::dir() + "/app.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains("history: places.json is damaged; starting with no places\n"));
    EXPECT_TRUE(lines.contains("history: the damaged places.json is kept as " + aside[0] + "\n"));

    // A later save writes only the list; Clear takes everything the folder holds.
    remember(history, read, 4);
    // The list is intact by now, so saving again must not set another copy aside.
    EXPECT_EQ(QDir(dir()).entryList({"places.json.damaged-*"}, QDir::Files), aside);
    history.clear();
    EXPECT_FALSE(QFileInfo::exists(dir()));
}

TEST_F(ReadingHistoryTest, AFullDiskKeepsWhatWasSavedAndSaysSo) {
    // The volume is mounted in the history's own folder so that only this folder runs full. It is
    // declared first and so outlives the history and the open files below.
    TestVolume volume(dir());
    if (!volume.mounted()) GTEST_SKIP() << "mounting a test volume needs root";
    ReadingHistory history(dir());
    int failures = 0;
    history.onSaveFailed = [&] { ++failures; };
    const Read kept = makeRead(20, "lake");
    remember(history, kept, 5);
    QFile list(dir() + "/places.json");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Kept to show later that the failed writes left the list as it was, byte for byte.
    const QByteArray before = list.readAll();
    list.close();
    ASSERT_TRUE(volume.fill());

    const Read fresh = makeRead(30, "sea");
    remember(history, fresh, 3);  // its text cannot be written
    EXPECT_FALSE(history.place(ReadingHistory::fingerprint(fresh.text))) << "a place is listed only with its text";
    remember(history, kept, 8);  // the list cannot be written
    // Starting the kept read again saves its place once and moving to 8 saves it a second time;
    // both fail. The stops add no failure of their own.
    EXPECT_EQ(failures, 3);      // the new text; the list at the start and at sentence 8

    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), before);
    // The running history was told of sentence 8, but the disk must still hold 5, the last place
    // that was written in full.
    expectOnDisk(kept, 5);
    expectOnDisk(fresh, std::nullopt);
    Log::flush();
    QFile log(Log::dir() + "/app.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains("history: could not write " + ReadingHistory::fingerprint(fresh.text) +
                               ".txt (No space left on device); nothing on disk changed\n"));
    EXPECT_TRUE(
        lines.contains("history: could not write places.json (No space left on device); nothing on disk changed\n"));
    // A new history sees only the files, so it shows what a restart after the failure would find.
    const ReadingHistory reloaded(dir());
    ASSERT_EQ(reloaded.places().size(), 1u);
    EXPECT_EQ(reloaded.places()[0].sentence, 5);
}

unsigned mode(const QString& path) {
    struct stat st {};
    // A path that cannot be examined gives 0, which no check expects, so a missing file fails the
    // comparison.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

TEST_F(ReadingHistoryTest, FolderAndFilesAreOwnerOnly) {
    ReadingHistory history(dir());
    const Read read = makeRead(20);
    remember(history, read, 3);
    const QString id = ReadingHistory::fingerprint(read.text);
    EXPECT_EQ(mode(dir()), 0700u);
    // The folder above was created along with the history folder and must be just as closed to
    // others.
    EXPECT_EQ(mode(home.path() + "/Quorvane"), 0700u);
    for (const QString& f : {QString("places.json"), id + ".txt"})
        EXPECT_EQ(mode(dir() + "/" + f), 0600u) << f.toStdString();
    // The entries come sorted by name. An id has only hexadecimal digits, so its text file comes
    // before places.json.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), (QStringList{id + ".txt", "places.json"}))
        << "no temporary files left";
}

TEST_F(ReadingHistoryTest, RemoveAndClear) {
    ReadingHistory history(dir());
    const Read a = makeRead(20, "a"), b = makeRead(20, "b");
    remember(history, a, 3);
    remember(history, b, 4);
    history.remove(ReadingHistory::fingerprint(a.text));
    expectOnDisk(a, std::nullopt);
    expectOnDisk(b, 4);

    // Makes a read current again, so that the check of currentID below shows clear ending it and
    // not merely an id that was never set.
    history.start(b.text, b.sentences, {});
    history.clear();
    EXPECT_TRUE(history.places().empty());
    EXPECT_EQ(history.currentID(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(dir()));
    Log::flush();
    QFile log(Log::dir() + "/app.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The line begins with a time stamp and ends with a line break, hence the trimming and the
    // comparison of the end only.
    EXPECT_TRUE(log.readAll().trimmed().endsWith("history: cleared"));
    // The next save makes the folder again.
    remember(history, a, 3);
    expectOnDisk(a, 3);
}

TEST_F(ReadingHistoryTest, SwitchedOffNothingIsLoadedOrTracked) {
    {
        ReadingHistory history(dir());
        remember(history, makeRead(20), 3);
    }
    // Must come before the next history is created, because the preference already decides whether
    // the stored places are loaded.
    Prefs::rememberPlace.set(false);
    ReadingHistory history(dir());
    EXPECT_TRUE(history.places().empty());
    const Read read = makeRead(30, "off");
    history.start(read.text, read.sentences, {});
    history.moved(5, read.sentences);
    EXPECT_EQ(history.currentID(), std::nullopt);
    // Switching off hides the earlier place but does not delete it, and the new read adds nothing.
    EXPECT_EQ(onDisk().size(), 1);
    // Clearing has to work even while remembering is off, or the files already stored could not be
    // removed.
    history.clear();
    EXPECT_FALSE(QFileInfo::exists(dir()));
}

TEST_F(ReadingHistoryTest, FrontSourceOfARealWindow) {
    {
        target::Window helper({});
        ASSERT_TRUE(helper.isFront());
        ReadingHistory::Source source;
        // The title may not be available at once, so it is polled. The assignment inside the
        // condition leaves the last answer in source for the checks below.
        spinUntil([&] { return !(source = ReadingHistory::frontSource()).title.isEmpty(); }, 5000);
        EXPECT_EQ(source.title, target::title);
        EXPECT_FALSE(source.app.isEmpty());
    }
    // This application in front gives an empty source.
    QWidget own;
    own.setWindowTitle("Quorvane itself");
    own.show();
    own.activateWindow();
    // Activating a window takes effect only when the window manager has acted, so asking for the
    // source straight away could still meet another window in front.
    ASSERT_TRUE(spinUntil([] {
        const auto front = platform::Workspace::shared().frontmostApplication();
        return front && front->pid == QCoreApplication::applicationPid();
    }));
    // The window does have a title, so the empty source comes from its belonging to this process,
    // which keeps the application from naming itself as the source of a read.
    EXPECT_EQ(ReadingHistory::frontSource(), ReadingHistory::Source{});
}

}  // namespace
