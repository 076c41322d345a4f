#pragma once
// The word fixes: which words the converter's lexicons know, the phoneme tables that ship with
// the application, and the rules that help the converter with words it would say badly.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace WordFixes {

struct Tables {
    QSet<QString> known;              // every key of both lexicon files, lower-cased
    QSet<QString> gold;               // the keys of the gold lexicon alone, lower-cased
    QHash<QString, QString> extra;    // word to phonemes
    QHash<QString, QString> curated;  // word to phonemes
    qsizetype longestWord = 0;        // of the keys of known and extra: no longer part can be a word
};

// Loads the tables once; while nothing could be loaded, every call tries again.
void prepare();
// Records the words that the new read writes with a lower-case letter.
void noteDocument(const QString& text);
// Whether the word, lower-cased, or a stem of it is in the lexicons; false until they are loaded.
bool knows(const QString& word);
// Whether the lower-case word or a stem of it is in the set (the lexicons when none is given).
bool isKnown(const QString& word, const QSet<QString>* in = nullptr);

// The tables, read on the voice queue only.
const Tables& tables();
// The words of the current read, or nothing while the lexicons are not loaded.
std::optional<QSet<QString>> writtenNormallyIfLoaded();
// Forgets every table so that a test can load others.
void unload();

// Every word outside mark-up that a rule decides on, rewritten.
QString apply(const QString& text);
// The replacement for one word, or nothing to keep it.
std::optional<QString> fix(const QString& word, bool capsHeading, const QSet<QString>& writtenNormally);
std::optional<QString> curatedSounds(const QString& word);
bool sayable(const QString& lowerWord);
QStringList splitCamel(const QString& word);
// Two or three parts that each pass the part test, or nothing.
std::optional<QStringList> segment(const QString& lowerWord, int minPart, bool mainOnly);

}  // namespace WordFixes
