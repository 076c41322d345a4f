#include "reading/WrappedLines.h"

#include <algorithm>

#include "platform/Unicode.h"

using platform::Unicode;

namespace WrappedLines {
namespace {

// What the join looks at in one physical line.
struct Line {
    qsizetype feed = -1;       // offset of the line feed that ends it; -1 for the last line
    qsizetype width = 0;       // units up to its last non-blank one, indentation included
    qsizetype indent = 0;      // leading spaces
    qsizetype textColumn = 0;  // where the text of a list item starts, after its marker
    qsizetype firstWord = 0;   // units of its first word
    bool blank = true;
    bool fixed = false;  // a code line, fence, tab-laid row, quote, rule, heading or drawn table
    qsizetype gaps = 0;  // runs of three or more spaces inside it
    bool title = false;  // a short line in capitals ("DESCRIPTION"): nothing continues it
    bool listItem = false;
    bool endMark = false;  // ends in . ! ? : ; or …
    bool startsLower = false;
};

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == QChar(0x00A0); }

bool isBullet(QChar c) {
    switch (c.unicode()) {
    case 0x2022:
    case u'-':
    case u'+':
    case 0x2013:
    case 0x2014:
    case u'*':
    case 0x25AA:
    case 0x25E6:
    case 0x00B7: return true;
    default: return false;
    }
}

// Length of a list marker at the start of t ("- ", "12. ", "b) ", "(iv) "), 0 when there is none.
qsizetype listMarker(QStringView t) {
    const auto spaceAt = [&](qsizetype i) { return i < t.size() && t[i] == u' '; };
    if (!t.isEmpty() && isBullet(t[0]) && spaceAt(1)) return 2;
    qsizetype i = t.startsWith(u'(') ? 1 : 0;
    const qsizetype from = i;
    while (i < t.size() && i - from < 4 && t[i].isLetterOrNumber()) ++i;
    const qsizetype run = i - from;
    if (run == 0 || i >= t.size()) return 0;
    const bool digits = std::all_of(t.begin() + from, t.begin() + i, [](QChar c) { return c.isDigit(); });
    const bool letter = run == 1 && t[from].isLower();
    const bool roman =
        std::all_of(t.begin() + from, t.begin() + i, [](QChar c) { return QStringView(u"ivx").contains(c); });
    const bool closes = from == 1 ? t[i] == u')' : (t[i] == u')' || (digits && t[i] == u'.'));
    if (!closes || !(digits || letter || roman) || !spaceAt(i + 1)) return 0;
    return i + 2;
}

// Digits directly followed by "." or ")" ("3.5 percent" too, as the splitter has it).
bool numbered(QStringView t) {
    qsizetype i = 0;
    while (i < t.size() && t[i].isDigit()) ++i;
    return i > 0 && i < t.size() && (t[i] == u'.' || t[i] == u')');
}

bool hasLetterOrDigit(QStringView t) {
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A short line with letters and not one lower-case letter; a long one is a paragraph in capitals,
// as licences have.
bool isTitle(QStringView t) {
    qsizetype letters = 0;
    for (QChar c : t) {
        if (Unicode::isLowercase(c.unicode())) return false;
        letters += c.isLetter();
    }
    return letters >= 2 && t.size() < 40;
}

qsizetype gapsIn(QStringView t) {
    qsizetype gaps = 0;
    for (qsizetype i = t.indexOf(u"   "); i >= 0; i = t.indexOf(u"   ", i)) {
        ++gaps;
        while (i < t.size() && t[i] == u' ') ++i;
    }
    return gaps;
}

Line describe(QStringView text, qsizetype start, qsizetype end) {
    Line line;
    line.feed = end < text.size() ? end : -1;
    const QStringView whole = text.sliced(start, end - start);
    qsizetype last = whole.size();
    while (last > 0 && isBlank(whole[last - 1])) --last;
    qsizetype first = 0;
    while (first < last && whole[first] == u' ') ++first;
    line.width = last;
    line.indent = first;
    if (first == last) return line;
    line.blank = false;
    const QStringView t = whole.sliced(first, last - first);
    const qsizetype marker = listMarker(t);
    line.listItem = marker > 0 || numbered(t);
    line.textColumn = first + marker;
    line.firstWord = std::find(t.begin(), t.end(), u' ') - t.begin();
    line.endMark = QStringView(u".!?:;\u2026").contains(t.back());
    line.startsLower = Unicode::isLowercase(Unicode::codePointAt(t, 0));
    line.fixed = whole.contains(u'\t') || t.startsWith(u'#') || t.startsWith(u'>') || t.startsWith(u'|') ||
                 t.startsWith(u"+-") || !hasLetterOrDigit(t);
    line.gaps = gapsIn(t);
    line.title = isTitle(t);
    return line;
}

std::vector<Line> describeLines(QStringView text) {
    std::vector<Line> lines;
    qsizetype start = 0;
    bool inFence = false;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n') continue;
        Line line = describe(text, start, i);
        const QStringView t = text.sliced(start, i - start).trimmed();
        const bool fence = t.startsWith(u"```") || t.startsWith(u"~~~");
        if (inFence || fence) line.fixed = true;
        if (fence) inFence = !inFence;
        lines.push_back(line);
        start = i + 1;
    }
    return lines;
}

// Whether b may continue a after one line break: both running text, laid out alike; b no list item.
bool mayContinue(const Line& a, const Line& b) {
    if (a.blank || b.blank || a.fixed || b.fixed || a.title || b.listItem) return false;
    if (b.indent == a.indent) return true;
    return a.listItem && b.indent == a.textColumn;  // a list item's hanging lines
}

}  // namespace

std::vector<qsizetype> wrapBreaks(QStringView text) {
    const std::vector<Line> lines = describeLines(text);
    std::vector<size_t> candidates;
    qsizetype width = 0;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        if (!mayContinue(lines[k], lines[k + 1])) continue;
        candidates.push_back(k);
        width = std::max({width, lines[k].width, lines[k + 1].width});
    }
    // Columns laid out with spaces; a justified line fills the width, and may have such gaps too.
    const auto tableRow = [&](const Line& l) { return l.gaps > 0 && l.width + 1 < width; };
    std::erase_if(candidates, [&](size_t k) { return tableRow(lines[k]) || tableRow(lines[k + 1]); });
    // A hard wrap leaves most lines of a paragraph near one width, and most of them end inside a
    // sentence; short lines laid out by hand have no such width, and lines that are paragraphs of
    // their own end with their sentences.
    const auto count = [&](auto&& test) { return std::count_if(candidates.begin(), candidates.end(), test); };
    const auto near = count([&](size_t k) { return 4 * lines[k].width >= 3 * width; });
    const auto ended = count([&](size_t k) { return lines[k].endMark; });
    const auto all = static_cast<qsizetype>(candidates.size());
    const bool oneWidth = near >= 2 ? 2 * near >= all : near == 1 && width >= 50 && width <= 100;
    if (width < 30 || width > 200 || !oneWidth || 5 * ended >= 3 * all) return {};
    std::vector<qsizetype> breaks;
    for (size_t k : candidates) {
        const Line &a = lines[k], &b = lines[k + 1];
        if (5 * a.width < 3 * width) continue;  // a short line ended there on purpose
        const bool nextWordDidNotFit = a.width + 1 + b.firstWord > width;
        if (nextWordDidNotFit || (b.startsLower && !a.endMark)) breaks.push_back(a.feed);
    }
    return breaks;
}

QString join(const QString& text) {
    QString joined;
    joined.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype feed : wrapBreaks(text)) {
        const qsizetype end = feed > 0 && text[feed - 1] == u'\r' ? feed - 1 : feed;
        qsizetype next = feed + 1;
        while (next < text.size() && (text[next] == u' ' || text[next] == QChar(0x00A0))) ++next;
        joined += QStringView(text).sliced(from, end - from);
        joined += u' ';
        from = next;
    }
    return joined += QStringView(text).sliced(from);
}

}  // namespace WrappedLines
