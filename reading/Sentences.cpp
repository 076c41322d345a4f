/*
 * Finds sentence boundaries on a reshaped copy of the text, then takes the sentences themselves
 * from the original. The copy has running header and footer lines blanked, wrapped lines joined,
 * tabs turned into line feeds, and misleading stops and exclamation marks masked. Each of these
 * edits replaces one UTF-16 unit with one other, so an offset in the copy is the same offset in
 * the original; an edit that inserted or removed a unit would shift every later range. ICU's
 * ranges over the copy are then cut if overlong, trimmed, and dropped if they hold no letter or
 * number.
 */
#include "reading/Sentences.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/filteredbrk.h>
#include <unicode/regex.h>

#include "reading/WrappedLines.h"

using platform::TextRange;
using platform::Unicode;

namespace Sentences {
namespace {

// Counted in the characters that characterBounds finds, not in UTF-16 units.
constexpr qsizetype kMaxCharacters = 280;

// Built once and shared by all threads: a compiled ICU pattern is immutable, and each search makes
// its own matcher. The lookaheads test what follows without being part of the match, so a match
// ends just after its full stop.
const std::vector<std::unique_ptr<icu::RegexPattern>>& abbreviationStops() {
    static const auto patterns = [] {
        std::vector<std::unique_ptr<icu::RegexPattern>> list;
        // Hidden only before a digit or an opening bracket: "No. 5" stays whole, while "No. He
        // left" still breaks.
        list.push_back(Unicode::constantPattern(
            uR"(\b(?:Figs?|Eqs?|Vols?|No|Nos|Ch|Chs|Secs?|Sect|pp|p|c|ca|cf|Ref|Refs|Tab|App|approx|al|ed|eds|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec|vol|no|fig|eq)\.(?=\s+[\d(\[]))"));
        // Titles and place names, hidden only before a capital letter, as in "St. Paul".
        list.push_back(Unicode::constantPattern(
            uR"(\b(?:St|Mt|Dr|Prof|Mr|Mrs|Ms|Messrs|Gen|Col|Lt|Capt|Sgt|Rev|Hon|Gov|Sen|Rep|Pres|Fr|Ft)\.(?=\s+[A-Z]))"));
        // Initials ("J. Doe", "U.S. Navy"), an extension or room before its number, a time before
        // its day or date.
        list.push_back(Unicode::constantPattern(
            uR"((?<!\w)[A-Z]\.(?=\s+[A-Z])|\b(?:ext|Ext|Rm|Bldg|vs)\.(?=\s+[\d(\[])|\b[ap]\.m\.(?=\s+(?:\d|(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\b)))"));
        return list;
    }();
    return patterns;
}

// Stops that end no sentence whatever follows: ICU's English list, and short forms it lacks. The
// filter matches the end of any word ("next." ends in "ext."), so only forms that end no common
// word are listed; the others are hidden by the patterns, by what follows them.
icu::BreakIterator& sentenceBreaks() {
    static const char16_t* const ours[] = {u"vs.",   u"Vs.",  u"Fig.",  u"Figs.", u"approx.", u"cf.",  u"Rm.",
                                           u"Bldg.", u"Gen.", u"Col.",  u"Lt.",   u"Capt.",   u"Gov.", u"Sen.",
                                           u"Rep.",  u"Sgt.", u"Prof.", u"Dr.",   u"Mr.",     u"Mrs.", u"Ms."};
    // One iterator per thread, because a break iterator holds the text it is working on and its
    // position in it.
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::FilteredBreakIteratorBuilder> builder(
            icu::FilteredBreakIteratorBuilder::createInstance(icu::Locale::getEnglish(), status));
        // The status is tested before each use, since the builder may be null once creation has
        // failed.
        for (const char16_t* form : ours)
            if (U_SUCCESS(status)) builder->suppressBreakAfter(icu::UnicodeString(form), status);
        std::unique_ptr<icu::BreakIterator> filtered;
        // The wrapper adopts the plain sentence iterator passed to it, so nothing here deletes
        // that one.
        if (U_SUCCESS(status))
            filtered.reset(builder->wrapIteratorWithFilter(
                icu::BreakIterator::createSentenceInstance(icu::Locale("en_US"), status), status));
        if (U_FAILURE(status) || !filtered) qFatal("ICU sentence breaks unavailable: %s", u_errorName(status));
        return filtered;
    }();
    return *breaks;
}

// Carriage return counts as blank, so the last visible unit of a line ending in CR LF can be
// found; the line feed itself does not.
bool isBlankUnit(char16_t u) { return u == u' ' || u == u'\t' || u == u'\r' || u == 0x00A0; }

// Lines cut at line-break characters (CR LF counts once), as UTF-16 ranges.
std::vector<TextRange> lines(QStringView text, bool keepEmpty) {
    std::vector<TextRange> out;
    qsizetype start = 0;
    auto add = [&](qsizetype end) {
        // With keepEmpty, "a\n" gives "a" and an empty line, so joining the lines with line feeds
        // restores the final one.
        if (keepEmpty || end > start) out.push_back({start, end - start});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (!Unicode::isLineBreak(u)) continue;
        add(i);
        if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    add(text.size());
    return out;
}

// Rejects pieces with nothing to read, such as "***". The first code point of each character
// decides.
bool hasLetterOrNumber(QStringView text) {
    for (qsizetype i : Unicode::characterBounds(text)) {
        // The last bound is the end of the text, where there is no code point to read.
        if (i == text.size()) break;
        const char32_t c = Unicode::codePointAt(text, i);
        if (Unicode::isLetter(c) || Unicode::isNumber(c)) return true;
    }
    return false;
}

// The piece's text with running header/footer lines left out.
QString withoutFooters(QStringView piece, const QSet<QString>& footers) {
    if (footers.isEmpty()) return piece.toString();
    QStringList kept;
    // Empty lines are kept so that paragraph gaps survive. Once any footer is known, all line
    // breaks in the piece come out as plain line feeds.
    for (const TextRange& line : lines(piece, true)) {
        const QStringView l = piece.sliced(line.location, line.length);
        if (!footers.contains(footerKey(l))) kept.append(l.toString());
    }
    return kept.join(u'\n');
}

// A line ending in one of these is not joined by joins, even before a lowercase word; the colon
// that introduces a list counts too.
bool isEndMark(char16_t u) { return u == u'.' || u == u'!' || u == u'?' || u == u':' || u == u';' || u == 0x2026; }

bool isBullet(char16_t u) {
    switch (u) {
    case 0x2022:
    case u'-':
    case 0x2013:
    case 0x2014:
    case u'*':
    case 0x25AA:
    case 0x25E6:
    case 0x00B7: return true;
    default: return false;
    }
}

// Whether the next line, whose first non-blank unit is at g, starts a list item.
bool beginsListItem(QStringView units, qsizetype g, TextRange next) {
    if (isBullet(units[g].unicode())) return true;
    // A number alone is not enough: "12. Results" and "3) Results" start items, "2008 was" does
    // not.
    if (!Unicode::isNumber(Unicode::codePointAt(units, g)) || next.length < 2) return false;
    qsizetype i = g;
    while (i < next.end()) {
        const char32_t c = Unicode::codePointAt(units, i);
        if (!Unicode::isNumber(c)) break;
        i += c > 0xFFFF ? 2 : 1;
    }
    return i < next.end() && (units[i] == u'.' || units[i] == u')');
}

// Whether the line feed between current and next should become a space.
bool joins(QStringView units, TextRange current, TextRange next) {
    const QStringView cur = units.sliced(current.location, current.length);
    const QStringView nxt = units.sliced(next.location, next.length);
    // A tab marks columns. These lines stay apart, and shapedForSplitting later breaks them at the
    // tabs as well.
    if (cur.contains(u'\t') || nxt.contains(u'\t')) return false;
    qsizetype f = current.end() - 1;
    while (f >= current.location && isBlankUnit(units[f].unicode())) --f;
    qsizetype g = next.location;
    while (g < next.end() && isBlankUnit(units[g].unicode())) ++g;
    // Either line is blank, so the line feed is a paragraph gap.
    if (f < current.location || g >= next.end()) return false;
    if (isEndMark(units[f].unicode())) return false;
    if (Unicode::isLowercase(Unicode::codePointAt(units, g))) return true;
    // Before a capital or a digit the line feed is ambiguous: a line of 50 units or more is taken
    // as wrapped, a shorter one as a heading or an entry that stands alone.
    return current.length >= 50 && !beginsListItem(units, g, next);
}

// Overwrites the line and its line feed with spaces, so a sentence that runs across a page break
// closes up. In "the cat\nAnnual Report 12\nsat", 16 units and the feed become 17 spaces, and
// "sat" then begins the line after "the cat".
void blankFooterLines(QString& shaped, const QSet<QString>& footers) {
    QChar* u = shaped.data();
    qsizetype start = 0;
    // Runs one step past the last unit so that a final line without a line feed is checked too.
    for (qsizetype i = 0; i <= shaped.size(); ++i) {
        if (i < shaped.size() && u[i] != u'\n') continue;
        if (i > start && footers.contains(footerKey(QStringView(shaped).sliced(start, i - start)))) {
            const qsizetype end = i < shaped.size() ? i + 1 : i;
            for (qsizetype k = start; k < end; ++k) u[k] = u' ';
        }
        start = i + 1;
    }
}

void joinWrappedLines(QString& shaped) {
    // In ascending order, which the binary search below needs to turn an offset back into an
    // index.
    std::vector<qsizetype> feeds;
    for (qsizetype i = 0; i < shaped.size(); ++i)
        if (shaped[i] == u'\n') feeds.push_back(i);
    // Each decision looks at the physical lines around its own line feed, as they were before joining.
    std::vector<bool> join(feeds.size());
    // A view into shaped, so no unit may change until the last decision has been made.
    const QStringView units(shaped);
    for (size_t k = 0; k < feeds.size(); ++k) {
        const qsizetype p = feeds[k];
        const qsizetype curStart = k == 0 ? 0 : feeds[k - 1] + 1;
        const qsizetype nextEnd = k + 1 < feeds.size() ? feeds[k + 1] : shaped.size();
        // For "ab\ncd\nef" and k = 1, p is 5: the current line is {3, 2} and the next {6, 2}.
        join[k] = joins(units, {curStart, p - curStart}, {p + 1, nextEnd - p - 1});
    }
    // The breaks of a hard-wrapped paragraph, as the Bold view joins them too.
    for (qsizetype p : WrappedLines::wrapBreaks(units))
        join[std::lower_bound(feeds.begin(), feeds.end(), p) - feeds.begin()] = true;
    QChar* u = shaped.data();
    for (size_t k = 0; k < feeds.size(); ++k) {
        if (!join[k]) continue;
        u[feeds[k]] = u' ';
        // A carriage return left before it would still end the sentence there.
        if (feeds[k] > 0 && u[feeds[k] - 1] == u'\r') u[feeds[k] - 1] = u' ';
    }
}

// Every match of the stop patterns ends in a full stop followed by white space, and the words
// before it are short, so each pattern is tried only in a small window before such a stop.
void hideAbbreviationStops(QString& shaped) {
    constexpr int32_t kWindow = 12;
    // A copy to match against; the stops are collected first and overwritten after the last
    // pattern has run.
    const icu::UnicodeString snapshot(reinterpret_cast<const char16_t*>(shaped.utf16()),
                                      static_cast<int32_t>(shaped.size()));
    std::vector<qsizetype> stops;
    for (const auto& pattern : abbreviationStops()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(snapshot, status));
        // Transparent bounds let the lookarounds and \b see past the window; otherwise the white
        // space and the word after the stop would be out of reach.
        m->useTransparentBounds(true).useAnchoringBounds(false);
        for (int32_t i = 1; U_SUCCESS(status) && i + 1 < snapshot.length(); ++i) {
            if (snapshot.charAt(i) != u'.' || !u_isUWhiteSpace(snapshot.char32At(i + 1))) continue;
            // In "See Fig. 3" the stop is at 7, so the region is 0 to 8 and the match of "Fig."
            // ends at 8. Earlier matches in the same window are passed over.
            m->region(std::max(0, i - kWindow), i + 1, status);
            while (m->find(status))
                if (m->end(status) == i + 1) {
                    stops.push_back(i);
                    break;
                }
        }
    }
    QChar* u = shaped.data();
    for (qsizetype s : stops) u[s] = u'_';
}

// "x != y" is a comparison, not an exclamation.
void hideNotEqualSigns(QString& shaped) {
    QChar* u = shaped.data();
    for (qsizetype i = 0; i + 1 < shaped.size(); ++i)
        if (u[i] == u'!' && u[i + 1] == u'=') u[i] = u'_';
}

// Offset of the character `count` characters from the start of bounds (bounds from characterBounds).
std::vector<qsizetype> boundsIn(QStringView text, TextRange range) {
    std::vector<qsizetype> b = Unicode::characterBounds(text.sliced(range.location, range.length));
    // From offsets in the slice to offsets in text.
    for (qsizetype& x : b) x += range.location;
    return b;
}

// Index of the candidate nearest to half; the earlier one on a tie; -1 when there is none.
template <typename Pred>
qsizetype nearestToHalf(qsizetype count, Pred candidate) {
    const qsizetype half = count / 2;
    qsizetype best = -1;
    // The last index is never offered, so a cut after the chosen character leaves something on
    // both sides.
    for (qsizetype i = 0; i + 1 < count; ++i)
        if (candidate(i) && (best < 0 || std::llabs(i - half) < std::llabs(best - half))) best = i;
    return best;
}

}  // namespace

// Drops white space and digits and lowers the case, so the same footer on different pages gets one
// key: "Annual Report 12" and "Annual Report 13" both give "annualreport".
QString footerKey(QStringView line) {
    QString kept;
    kept.reserve(line.size());
    const bool ascii = std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {  // the common case, without a break iterator
        for (QChar c : line)
            if (!Unicode::isWhiteSpace(c.unicode()) && !(c >= u'0' && c <= u'9')) kept.append(c.toLower());
        return kept;
    }
    const std::vector<qsizetype> b = Unicode::characterBounds(line);
    for (size_t k = 0; k + 1 < b.size(); ++k) {
        const char32_t c = Unicode::codePointAt(line, b[k]);
        if (!Unicode::isWhiteSpace(c) && !Unicode::isNumber(c)) kept.append(line.sliced(b[k], b[k + 1] - b[k]));
    }
    return kept.toLower();
}

// A line counts as running when the same key turns up with at least two different page numbers.
QSet<QString> runningLines(QStringView text) {
    UErrorCode status = U_ZERO_ERROR;
    // Matches a line with exactly one run of digits, one to four long; "Report 2024 page 7" has
    // two and fails.
    const std::unique_ptr<icu::RegexPattern> pattern = Unicode::constantPattern(uR"(^\D*?(\d{1,4})\D*$)");

    QHash<QString, QSet<QString>> numbersByKey;
    for (const TextRange& r : lines(text, false)) {
        const QStringView line = text.sliced(r.location, r.length);
        if (line.contains(u'\t')) continue;
        // The unit count is never below the character count, so the cheap test spares most lines
        // the slower one.
        if (line.size() > 100 && Unicode::characterCount(line) > 100) continue;
        const QStringView t = Unicode::trimSpacesAndTabs(line);
        if (t.isEmpty()) continue;
        const std::vector<qsizetype> b = Unicode::characterBounds(t);
        // The last bound is the end of t, so the one before it starts the final character; t is
        // not empty, so it exists.
        const bool edgeNumber = Unicode::isNumber(Unicode::codePointAt(t, 0)) ||
                                Unicode::isNumber(Unicode::codePointAt(t, b[b.size() - 2]));
        if (!edgeNumber) continue;
        int letters = 0;
        for (size_t k = 0; k + 1 < b.size(); ++k) letters += Unicode::isLetter(Unicode::codePointAt(t, b[k]));
        // "Annual Report 12" has just enough letters, "Page 12" too few.
        if (letters < 12) continue;
        const icu::UnicodeString u = Unicode::alias(t);
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(u, status));
        if (U_FAILURE(status) || !m->matches(status)) continue;
        const icu::UnicodeString number = m->group(1, status);
        numbersByKey[footerKey(line)].insert(Unicode::toQString(number));
    }
    QSet<QString> keys;
    // The set holds distinct numbers, so a line merely repeated with the same number does not
    // qualify.
    for (auto it = numbersByKey.begin(); it != numbersByKey.end(); ++it)
        if (it.value().size() >= 2) keys.insert(it.key());
    return keys;
}

QString shapedForSplitting(const QString& text, const QSet<QString>& footers) {
    QString shaped = text;
    // Must come before the joining, which removes the line feeds that mark off a footer line.
    if (!footers.isEmpty()) blankFooterLines(shaped, footers);
    joinWrappedLines(shaped);
    // Table cells become separate sentences. This follows the joining, which has to see the tabs
    // to leave such lines alone.
    shaped.replace(u'\t', u'\n');
    hideAbbreviationStops(shaped);
    hideNotEqualSigns(shaped);
    return shaped;
}

// Halves an overlong range recursively. The parts follow one another without gaps and cover the
// range exactly.
std::vector<TextRange> cut(QStringView text, TextRange range) {
    const std::vector<qsizetype> b = boundsIn(text, range);
    const qsizetype count = static_cast<qsizetype>(b.size()) - 1;
    if (count <= kMaxCharacters) return {range};
    auto charAt = [&](qsizetype i) { return text.sliced(b[i], b[i + 1] - b[i]); };
    // Prefers a punctuation mark followed by white space, so "1,000" is not split. In 300
    // characters with such commas at 100 and 210, the distances from 150 are 50 and 60, so the cut
    // falls after index 100.
    qsizetype chosen = nearestToHalf(count, [&](qsizetype i) {
        const QStringView c = charAt(i);
        const bool mark = c.size() == 1 && (c[0] == u',' || c[0] == u';' || c[0] == u':' || c[0] == QChar(0x2013));
        return mark && Unicode::isWhiteSpace(Unicode::codePointAt(text, b[i + 1]));
    });
    if (chosen < 0) chosen = nearestToHalf(count, [&](qsizetype i) { return charAt(i) == u" "; });
    // No space either, so the range stays whole despite its length.
    if (chosen < 0) return {range};
    const qsizetype at = b[chosen + 1];
    std::vector<TextRange> parts = cut(text, {range.location, at - range.location});
    for (const TextRange& r : cut(text, {at, range.end() - at})) parts.push_back(r);
    return parts;
}

// A range of nothing but white space comes back with length 0, placed at its end.
TextRange trim(QStringView text, TextRange range) {
    const std::vector<qsizetype> b = boundsIn(text, range);
    size_t first = 0, last = b.size() - 1;
    while (first < last && Unicode::isWhiteSpace(Unicode::codePointAt(text, b[first]))) ++first;
    while (last > first && Unicode::isWhiteSpace(Unicode::codePointAt(text, b[last - 1]))) --last;
    return {b[first], b[last] - b[first]};
}

std::vector<Sentence> split(const QString& text) {
    const QSet<QString> footers = runningLines(text);
    const QString shaped = shapedForSplitting(text, footers);
    std::vector<Sentence> out;
    for (const TextRange& range : Unicode::breakRanges(shaped, sentenceBreaks())) {
        auto splitsPair = [&](qsizetype at) {
            return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
        };
        // A range that starts or ends inside a surrogate pair would yield half a character.
        if (splitsPair(range.location) || splitsPair(range.end())) continue;
        for (const TextRange& piece : cut(text, range)) {
            // Trimmed after cutting, since a cut leaves the space after the mark at the head of
            // the next piece.
            const TextRange r = trim(text, piece);
            if (r.length == 0) continue;
            // The range still spans a footer in the middle of a sentence, so it can be longer than
            // the text beside it.
            const QString sentence = withoutFooters(QStringView(text).sliced(r.location, r.length), footers);
            if (!hasLetterOrNumber(sentence)) continue;
            out.push_back({sentence, r});
        }
    }
    return out;
}

}  // namespace Sentences
