/*
 * Loads the word lists and phoneme tables from JSON files into one shared state and answers
 * whether a word is known. prepare() must have found lexicon words before knows() can say yes or
 * the words of a document are handed out. noteDocument() stores the words of the current text
 * separately, whether or not the tables are loaded. The mutex covers loading, unloading and the
 * document's words, while isKnown() and tables() read the tables without it.
 */
#include "speech_text/WordFixes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <mutex>

#include "platform/Bundle.h"
#include "platform/Unicode.h"
#include "speech_text/Regex.h"

namespace WordFixes {
namespace {

const QString kGoldFile = "us_gold.json";
const QString kSilverFile = "us_silver.json";

struct State {
    std::mutex lock;
    bool loaded = false;
    QSet<QString> writtenNormally;
    Tables tables;
};

State& state() {
    // Never deleted, so calls made while the program shuts down still find a live mutex and
    // tables.
    static State* s = new State;
    return *s;
}

struct Locations {
    QString lexiconDir;
    QString extraFile;
    QString curatedFile;
};

// An environment override when the variable is present, whatever its value; else the default.
QString overridden(const char* variable, const QString& fallback) {
    return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable) : fallback;
}

Locations locations() {
    const QString gold = platform::Bundle::resource("us_gold", "json");
    // The lexicon folder is taken from where the bundled gold file lies; if there is none the path
    // stays empty and prepare() skips both lexicons. The first override names a folder, the other
    // two name files.
    return {overridden("QUORVANE_LEXICON_DIR", gold.isEmpty() ? QString() : QFileInfo(gold).absolutePath()),
            overridden("QUORVANE_CMU_EXTRA", platform::Bundle::resource("CMUExtra", "json")),
            overridden("QUORVANE_CURATED", platform::Bundle::resource("Curated", "json"))};
}

// An empty path, a file that won't open, broken JSON and a top level that is not an object all
// give the same empty result.
std::optional<QJsonObject> readObject(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

// A word-to-phonemes table; nothing unless every value is text.
std::optional<QHash<QString, QString>> readPhonemes(const QString& path) {
    const std::optional<QJsonObject> object = readObject(path);
    if (!object) return std::nullopt;
    QHash<QString, QString> table;
    table.reserve(object->size());
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (!it.value().isString()) return std::nullopt;
        // Keys keep their case here, whereas addKeys lower-cases them.
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

// Values are ignored, so they need not be text. A file that cannot be read leaves the set as it
// was.
void addKeys(const QString& path, QSet<QString>& words) {
    const std::optional<QJsonObject> object = readObject(path);
    if (!object) return;
    for (auto it = object->begin(); it != object->end(); ++it) words.insert(it.key().toLower());
}

}  // namespace

void prepare() {
    State& s = state();
    // Held for the whole load, so a second caller waits and then finds the work done.
    std::lock_guard guard(s.lock);
    if (s.loaded) return;
    const Locations where = locations();
    if (auto curated = readPhonemes(where.curatedFile)) s.tables.curated = std::move(*curated);
    QSet<QString> words;
    if (!where.lexiconDir.isEmpty()) {
        const QDir dir(where.lexiconDir);
        addKeys(dir.filePath(kGoldFile), words);
        // Copied between the two reads: the silver keys added next go into words alone and leave
        // this set with gold keys only.
        s.tables.gold = words;
        addKeys(dir.filePath(kSilverFile), words);
    }
    if (auto extra = readPhonemes(where.extraFile)) s.tables.extra = std::move(*extra);
    s.tables.known = std::move(words);
    for (const QString& word : s.tables.known) s.tables.longestWord = std::max(s.tables.longestWord, word.size());
    for (const QString& word : s.tables.extra.keys())
        s.tables.longestWord = std::max(s.tables.longestWord, word.size());
    // Only the lexicons decide this. A missing curated or extra table is not tried again once
    // lexicon words are in.
    s.loaded = !s.tables.known.isEmpty();
}

void noteDocument(const QString& text) {
    QSet<QString> words;
    // One lower-case letter is enough: "The NASA team" yields "the" and "team". The scan runs
    // before the lock is taken, and the result replaces the previous document's words.
    for (const Regex::Match& m : Regex::matches(Regex::fixed(R"(\b\p{L}*\p{Ll}\p{L}*\b)"), text))
        words.insert(m.text(text).toLower());
    State& s = state();
    std::lock_guard guard(s.lock);
    s.writtenNormally = std::move(words);
}

bool knows(const QString& word) {
    const QString lower = word.toLower();
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        if (!s.loaded) return false;
    }
    return isKnown(lower);
}

bool isKnown(const QString& word, const QSet<QString>* in) {
    const QSet<QString>& set = in ? *in : state().tables.known;
    if (set.contains(word)) return true;
    const qsizetype length = platform::Unicode::characterCount(word);
    for (const QString ending : {"'s", "s", "es", "ed", "d", "ing", "ly"}) {
        // The stem must keep at least three characters, so "bed" is not cut to "b" or "be".
        if (!word.endsWith(ending) || length - ending.size() <= 2) continue;
        const QString stem = word.chopped(ending.size());
        if (set.contains(stem)) return true;
        // "making" leaves "mak", so "make" is tried as well. "baked" needs no such step, as the
        // ending "d" already leaves "bake".
        if (ending == "ing" && set.contains(stem + "e")) return true;
    }
    return false;
}

const Tables& tables() { return state().tables; }

std::optional<QSet<QString>> writtenNormallyIfLoaded() {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!s.loaded) return std::nullopt;
    // Returns a copy made under the lock, so a later noteDocument() does not change what the
    // caller holds.
    return s.writtenNormally;
}

void unload() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.loaded = false;
    s.writtenNormally.clear();
    // Also resets longestWord to 0, which prepare() relies on because it only ever raises it.
    s.tables = Tables{};
}

}  // namespace WordFixes
