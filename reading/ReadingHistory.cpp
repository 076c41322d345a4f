/*
 * Keeps a short list of reading positions, newest first, in one JSON file, with the full text of
 * each in a file named by its hash. A read begins with start(), which picks the sentence to resume
 * at or holds a new text as pending; moved() then turns the pending read into a listed place and
 * updates it; finished() or stopped() ends the read. These calls share currentID_, which names the
 * place being tracked; while it is empty, moved() changes nothing. Texts are written before the
 * list names them, and loading drops entries whose text file is gone.
 */
#include "reading/ReadingHistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unicode/regex.h>
#include <utility>

#include "platform/Accessibility.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Unicode.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace {

using Place = ReadingHistory::Place;

constexpr int minimumSentences = 15;
constexpr int rememberFrom = 3;  // the fourth sentence
// Moving on by up to this many sentences counts as ordinary progress; from sentence 5, going to 8
// is progress and going to 9 is a jump.
constexpr int jumpAhead = 3;
constexpr int finishedPercent = 97;
// A short sentence recurs too easily to show where a changed text was left.
constexpr int minimumMatchCharacters = 20;
constexpr qint64 keepSeconds = 2'592'000;  // 30 days
constexpr std::size_t keepPlaces = 10;
constexpr int titleWords = 6;
constexpr qsizetype titleCharacters = 40;

const QString placesFile = QStringLiteral("places.json");
constexpr QFile::Permissions folderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Milliseconds are cut off because the file stores whole seconds, so a place compares equal to
// itself after a save and a load.
QDateTime now() {
    const QDateTime t = QDateTime::currentDateTimeUtc();
    return t.addMSecs(-t.time().msec());
}

// A trailing page counter, as PDF viewers put in their window titles.
QString cleaned(const QString& title) {
    // "Report.pdf - Page 3 of 20" becomes "Report.pdf", so one document has the same title
    // whatever page it shows. The pattern is built once and kept for the life of the process; each
    // call makes its own matcher.
    static const icu::RegexPattern* counter =
        platform::Unicode::constantPattern(uR"(\s+[–—-]\s+Page \d+ of \d+$)").release();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = platform::Unicode::alias(title);
    std::unique_ptr<icu::RegexMatcher> matcher(counter->matcher(input, status));
    const icu::UnicodeString result = matcher->replaceAll(icu::UnicodeString(), status);
    if (U_FAILURE(status)) return title;
    return platform::Unicode::toQString(result);
}

// The first words only: a long text is not split whole for them.
QStringList words(const QString& text) {
    static const QRegularExpression word(QStringLiteral("\\S+"));
    QStringList found;
    for (QRegularExpressionMatchIterator it = word.globalMatch(text); it.hasNext() && found.size() < titleWords;)
        found << it.next().captured();
    return found;
}

// Must agree with what fingerprint() produces: exactly 64 lowercase hex digits. \z is used rather
// than $, which would also accept a trailing line break.
bool isFingerprint(const QString& id) {
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return hex.match(id).hasMatch();
}

QJsonObject encode(const Place& p) {
    return {{"id", p.id},
            {"title", p.title},
            {"app", p.app},
            {"sentence", p.sentence},
            {"count", p.count},
            {"sentenceText", p.sentenceText},
            {"updated", p.updated.toUTC().toString(Qt::ISODate)}};
}

// JSON numbers arrive as doubles: 3 and 3.0 are accepted, 3.5 and the string "3" are refused.
std::optional<int> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (d != static_cast<double>(static_cast<int>(d))) return std::nullopt;
    return static_cast<int>(d);
}

std::optional<Place> decode(const QJsonValue& value) {
    // A value that is not an object becomes an empty one here, and the check for the string fields
    // then refuses it.
    const QJsonObject o = value.toObject();
    for (const char* key : {"id", "title", "app", "sentenceText", "updated"})
        if (!o.value(key).isString()) return std::nullopt;
    const std::optional<int> sentence = integer(o.value("sentence")), count = integer(o.value("count"));
    const QDateTime updated = QDateTime::fromString(o.value("updated").toString(), Qt::ISODate);
    if (!sentence || !count || !updated.isValid()) return std::nullopt;
    return Place{o.value("id").toString(),
                 o.value("title").toString(),
                 o.value("app").toString(),
                 *sentence,
                 *count,
                 o.value("sentenceText").toString(),
                 updated.toUTC()};
}

// Every place of the file, or none when any entry is damaged: the file is read whole or not at all.
std::optional<std::vector<Place>> decodeAll(const QJsonDocument& doc) {
    // Input that does not parse gives a null document, which is no array, so it counts as damaged
    // too.
    if (!doc.isArray()) return std::nullopt;
    std::vector<Place> places;
    for (const QJsonValue& value : doc.array()) {
        std::optional<Place> p = decode(value);
        if (!p || !isFingerprint(p->id)) return std::nullopt;
        places.push_back(*p);
    }
    return places;
}

}  // namespace

ReadingHistory& ReadingHistory::shared() {
    // Never deleted, so no destructor runs for it at exit.
    static ReadingHistory* history = new ReadingHistory(platform::Folders::applicationSupport() + "/Quorvane/History");
    return *history;
}

ReadingHistory::ReadingHistory(QString dir) : dir_(std::move(dir)) { load(); }

// Ends whatever read was tracked before, then decides among three cases: the same text is known,
// the same page is known with another text, or the read is new. An empty result means to begin at
// the first sentence. Past the length check the sentences are not empty, so index 0 may be used
// below.
ReadingHistory::Start ReadingHistory::start(const QString& text, const std::vector<Sentence>& sentences,
                                            const Source& source) {
    currentID_.reset();
    pending_.reset();
    beforeJump_.reset();
    const int n = static_cast<int>(sentences.size());
    if (!Prefs::rememberPlace() || n < minimumSentences) return {};

    const QString id = fingerprint(text);
    const QDateTime time = now();
    const QString title = cleaned(source.title);

    const auto known = std::find_if(places_.begin(), places_.end(), [&](const Place& p) { return p.id == id; });
    if (known != places_.end()) {
        // Copied before the erase, which invalidates the iterator; the place goes back in at the
        // front to keep the list newest first.
        Place p = *known;
        places_.erase(known);
        const int s = locate(p, sentences);
        // Integer percent of the last index: with 101 sentences, index 98 gives 98 and starts
        // over, while 97 gives 97 and resumes. A count below 2 would divide by zero or less, so it
        // is tested first.
        const bool heardToTheEnd = p.count >= 2 && p.sentence * 100 / (p.count - 1) > finishedPercent;
        const bool resume = s != 0 && !heardToTheEnd;
        const int from = resume ? s : 0;
        p.sentence = from;
        p.count = n;
        p.sentenceText = sentences[from].text;
        if (!title.isEmpty()) {
            p.title = title;
            p.app = source.app;
        }
        p.updated = time;
        places_.insert(places_.begin(), p);
        // No text is written in this case: the id is the hash of the text, so the file already
        // there holds the same one.
        currentID_ = id;
        prune();
        save();
        return {from, resume ? std::optional<Place>(p) : std::nullopt};
    }

    const QString chosenTitle = !title.isEmpty() ? title : !source.app.isEmpty() ? source.app : firstWords(text);

    // The same page read before with a changed text: resume at the sentence last heard.
    if (!title.isEmpty()) {
        for (const Place& p : places_) {
            // Stored titles are cleaned again so that both sides are compared in the same form. A
            // place still at its first sentence has nothing to resume.
            if (cleaned(p.title) != title || p.app != source.app || p.sentence <= 0 ||
                platform::Unicode::characterCount(p.sentenceText) < minimumMatchCharacters)
                continue;
            const auto same = std::find_if(sentences.begin(), sentences.end(),
                                           [&](const Sentence& s) { return s.text == p.sentenceText; });
            const int k = static_cast<int>(same - sentences.begin());
            // A sentence that is gone, or now comes first, gives no useful place to resume, so the
            // next listed place is tried.
            if (same == sentences.end() || k == 0) continue;
            const Place fresh{id, chosenTitle, source.app, k, n, sentences[k].text, time};
            // currentID_ is still empty here, so later calls to moved() leave the list alone.
            if (!writeText(text, id)) return {k, fresh};  // resumed, but not remembered
            // The insertion invalidates p and the loop's iterators, so nothing after it may use
            // them; the values needed were copied into fresh.
            places_.insert(places_.begin(), fresh);
            currentID_ = id;
            prune();
            save();
            return {k, fresh};
        }
    }

    // Nothing reaches the disk yet: a read dropped within its first sentences leaves no trace. The
    // whole text is kept here because moved() receives only the sentences.
    pending_ = Pending{Place{id, chosenTitle, source.app, 0, n, sentences[0].text, time}, text};
    currentID_ = id;
    return {};
}

// Records the sentence now being read. The first call that reaches rememberFrom turns the pending
// read into a listed place, and the same call goes on to update and save it.
void ReadingHistory::moved(int index, const std::vector<Sentence>& sentences) {
    if (pending_ && currentID_ == pending_->place.id && index >= rememberFrom) {
        // Emptied before the write, so a failed write is not tried again at the next sentence.
        const Pending remembered = *std::exchange(pending_, std::nullopt);
        // A place is listed only with its text, which it is continued from.
        if (!writeText(remembered.text, remembered.place.id)) {
            currentID_.reset();
            return;
        }
        places_.insert(places_.begin(), remembered.place);
        prune();
        if (!Prefs::historyIntroShown()) {
            // Set before the callback runs, so that it is not announced a second time.
            Prefs::historyIntroShown.set(true);
            if (onFirstSave) onFirstSave();
        }
    }
    if (!currentID_) return;
    // Looked up only after the insertion and pruning above, since both can move or drop the
    // elements the pointer refers to.
    Place* p = find(*currentID_);
    if (!p) return;
    if (index < 0 || index >= static_cast<int>(sentences.size())) return;

    const int before = p->sentence;
    // Going back to or before the sentence the jump left from cancels it. Otherwise the first jump
    // is kept: after 5 to 20 to 40, the remembered sentence is still 5.
    if (beforeJump_ && beforeJump_->sentence >= index) beforeJump_.reset();
    if (!beforeJump_ && index > before + jumpAhead) beforeJump_ = Jump{before, p->sentenceText};

    p->sentence = index;
    p->count = static_cast<int>(sentences.size());
    p->sentenceText = sentences[index].text;
    p->updated = now();
    save();
}

// Reaching the end normally removes the place and its text. If the end was reached by a jump that
// was never taken back, the place returns to the sentence before the jump, so the skipped part can
// still be resumed. A jump from sentence 0 does not count, as there is no progress to keep.
void ReadingHistory::finished() {
    pending_.reset();
    if (!currentID_) return;
    // A copy of the id, because remove() takes a reference and erases the place that holds the
    // same string.
    const QString id = *std::exchange(currentID_, std::nullopt);
    Place* p = find(id);
    if (beforeJump_ && beforeJump_->sentence > 0 && p) {
        const Jump jump = *std::exchange(beforeJump_, std::nullopt);
        p->sentence = jump.sentence;
        p->sentenceText = jump.text;
        save();
        return;
    }
    if (p) remove(id);
}

// Leaves the list as the last moved() saved it, so the place can be resumed; a read still pending
// is forgotten unwritten.
void ReadingHistory::stopped() {
    currentID_.reset();
    pending_.reset();
    beforeJump_.reset();
}

// Places can expire while the program runs, so they are pruned before being shown. The reference
// is to the live list, which later calls change.
const std::vector<Place>& ReadingHistory::recentPlaces() {
    if (prune()) save();
    return places_;
}

std::optional<Place> ReadingHistory::place(const QString& id) const {
    for (const Place& p : places_)
        if (p.id == id) return p;
    return std::nullopt;
}

std::optional<QString> ReadingHistory::savedText(const QString& id) const {
    const QString path = textFile(id);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// Does not touch currentID_: if the place being read is removed, moved() no longer finds it and
// stops recording.
void ReadingHistory::remove(const QString& id) {
    std::erase_if(places_, [&](const Place& p) { return p.id == id; });
    if (const QString path = textFile(id); !path.isEmpty()) QFile::remove(path);
    save();
}

void ReadingHistory::clear() {
    // This also keeps a pending read from being written, since moved() requires its id to match
    // currentID_.
    currentID_.reset();
    places_.clear();
    // The damaged file goes with the folder, so the next save has nothing to move aside.
    damaged_ = false;
    QDir(dir_).removeRecursively();
    Log::write("history: cleared");
}

ReadingHistory::Source ReadingHistory::frontSource() {
    platform::Workspace& workspace = platform::Workspace::shared();
    const std::optional<platform::RunningApplication> front = workspace.frontmostApplication();
    if (!front) return {};
    const platform::RunningApplication self = workspace.currentApplication();
    // The identifiers are compared only when ours is not empty; otherwise any program without one
    // would pass for this one.
    const bool itself = front->pid == self.pid ||
                        (!self.bundleIdentifier.isEmpty() && front->bundleIdentifier == self.bundleIdentifier);
    if (itself) return {};
    const std::optional<QString> title = platform::Accessibility::shared().focusedWindowTitle(*front);
    return {title ? title->trimmed() : QString(), front->localizedName};
}

// Any change to the text, even one character, gives another id, which is why start() also matches
// by title and sentence.
QString ReadingHistory::fingerprint(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ReadingHistory::firstWords(const QString& text) {
    const QString joined = words(text).join(' ');
    const std::vector<qsizetype> bounds = platform::Unicode::characterBounds(joined);
    // There is one more boundary than there are characters, and entry 40 is the offset where the
    // fortieth ends. Cutting there splits no character; the ellipsis comes on top of the 40.
    if (static_cast<qsizetype>(bounds.size()) - 1 <= titleCharacters) return joined;
    return joined.left(bounds[titleCharacters]) + QStringLiteral("…");
}

// The same words as firstWords() uses, but never cut or given an ellipsis.
QString ReadingHistory::findPhrase(const QString& text) { return words(text).join(' '); }

// Tries the stored index first, then the equal sentence nearest to the proportional position, then
// that position itself, as the same text may be split into sentences differently.
int ReadingHistory::locate(const Place& place, const std::vector<Sentence>& sentences) {
    const int n = static_cast<int>(sentences.size());
    if (place.sentence >= 0 && place.sentence < n && sentences[place.sentence].text == place.sentenceText)
        return place.sentence;
    // Sentence 50 of 101, looked up among 201 sentences, is expected at 50 * 200 / 100 = 100.
    const int expected = place.count >= 2 ? place.sentence * (n - 1) / (place.count - 1) : 0;
    std::optional<int> nearest;
    for (int i = 0; i < n; ++i) {
        if (sentences[i].text != place.sentenceText) continue;
        // The strict comparison keeps the earlier of two equally near matches.
        if (!nearest || std::abs(i - expected) < std::abs(*nearest - expected)) nearest = i;
    }
    if (nearest) return *nearest;
    // A stored index may lie outside its own count, so the result is forced into range; with no
    // sentences it is 0.
    return std::clamp(expected, 0, std::max(n - 1, 0));
}

void ReadingHistory::load() {
    if (!Prefs::rememberPlace()) return;
    QFile file(dir_ + "/" + placesFile);
    if (!file.exists()) return;
    std::optional<std::vector<Place>> loaded;
    if (file.open(QIODevice::ReadOnly)) loaded = decodeAll(QJsonDocument::fromJson(file.readAll()));
    if (!loaded) {
        damaged_ = true;
        Log::write("history: " + placesFile + " is damaged; starting with no places");
        return;
    }
    for (Place& p : *loaded)
        if (QFileInfo::exists(textFile(p.id))) places_.push_back(std::move(p));
    // Not saved here: entries dropped now stay in the file until the next save, and a load before
    // that skips them because their texts are gone.
    prune();
}

// A damaged list moves aside before the first save over it, with the texts it names, so that
// nothing it held is lost; clear() removes it with the rest of the folder.
void ReadingHistory::save() {
    ensureDir();
    const QString path = dir_ + "/" + placesFile;
    if (damaged_) {
        const QString aside = platform::Files::moveAside(path);
        if (aside.isEmpty()) {
            Log::write("history: could not move the damaged " + placesFile + " aside; places are not saved");
            // damaged_ stays set, so the next save tries again and the damaged file is not
            // overwritten.
            return;
        }
        Log::write("history: the damaged " + placesFile + " is kept as " + QFileInfo(aside).fileName());
        damaged_ = false;
    }
    QJsonArray array;
    for (const Place& p : places_) array.append(encode(p));
    written(path, platform::Files::writeAtomically(path, QJsonDocument(array).toJson()));
}

bool ReadingHistory::written(const QString& path, const std::optional<QString>& failure) {
    if (!failure) return true;
    Log::write("history: could not write " + QFileInfo(path).fileName() + " (" + *failure +
               "); nothing on disk changed");
    if (onSaveFailed) onSaveFailed();
    return false;
}

// Relies on the newest-first order: once ten are kept, the rest are the oldest. Dropping a place
// deletes its text at once but not its entry on disk, so callers save afterwards. It replaces the
// vector, so pointers from find() do not survive it.
bool ReadingHistory::prune() {
    const QDateTime oldest = now().addSecs(-keepSeconds);
    std::vector<Place> kept;
    bool dropped = false;
    for (const Place& p : places_) {
        if (p.updated > oldest && kept.size() < keepPlaces) {
            kept.push_back(p);
            continue;
        }
        if (const QString path = textFile(p.id); !path.isEmpty()) QFile::remove(path);
        dropped = true;
    }
    places_ = std::move(kept);
    return dropped;
}

bool ReadingHistory::writeText(const QString& text, const QString& id) {
    const QString path = textFile(id);
    if (path.isEmpty()) return false;
    ensureDir();
    return written(path, platform::Files::writeAtomically(path, text.toUtf8()));
}

// Creates the folder and each missing parent owner-only.
void ReadingHistory::ensureDir() {
    if (QFileInfo::exists(dir_)) return;
    QStringList missing;
    for (QString d = QDir::cleanPath(dir_); !QFileInfo::exists(d); d = QFileInfo(d).absolutePath()) {
        // Prepending puts the outermost folder first, so each mkdir finds its parent in place.
        missing.prepend(d);
        // The root is its own parent; without this stop, a root that does not exist would keep the
        // loop going for ever.
        if (QFileInfo(d).absolutePath() == d) break;
    }
    for (const QString& d : missing) QDir().mkdir(d, folderPermissions);
}

// Only a fingerprint names a file, so a damaged list cannot point outside the folder.
QString ReadingHistory::textFile(const QString& id) const {
    return isFingerprint(id) ? dir_ + "/" + id + ".txt" : QString();
}

// The pointer is valid only until places_ next changes.
Place* ReadingHistory::find(const QString& id) {
    for (Place& p : places_)
        if (p.id == id) return &p;
    return nullptr;
}
