// The rules that rewrite words the converter would say badly.
#include <QHash>
#include <algorithm>
#include <memory>
#include <unicode/translit.h>

#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"
#include "speech_text/WordFixes.h"

namespace WordFixes {
namespace {

// Entries are lower case, so callers lower the word first. They count as known parts of a
// compound, and compound() turns them back into capitals: the parts "open" and "ai" come out as
// "open AI".
const QSet<QString>& acronyms() {
    static const QSet<QString> words{"adhd", "phd", "ai", "api", "pdf", "ios", "ui", "ux", "usa", "uk", "nyc"};
    return words;
}

// Words without a vowel that are sounds rather than abbreviations. fix() looks here before it
// spells out a short lower-case word, so "hmm" does not become "h m m".
const QSet<QString>& interjections() {
    static const QSet<QString> words{"nth", "hmm", "shh", "psst", "brr", "pfft", "tsk", "hm", "mm", "sh", "pst", "mmm"};
    return words;
}

// Two-letter words that segment() accepts as a part although they are below its minimum of three
// letters. They count just for lower-case words, because a capitalised word is split with a
// minimum of four.
const QSet<QString>& shortParts() {
    static const QSet<QString> words{"my", "up", "in", "on", "go", "me", "we", "do", "to", "no", "so",
                                     "it", "is", "be", "by", "at", "of", "an", "or", "us", "hi"};
    return words;
}

bool isAscii(const QString& word) {
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 128; });
}

// Matches the entry as written, in full capitals or with its first letter raised. fix() leaves
// such words untouched, before any other rule can respell them.
bool isSayItLike(const QString& word) {
    for (const auto& [written, phonemes] : TextTidy::sayItLike())
        if (word == written || word == written.toUpper() || word == written.left(1).toUpper() + written.mid(1))
            return true;
    return false;
}

// Diacritics removed, as "en_US" diacritic-insensitive folding does: "é" to "e".
QString folded(const QString& word) {
    // Building a transliterator is costly, so each thread builds one on first use and keeps it.
    // NFD splits "é" into "e" and a combining accent, the middle rule drops the accent, and NFC
    // joins what is left.
    thread_local std::unique_ptr<icu::Transliterator> fold = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
        // Without the folding rules no accented word could be handled, so a failure here ends the
        // program.
        if (U_FAILURE(status)) qFatal("ICU folding unavailable: %s", u_errorName(status));
        return t;
    }();
    icu::UnicodeString text(reinterpret_cast<const char16_t*>(word.utf16()), static_cast<int32_t>(word.size()));
    fold->transliterate(text);
    return platform::Unicode::toQString(text);
}

// Lowers everything after the first letter, so "NASA" gives "Nasa". An empty word stays empty.
QString capitalised(const QString& word) { return word.left(1).toUpper() + word.mid(1).toLower(); }

// "GPU" becomes "G P U". The letters keep their case, so a caller that wants capitals must raise
// the word first.
QString spacedOut(const QString& word) {
    QStringList letters;
    for (QChar c : word) letters << QString(c);
    return letters.join(' ');
}

bool isUpper(QChar c) { return platform::Unicode::isUppercase(c.unicode()); }
bool isLower(QChar c) { return platform::Unicode::isLowercase(c.unicode()); }

// Wider than isKnown(): the extra table and the acronyms count too. The argument must already be
// lower case.
bool known(const QString& lower) {
    return isKnown(lower) || tables().extra.contains(lower) || acronyms().contains(lower);
}

// "NASA" read as the word "Nasa" when the read or the extra table says so, or in a heading
// when it can be said.
std::optional<QString> capitals(const QString& word, bool capsHeading, const QSet<QString>& writtenNormally) {
    // The ending is taken off for the look-ups and put back at the end, so "NASA's" is judged by
    // "NASA".
    const bool possessive = word.endsWith("'s");
    const QString base = possessive ? word.chopped(2) : word;
    const QString lower = base.toLower();
    // The lexicon can say this base as it stands. fix() has tested the whole word, but for a
    // possessive the base is tested here for the first time.
    if (isKnown(lower)) return std::nullopt;
    const bool asWord = writtenNormally.contains(lower) || tables().extra.contains(lower) ||
                        (capsHeading && base.size() >= 4 && sayable(lower));
    if (!asWord) return std::nullopt;
    const QString form = capitalised(base);
    // The new form goes through fix() once more, since the extra table may hold sounds for it.
    // That call cannot come back here: "Nasa" has one capital, and this method is reached with
    // three or more letters, all capitals.
    return fix(form, false, {}).value_or(form) + (possessive ? "'s" : "");
}

// A capital before a capitalised part names it ("CMake", "GObject"): a letter, said as one.
bool letterPrefix(const QStringList& parts) {
    return parts.size() >= 2 && parts[0].size() == 1 && isUpper(parts[0][0]) && parts[1].size() >= 3 &&
           isLower(parts[1][1]);
}

// "VMware", "IPsec": capitals said as letters, then a word the lexicon knows.
std::optional<QString> lettersThenWord(const QString& word) {
    // k is the number of leading capitals: 2 for "VMware", which leaves the tail "ware" and gives
    // "V M ware".
    const qsizetype k = std::find_if_not(word.begin(), word.end(), isUpper) - word.begin();
    const QString tail = word.mid(k);
    // One leading capital is an ordinary capitalised word, and a tail under three letters is too
    // short to be taken for a word ("PCs").
    if (k < 2 || tail.size() < 3 || !std::all_of(tail.begin(), tail.end(), isLower) || !isKnown(tail))
        return std::nullopt;
    return spacedOut(word.left(k)) + " " + tail;
}

std::optional<QString> camelCase(const QString& word) {
    QStringList parts = splitCamel(word);
    if (parts.size() < 2) return std::nullopt;
    // This must come before the parts are judged, because splitCamel() cuts "VMware" into "V" and
    // "Mware", and "Mware" is no word.
    if (const auto said = lettersThenWord(word)) return said;
    const bool prefix = letterPrefix(parts);
    const auto named = [&](qsizetype i) { return prefix && i == 0; };
    // A single letter among the parts means the cut is not between words. "iOS" gives "i" and
    // "OS", is refused here, and fix() later spells it as "I O S".
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].size() < 2 && !named(i)) return std::nullopt;
    bool allKnown = true, anyCapitals = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        allKnown = allKnown && (named(i) || known(parts[i].toLower()));
        anyCapitals = anyCapitals || (!named(i) && parts[i] == parts[i].toUpper());
    }
    // One part in capitals is enough to trust the split, even if another part is unknown. With
    // neither, the word may be a name with an odd capital and is left to the later rules.
    if (!allKnown && !anyCapitals) return std::nullopt;
    // Two or three capitals are letters ("macOS": "OS" is a word of the lexicon).
    for (QString& part : parts)
        if (part.size() <= 3 && part.size() >= 2 && part == part.toUpper()) part = spacedOut(part);
    return parts.join(' ');
}

// "validator", "formatter", "servant": a known word with an ending is one word, not a compound.
bool derivedFromKnown(const QString& lower) {
    // Each ending is paired with what replaces it to get the base word back: "validator" loses
    // "ator" and gains "ate", which gives "validate".
    static const std::pair<const char*, const char*> endings[] = {
        {"ators", "ate"}, {"ator", "ate"}, {"ations", "ate"}, {"ation", "ate"}, {"ers", ""},  {"er", ""},
        {"ors", ""},      {"or", ""},      {"ants", ""},      {"ant", ""},      {"ents", ""}, {"ent", ""},
        {"ance", ""},     {"ence", ""},    {"able", ""},      {"ible", ""},     {"ness", ""}, {"ment", ""},
        {"ments", ""},    {"izer", ""},    {"ize", ""},       {"ized", ""},     {"ism", ""},  {"ist", ""},
        {"ists", ""},     {"ity", ""},     {"ive", ""},       {"al", ""},       {"ic", ""}};
    for (const auto& [ending, replacement] : endings) {
        if (!lower.endsWith(QLatin1String(ending))) continue;
        const QString stem = lower.chopped(static_cast<qsizetype>(qstrlen(ending)));
        // One or two letters would match too many words by chance. A shorter ending further down
        // the list may still leave a long enough stem.
        if (stem.size() < 3) continue;
        const bool doubled = stem.size() >= 4 && stem.back() == stem[stem.size() - 2];
        // Three ways back to the base: the replacement, a dropped "e" ("servant", "serv",
        // "serve"), and a doubled consonant ("formatter", "formatt", "format").
        if (isKnown(stem + replacement) || isKnown(stem + "e") || (doubled && isKnown(stem.chopped(1)))) return true;
    }
    return false;
}

// Parts that are a prefix or an ending of one word ("con fig", "font con fig", "valid ator"), or a
// part known only as a word with "d" after a consonant ("libd bus").
bool wrongHalves(const QStringList& parts) {
    // Looks in the tables themselves instead of calling known(), so a part that isKnown() would
    // accept as a past form does not pass. Parts in "-ed" are let through.
    const auto pastOfNoWord = [](const QString& p) {
        return p.size() >= 2 && p.back() == u'd' && p[p.size() - 2] != u'e' && !tables().known.contains(p) &&
               !tables().extra.contains(p) && !acronyms().contains(p);
    };
    if (std::any_of(parts.begin(), parts.end(), pastOfNoWord)) return true;
    static const QSet<QString> prefixes{"con", "com", "pro", "pre", "de", "dis", "sub", "ex", "per", "ab",  "ad",
                                        "ob",  "re",  "un",  "in",  "en", "em",  "im",  "ir", "il",  "non", "mis"};
    static const QSet<QString> endings{"ator", "ators", "ant",  "ants",  "ent",  "ents", "ance", "ence",
                                       "ing",  "ings",  "tion", "tions", "sion", "ness", "ment", "able",
                                       "ible", "ism",   "ist",  "ists",  "ize",  "ise",  "ous",  "ive",
                                       "ery",  "ary",   "ory",  "ter",   "ters", "ams",  "ed"};
    // Prefixes are looked for in each part but the last, endings in the last alone. The list must
    // not be empty; segment() returns two or three parts.
    return std::any_of(parts.begin(), parts.end() - 1, [](const QString& p) { return prefixes.contains(p); }) ||
           endings.contains(parts.last());
}

// The parts of a compound; a plural splits as its singular does ("namespaces": "name spaces").
std::optional<QStringList> compoundParts(const QString& lower, bool capitalised) {
    // A capitalised word may be a name, so its parts need four letters and must be in the gold
    // lexicon. A lower-case word may use shorter parts and the wider tables.
    const auto split = [&](const QString& w) { return capitalised ? segment(w, 4, true) : segment(w, 3, false); };
    // The singular is tried first, and the "s" goes back on the last part. A word in "ss" is no
    // plural. If the singular gives no good split, the whole word is tried below.
    if (lower.endsWith('s') && !lower.endsWith("ss"))
        if (std::optional<QStringList> parts = split(lower.chopped(1)); parts && !wrongHalves(*parts)) {
            parts->last() += 's';
            return parts;
        }
    std::optional<QStringList> parts = split(lower);
    if (!parts || wrongHalves(*parts)) return std::nullopt;
    return parts;
}

std::optional<QString> compound(const QString& word, const QString& lower, int upper) {
    // True for "Firewall", false for "FireWall" and "firewall". The word must not be empty, as its
    // first letter is read.
    const bool isCapitalised = isUpper(word[0]) && word.mid(1) == word.mid(1).toLower();
    // Short words and words with capitals further in are left alone. The test for endings must
    // come before the split, or a derived word could be cut in two.
    if ((upper != 0 && !isCapitalised) || word.size() <= 5 || derivedFromKnown(lower)) return std::nullopt;
    const std::optional<QStringList> parts = compoundParts(lower, isCapitalised);
    if (!parts) return std::nullopt;
    QStringList said = *parts;
    for (QString& part : said)
        if (acronyms().contains(part)) part = part.toUpper();
    QString out = said.join(' ');
    // The split worked on the lower-case word, so the capital is put back on the first part.
    if (isCapitalised) out[0] = out[0].toUpper();
    return out;
}

// Prepares one stretch of text and passes its words to fix(). Both apostrophe steps must come
// first, because the rules test for a straight apostrophe and a small "s": "NASA’S" becomes
// "NASA’s", then "NASA's".
QString rewriteStretch(const QString& stretch, const QSet<QString>& writtenNormally) {
    QString t = TextTidy::replaceAll(stretch, R"((\p{Lu}{2})(['’])S\b)", "$1$2s");
    t = TextTidy::replaceAll(t, R"((?<=\p{L})’(?=\p{L}))", "'");
    qsizetype letters = 0, upper = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char32_t c = platform::Unicode::codePointAt(t, i);
        // A character above 0xFFFF takes two QChars, so its second half is skipped and it counts
        // once.
        if (c > 0xFFFF) ++i;
        if (!platform::Unicode::isLetter(c)) continue;
        ++letters;
        if (platform::Unicode::isUppercase(c)) ++upper;
    }
    // At least eight letters, four fifths of them capitals: ten letters need eight. A lone acronym
    // such as "NASA" is too short to make its stretch a heading.
    const bool capsHeading = letters >= 8 && upper >= 0.8 * letters;
    const QString words = t;
    // A word has two or more characters, begins and ends with a letter and may hold apostrophes.
    // One that touches a digit, an underscore or a square bracket is skipped, so "mp3" is not read
    // as "mp".
    return Regex::rewrite(words, Regex::fixed(R"((?<![\w\[])\p{L}[\p{L}']*\p{L}(?![\w\]]))"),
                          [&](const Regex::Match& m) { return fix(m.text(words), capsHeading, writtenNormally); });
}

}  // namespace

// Without the set of normally written words the text comes back unchanged. Each stretch outside
// markup is rewritten by itself, so a heading is recognised per stretch and not for the whole
// text.
QString apply(const QString& text) {
    const std::optional<QSet<QString>> writtenNormally = writtenNormallyIfLoaded();
    if (!writtenNormally) return text;
    return TextTidy::outsideMarkup(text,
                                   [&](const QString& stretch) { return rewriteStretch(stretch, *writtenNormally); });
}

// The rules run in order and the first that decides wins; nullopt means the word keeps its
// spelling. Curated sounds outrank the lexicon, the lexicon outranks the spelling rules, and
// splitting a compound comes last. Calls from inside pass no heading and an empty set, so those
// two hints count for the word as it stood in the text.
std::optional<QString> fix(const QString& word, bool capsHeading, const QSet<QString>& writtenNormally) {
    if (isSayItLike(word)) return std::nullopt;
    if (const auto sounds = curatedSounds(word)) return TextTidy::markup(word, *sounds);
    // Curated entries were tried with the accents on. Now "café" is fixed as "cafe", or becomes
    // plain "cafe" if no rule applies. A word that is still not ASCII after folding is left alone,
    // so this recursion goes one level deep.
    if (!isAscii(word)) {
        const QString plain = folded(word);
        if (plain == word || !isAscii(plain)) return std::nullopt;
        return fix(plain, false, {}).value_or(plain);
    }
    const QString lower = word.toLower();
    if (isKnown(lower)) return std::nullopt;

    const qsizetype n = word.size();
    const int u = static_cast<int>(std::count_if(word.begin(), word.end(), isUpper));
    static const QString vowels = "aeiouy";
    // Two or three small letters without a vowel are spelled out: "ssh" gives "s s h" unless the
    // extra table has it. "y" counts as a vowel here, so "try" is no candidate.
    if (u == 0 && (n == 2 || n == 3) &&
        std::none_of(word.begin(), word.end(), [](QChar c) { return vowels.contains(c); }) &&
        !tables().extra.contains(word) && !interjections().contains(word))
        return spacedOut(word);

    const QString base = word.endsWith("'s") ? word.chopped(2) : word;
    // capitals() has the last word on these, even when it returns nothing, so no later rule sees
    // them.
    if (base.size() >= 3 && std::all_of(base.begin(), base.end(), isUpper))
        return capitals(word, capsHeading, writtenNormally);

    // Plural capitals such as "GPUs" stay as written. Without this line the rules for mixed case
    // below would take them apart.
    if (n > 2 && word.endsWith('s') && std::all_of(word.begin(), word.end() - 1, isUpper)) return std::nullopt;

    if (u >= 2 && (isUpper(word[0]) || isLower(word[0])))
        if (const auto parts = camelCase(word)) return parts;

    // The plural of a word that is spelled in capitals: "PhD" gives "P H D", so "PhDs" gives "P H
    // Ds". The check for capitals and spaces keeps the "s" from being added to markup or to an
    // ordinary word.
    if (n > 3 && word.endsWith('s')) {
        const std::optional<QString> spelled = fix(word.chopped(1), false, {});
        const bool lettersOnly = spelled && std::all_of(spelled->begin(), spelled->end(), [](QChar c) {
                                     return c == ' ' || (c.isLetter() && isUpper(c));
                                 });
        if (lettersOnly && spelled->contains(' ')) return *spelled + "s";
    }

    // Short mixed case that did not split into words is read as letters: "iOS" gives "I O S". With
    // one capital the word must have under four letters and end in it, as "pH" does.
    if (n <= 6 && u >= 1 && u < n && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }) &&
        (u >= 2 || (n < 4 && isUpper(word.back()))))
        return spacedOut(word.toUpper());

    // Two capitals not in the lexicon are letters, not the word the extra table has for them
    // ("MT" is no "mount", "DR" no "drive").
    if (std::all_of(word.begin(), word.end(), isUpper)) return std::nullopt;
    if (const auto it = tables().extra.constFind(lower); it != tables().extra.constEnd())
        return TextTidy::markup(word, *it);
    // The table has the base without its ending, so the possessive adds the sound "z" to the
    // entry.
    if (lower.endsWith("'s"))
        if (const auto it = tables().extra.constFind(lower.chopped(2)); it != tables().extra.constEnd())
            return TextTidy::markup(word, *it + "z");

    return compound(word, lower, u);
}

std::optional<QString> curatedSounds(const QString& word) {
    const QHash<QString, QString>& curated = tables().curated;
    if (curated.isEmpty()) return std::nullopt;
    // The exact spelling is tried first, then lower case, then one leading capital, so an entry
    // for a special spelling beats the general one.
    const auto lookUp = [&](const QString& w) -> std::optional<QString> {
        for (const QString& form : {w, w.toLower(), capitalised(w)})
            if (const auto it = curated.constFind(form); it != curated.constEnd()) return *it;
        return std::nullopt;
    };
    if (const auto sounds = lookUp(word)) return sounds;
    // The whole word has no entry, so a possessive takes its base's sounds and an ending to suit.
    // All three spellings are needed, since a word can come here before its apostrophe is made
    // straight.
    for (const QString& ending : {QString("'s"), QString::fromUtf8("’s"), QString("'S")}) {
        if (!word.endsWith(ending)) continue;
        const std::optional<QString> stem = lookUp(word.chopped(ending.size()));
        if (!stem) continue;
        // The last sound picks the ending: after a sibilant "ᵻz", after a voiceless sound "s",
        // otherwise "z". So a base ending in "t" gets "s" and one ending in "n" gets "z".
        static const QString sibilants = QString::fromUtf8("szʃʒʧʤ"), voiceless = QString::fromUtf8("ptkfθ");
        if (!stem->isEmpty() && sibilants.contains(stem->back())) return *stem + QString::fromUtf8("ᵻz");
        if (!stem->isEmpty() && voiceless.contains(stem->back())) return *stem + "s";
        return *stem + "z";
    }
    return std::nullopt;
}

// Judges by spelling whether capitals can be said as a word: "nato" passes, "http" does not.
// Unlike in fix(), "y" is a consonant here. The word must be in lower case.
bool sayable(const QString& lowerWord) {
    static const QString vowels = "aeiou";
    static const QSet<QString> endings{"rt", "rk", "nd", "nt", "st", "sh", "ch", "th", "ng", "ck", "rd", "rn",
                                       "rl", "lt", "ld", "lk", "rm", "ll", "ss", "sk", "mp", "ft", "pt"};
    const auto vowel = [&](qsizetype i) { return vowels.contains(lowerWord[i]); };
    qsizetype count = 0;
    for (qsizetype i = 0; i < lowerWord.size(); ++i) {
        if (vowel(i)) ++count;
        // Three vowels or three consonants in a row are refused.
        if (i >= 2 && vowel(i) == vowel(i - 1) && vowel(i) == vowel(i - 2)) return false;
    }
    // Two vowels also mean at least two letters, so the look at the last two below stays in range.
    if (count < 2) return false;
    const qsizetype last = lowerWord.size() - 1;
    if (vowel(last)) return true;
    // Two consonants at the end must be a pair that English words end in; a single one after a
    // vowel is fine.
    if (!vowel(last - 1)) return endings.contains(lowerWord.right(2));
    return true;
}

// Cuts before a capital that follows a small letter ("Git", "Hub") and before the last capital of
// a run that starts a word ("JSON", "File"). Joined again, the parts give the word back; an empty
// word gives no parts.
QStringList splitCamel(const QString& word) {
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (i > 0 && isUpper(word[i])) {
            const bool afterLower = isLower(word[i - 1]);
            // Two small letters must follow, so the plural "PDFs" is not cut into "PD" and "Fs".
            const bool beforeLowerPair =
                isUpper(word[i - 1]) && i + 2 < word.size() && isLower(word[i + 1]) && isLower(word[i + 2]);
            if ((afterLower || beforeLowerPair) && !current.isEmpty()) {
                parts << current;
                current.clear();
            }
        }
        current += word[i];
    }
    if (!current.isEmpty()) parts << current;
    return parts;
}

// Tries each cut into two parts and, if none passes, into three. The word must be in lower case.
// nullopt means no split was found, which includes words under four letters.
std::optional<QStringList> segment(const QString& lowerWord, int minPart, bool mainOnly) {
    const auto passes = [&](const QString& p) {
        if (minPart <= 3 && shortParts().contains(p)) return true;
        if (p.size() < minPart && !(minPart <= 3 && acronyms().contains(p))) return false;
        return mainOnly ? isKnown(p, &tables().gold) : known(p);
    };
    const qsizetype n = lowerWord.size();
    if (n < 4) return std::nullopt;
    // A longer part is no word of the tables, nor a stem with an ending: splits that need one
    // are not tried, so a long run of letters costs what a word does.
    const qsizetype longest = std::max<qsizetype>(tables().longestWord + 3, 4);
    std::optional<QStringList> best;
    qsizetype bestScore = 0;
    // The bounds keep both parts between two letters and the longest useful length.
    for (qsizetype i = std::max<qsizetype>(2, n - longest); i <= std::min(n - 2, longest); ++i) {
        const QString left = lowerWord.left(i), right = lowerWord.mid(i);
        if (!passes(left) || !passes(right)) continue;
        const qsizetype s = std::min(left.size(), right.size()), l = std::max(left.size(), right.size());
        // A two-letter part needs a partner of four or more, so "goto" is not split into "go" and
        // "to".
        if (s <= 2 && l <= 3) continue;
        // The more even split wins: "fire" and "wall" score 14. A two-letter part scores 2, below
        // the 13 of a three-letter one, so it is used when nothing better passes. On a tie the
        // earlier cut stays.
        const qsizetype score = s != 2 ? s + 10 : 2;
        if (score > bestScore) {
            bestScore = score;
            best = QStringList{left, right};
        }
    }
    // Three parts are a last resort for words of nine letters or more.
    if (best || n < 9) return best;
    for (qsizetype i = 2; i <= std::min(n - 4, longest); ++i) {
        const QString first = lowerWord.left(i);
        if (!passes(first)) continue;
        for (qsizetype j = std::max(i + 2, n - longest); j <= std::min(n - 2, i + longest); ++j) {
            const QString middle = lowerWord.mid(i, j - i), last = lowerWord.mid(j);
            if (!passes(middle) || !passes(last)) continue;
            // The score is the shortest part. bestScore is still 0 here, as no pair was found.
            const qsizetype score = std::min({first.size(), middle.size(), last.size()});
            if (score > bestScore) {
                bestScore = score;
                best = QStringList{first, middle, last};
            }
        }
    }
    return best;
}

}  // namespace WordFixes
