// Inline pronunciation mark-up, the homograph "read" and the words said in a set way.
#include <QSet>

#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;
using platform::Unicode;

namespace TextTidy {
namespace {

// The shape "[word](/phonemes/)". Neither part may run over a line end, and the slashes are
// required, so an ordinary link in brackets is not taken for a pronunciation unless its target is
// written between slashes.
const QString kMarkup = uR"(\[[^\]\n]*\]\(/[^)\n]*/\))"_s;
const QString kPresent = u"ɹˈid"_s;
const QString kPast = u"ɹˈɛd"_s;

// Words after which "read" is the base form. "didn't" belongs here although it speaks of the past.
// The contractions use the straight apostrophe, the one wordsOf keeps inside a word.
const QSet<QString>& presentCues() {
    static const QSet<QString> words{"to",    "will",   "would",  "can",   "could", "should",  "must",   "might",
                                     "may",   "shall",  "do",     "does",  "don't", "doesn't", "didn't", "won't",
                                     "can't", "cannot", "please", "let's", "i'll",  "you'll",  "we'll",  "they'll",
                                     "he'll", "she'll", "i'd",    "you'd", "we'd",  "they'd"};
    return words;
}

// Auxiliaries and adverbs that call for the participle, as in "have read" or "was read".
const QSet<QString>& pastCues() {
    static const QSet<QString> words{"have", "has",    "had",   "was",     "were",   "been",
                                     "i've", "you've", "we've", "they've", "having", "already"};
    return words;
}

// Words that may stand between a cue and "read" without deciding anything. They still use up one
// of the three places readPhonemes looks at.
const QSet<QString>& passedOver() {
    static const QSet<QString> words{"all",    "also", "just",     "not",     "never",     "really", "always",
                                     "still",  "even", "actually", "finally", "then",      "now",    "quickly",
                                     "slowly", "only", "both",     "each",    "carefully", "first",  "again"};
    return words;
}

// Looked for as plain substrings of the lower-cased sentence, so an entry may hold several words
// but must be written in lower case.
const QStringList& pastTimePhrases() {
    static const QStringList phrases{"yesterday",  "ago",       "last night",   "last week",
                                     "last month", "last year", "earlier today"};
    return phrases;
}

bool endsSentence(QChar c) { return c == '.' || c == '!' || c == '?' || c == '\n'; }

// The user-perceived characters of the text; each is judged by its first code point, so that
// an accent written as a combining mark stays with its letter.
QStringList characters(const QString& text) {
    // The bounds include the end of the text, so each neighbouring pair frames one character. The
    // test is written as i + 1 < size because size - 1 would wrap around for an empty list.
    const std::vector<qsizetype> bounds = Unicode::characterBounds(text);
    QStringList out;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) out << text.mid(bounds[i], bounds[i + 1] - bounds[i]);
    return out;
}

bool isLetter(const QString& character) { return Unicode::isLetter(Unicode::codePointAt(character, 0)); }

// Lower-case words of letters and straight apostrophes; anything else separates them.
QStringList wordsOf(const QString& text) {
    QStringList words;
    QString current;
    for (const QString& c : characters(text)) {
        if (isLetter(c) || c == "'") {
            current += c;
        } else if (!current.isEmpty()) {
            words << current;
            current.clear();
        }
    }
    // A word that reaches the end of the text has no separator after it to close it.
    if (!current.isEmpty()) words << current;
    return words;
}

// Present, past, or empty when the context does not tell.
QString readPhonemes(const QString& text, qsizetype start, qsizetype end) {
    // Widens the match to its sentence, from just after the previous end mark up to the next one.
    // Cues in a neighbouring sentence or line therefore have no say.
    qsizetype from = start;
    while (from > 0 && !endsSentence(text[from - 1])) --from;
    qsizetype to = end;
    while (to < text.size() && !endsSentence(text[to])) ++to;
    const QStringList before = wordsOf(text.mid(from, start - from).toLower());
    // With no word before it in the sentence, "read" is taken as an instruction: "Read the
    // manual."
    if (before.isEmpty()) return kPresent;
    for (qsizetype i = before.size() - 1; i >= 0 && i >= before.size() - 3; --i) {
        const QString& word = before[i];
        if (passedOver().contains(word)) continue;
        if (presentCues().contains(word)) return kPresent;
        if (pastCues().contains(word)) return kPast;
        // An ordinary word cuts the link to cues further back, which leaves the decision to the
        // time phrases.
        break;
    }
    const QString sentence = text.mid(from, to - from).toLower();
    for (const QString& phrase : pastTimePhrases())
        if (sentence.contains(phrase)) return kPast;
    return {};
}

}  // namespace

// The display part keeps letters and numbers alone, so brackets or punctuation in the word cannot
// break the mark-up. If nothing is left, "x" stands in to keep the brackets filled.
QString markup(const QString& word, const QString& phonemes) {
    QString display;
    for (const QString& c : characters(word))
        if (isLetter(c) || Unicode::isNumber(Unicode::codePointAt(c, 0))) display += c;
    if (display.isEmpty()) display = "x";
    return "[" + display + "](/" + phonemes + "/)";
}

// Copies each pronunciation mark unchanged and hands the stretches between them to the transform
// one by one. The transform sees no text across a mark, and it must cope with an empty string,
// which it gets when two marks touch or a mark opens or closes the text.
QString outsideMarkup(const QString& text, const std::function<QString(const QString&)>& transform) {
    QString out;
    qsizetype cursor = 0;
    for (const Regex::Match& m : Regex::matches(Regex::fixed(kMarkup), text)) {
        const platform::TextRange& r = m.range();
        out += transform(text.mid(cursor, r.location - cursor));
        out += text.mid(r.location, r.length);
        cursor = r.end();
    }
    return out + transform(text.mid(cursor));
}

// Spellings with and without accents are separate entries because finish looks for the exact
// letters. "résumé" is listed with its accents alone, which leaves the verb "resume" untouched.
const std::vector<std::pair<QString, QString>>& sayItLike() {
    static const std::vector<std::pair<QString, QString>> table{
        {"JSON", u"ʤˈAsᵊn"_s},
        {"PyTorch", u"pˈItˌɔɹʧ"_s},
        {u"Poincaré"_s, u"pwæŋkɑɹˈA"_s},
        {"Poincare", u"pwæŋkɑɹˈA"_s},
        {"Cauchy", u"kOʃˈi"_s},
        {"Dirichlet", u"dˌiɹiʃlˈA"_s},
        {"Gauss", u"ɡˈWs"_s},
        {"Fourier", u"fˈʊɹiˌA"_s},
        {"Laplace", u"ləplˈɑs"_s},
        {u"Schrödinger"_s, u"ʃɹˈOdɪŋəɹ"_s},
        {"Schrodinger", u"ʃɹˈOdɪŋəɹ"_s},
        {u"Gödel"_s, u"ɡˈɜɹdᵊl"_s},
        {"Godel", u"ɡˈɜɹdᵊl"_s},
        {u"résumé"_s, u"ɹˈɛzəmˌA"_s},
        {u"Résumé"_s, u"ɹˈɛzəmˌA"_s},
        {"Poiseuille", u"pwɑzˈY"_s},
        {"Kac", u"kˈɑts"_s},
        {u"Rényi"_s, u"ɹˈAnji"_s},
        {"Renyi", u"ɹˈAnji"_s},
        {"lakh", u"lˈɑhk"_s},
        {"lakhs", u"lˈɑhks"_s},
    };
    return table;
}

// The look-arounds refuse a letter or apostrophe on either side, as in "bread" or "reader", and a
// bracket that shows the word is already marked. Positions in the match refer to the unmodified
// copy, which readPhonemes needs for its context.
QString fixRead(const QString& text) {
    const QString original = text;
    return Regex::rewrite(original, Regex::fixed(R"((?<![\[A-Za-z'])([Rr]ead)(?![A-Za-z'\]]))"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              const platform::TextRange& r = m.range();
                              const QString phonemes = readPhonemes(original, r.location, r.end());
                              if (phonemes.isEmpty()) return std::nullopt;
                              return markup(m.text(original), phonemes);
                          });
}

// Marks "read" first, then the listed words in up to three forms: as listed, all capitals and with
// a capital first letter. "lakh" also covers "LAKH" and "Lakh", while "JSON" yields a single form
// because repeats are dropped.
QString finish(const QString& text) {
    QString t = fixRead(text);
    for (const auto& [word, phonemes] : sayItLike()) {
        QStringList forms{word};
        for (const QString& form : {word.toUpper(), word.left(1).toUpper() + word.mid(1)})
            if (!forms.contains(form)) forms << form;
        // The bracket checks keep a marked word from being wrapped again. This happens in
        // practice: the entry "résumé" also marks "Résumé", which then has an entry of its own.
        for (const QString& form : forms)
            t = replaceAll(t, "(?<!\\[)\\b" + Regex::escape(form) + "\\b(?!\\])", "[" + form + "](/" + phonemes + "/)");
    }
    return t;
}

}  // namespace TextTidy
