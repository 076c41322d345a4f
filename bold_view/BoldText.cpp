/*
 * Finds the beginning of each word in a text and writes the text into a document with those
 * beginnings in bold. attributed bundles the text with its fonts, inks and bold ranges, taken from
 * eachWord by way of boldStarts; writeTo then turns the bundle into formatted runs. The ranges are
 * offsets into that very text, in order and without overlap, and both writeTo and prefix rely on
 * this. Since tidy can change the text's length, it has to run before styling. Inks are held as
 * light and dark pairs and settled only when written.
 */
#include "bold_view/BoldText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/brkiter.h>

#include "reading/Prefs.h"
#include "reading/WrappedLines.h"

namespace BoldText {

namespace {
// The rounded design where the desktop has one (fonts-comfortaa).
const QString roundedFamily = QStringLiteral("Comfortaa");

QColor grey(double white, double alpha = 1) { return QColor::fromRgbF(white, white, white, alpha); }
QColor rgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(r, g, b, a); }

// The desktop's serif design, when fontconfig finds one other than the plain font.
std::optional<QFont> serifFont(const QFont& plain) {
    QFont serif;
    serif.setFamilies({QStringLiteral("serif")});
    serif.setStyleHint(QFont::Serif);
    // QFontInfo names the family really found for the request; the QFont itself would only repeat
    // "serif".
    const QString family = QFontInfo(serif).family();
    if (family.isEmpty() || family == QFontInfo(plain).family()) return std::nullopt;
    return QFont(family);
}
}  // namespace

Style Style::current() { return {Prefs::boldAmount(), Prefs::boldSize(), Prefs::boldSpacing(), Prefs::boldFont()}; }

// An unknown font name, or a design the desktop lacks, leaves the application's own font. The size
// is rounded to a whole pixel and kept at 1 or more, as Qt refuses a pixel size of 0.
QFont Style::qFont(bool bold) const {
    QFont made = QApplication::font();
    if (font == "rounded" && QFontDatabase::hasFamily(roundedFamily))
        made = QFont(roundedFamily);
    else if (font == "serif")
        made = serifFont(made).value_or(made);
    // Sizes are in points of the layout, which are pixels here.
    made.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    // Size and weight come last, because the choice above may replace the whole font.
    made.setWeight(bold ? QFont::Bold : QFont::Normal);
    return made;
}

namespace Theme {
// In each pair the light colour stands first and the dark one second. Being static inside the
// function, a pair is made at the first call and shared afterwards.
const DynamicColor& paper() {
    static const DynamicColor c{rgb(0.984, 0.973, 0.945), rgb(0.11, 0.11, 0.12)};
    return c;
}
const DynamicColor& strongInk() {
    static const DynamicColor c{grey(0.1), grey(0.95)};
    return c;
}
const DynamicColor& softInk() {
    static const DynamicColor c{grey(0.3), grey(0.76)};
    return c;
}
const DynamicColor& highlight() {
    static const DynamicColor c{rgb(0.894, 0.871, 1.0, 1.0), rgb(0.43, 0.36, 0.85, 0.38)};
    return c;
}
const QColor& accent() {
    static const QColor c = rgb(0.431, 0.357, 0.851);
    return c;
}
}  // namespace Theme

// Replaces all that the document held, so a caller who wants to keep the selection must save it
// first, as relayout does. It touches only the document it is given, which lets the writer's
// thread fill one of its own.
void StyledText::writeTo(QTextDocument& document, platform::Look drawnIn, const QTextFrameFormat& frame) const {
    document.clear();
    QTextCursor cursor(&document);
    // One edit: the layout hears of the change once, at its end, not after every run.
    cursor.beginEditBlock();
    document.rootFrame()->setFrameFormat(frame);
    QTextCharFormat regular;
    regular.setFont(regularFont);
    regular.setForeground(soft.resolved(drawnIn));
    cursor.setBlockFormat(paragraph);
    cursor.setBlockCharFormat(regular);
    QTextCharFormat bold = regular;
    bold.setFont(boldFont);
    bold.setForeground(strong.resolved(drawnIn));
    // Written in text order, each run with its own format, so no run is split afterwards.
    qsizetype at = 0;
    // Up to "at" everything is written. In "Hello world" with heads at 0 and 6, each 3 long, the
    // runs are "Hel", "lo ", "wor" and, after the loop, "ld".
    for (const platform::TextRange& head : heads) {
        if (head.location > at) cursor.insertText(text.mid(at, head.location - at), regular);
        cursor.insertText(text.mid(head.location, head.length), bold);
        at = head.end();
    }
    if (at < text.size()) cursor.insertText(text.mid(at), regular);
    // Every paragraph gets the same spacing.
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(paragraph);
    cursor.endEditBlock();
}

StyledText StyledText::prefix(qsizetype length) const {
    StyledText cut{text.left(length), paragraph, regularFont, boldFont, strong, soft, {}};
    // The binary search needs the heads in text order. A head that begins before the cut but runs
    // past it is shortened: a prefix of 7 turns the head at 6 with length 3 into length 1.
    const auto past = std::partition_point(heads.begin(), heads.end(),
                                           [&](platform::TextRange head) { return head.location < length; });
    cut.heads.assign(heads.begin(), past);
    if (!cut.heads.empty() && cut.heads.back().end() > length)
        cut.heads.back().length = length - cut.heads.back().location;
    return cut;
}

// A word with letters gets at least one bold letter and at most all of them. At 0.5, five letters
// give 2.5, rounded to 3; at 0.3, one letter rounds to 0 and is raised to 1.
int boldCount(int letters, double fraction) {
    if (letters <= 0) return 0;
    const long n = std::lround(fraction * letters);  // halves away from zero
    if (n <= 0) return 1;
    return static_cast<int>(std::min<long>(n, letters));
}

// Calls body for each word in text order with its bold head and the rest, both as offsets into the
// whole text. If ICU cannot make the iterator, body is never called and the text stays regular.
void eachWord(QStringView text, double fraction,
              const std::function<void(platform::TextRange, platform::TextRange)>& body) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return;
    // The iterator goes on reading this string, so it must be a named variable that outlives the
    // loop, not a temporary.
    const icu::UnicodeString alias = platform::Unicode::alias(text);
    words->setText(alias);
    int32_t start = words->first();
    // The rule status belongs to the boundary that next() just returned, so it describes the piece
    // from start to end.
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        // Spaces and punctuation come back as "none" pieces; only words count.
        if (words->getRuleStatus() < UBRK_WORD_NONE_LIMIT) continue;
        // The bounds count from the piece's start and number one more than its letters. Five plain
        // letters give 0 to 5, so a count of 3 ends the head at start + 3.
        const auto bounds = platform::Unicode::characterBounds(text.mid(start, end - start));
        const int letters = static_cast<int>(bounds.size()) - 1;
        const qsizetype headEnd = start + bounds[boldCount(letters, fraction)];
        body({start, headEnd - start}, {headEnd, end - headEnd});
    }
}

StyledText attributed(const QString& text, const Style& style, std::optional<bool> dark) {
    StyledText styled;
    styled.text = text;
    // Qt wants a percentage here: a spacing of 1.4 becomes 140.
    styled.paragraph.setLineHeight(style.spacing * 100, QTextBlockFormat::ProportionalHeight);
    styled.paragraph.setBottomMargin(style.size * 0.8);
    styled.regularFont = style.qFont(false);
    styled.boldFont = style.qFont(true);
    // Without a given look the inks stay a pair, chosen at writing; with one, both halves are the
    // same colour, so writeTo's look no longer matters.
    if (!dark) {
        styled.strong = Theme::strongInk();
        styled.soft = Theme::softInk();
    } else {
        // The same greys as in Theme's inks; a change there belongs here too.
        const QColor strong = *dark ? grey(0.95) : grey(0.1);
        const QColor soft = *dark ? grey(0.76) : grey(0.3);
        styled.strong = {strong, strong};
        styled.soft = {soft, soft};
    }
    styled.heads = boldStarts(text, style.fraction);
    return styled;
}

std::vector<platform::TextRange> boldStarts(QStringView text, double fraction) {
    std::vector<platform::TextRange> starts;
    eachWord(text, fraction, [&](platform::TextRange head, platform::TextRange) {
        if (head.length > 0) starts.push_back(head);
    });
    return starts;
}

// Line ends are unified first, as the later pattern knows only "\n". Blank lines go after the
// join, which thus still sees them: "a\n \n\nb" becomes "a\nb", while a single line break stays.
QString tidy(const QString& text) {
    static const QRegularExpression returns(QStringLiteral("\r\n?"));
    static const QRegularExpression blankLines(QStringLiteral("\n[ \t\\x{00A0}]*(\n[ \t\\x{00A0}]*)+"));
    QString tidied = text;
    tidied.replace(returns, QStringLiteral("\n"));
    tidied = WrappedLines::join(tidied);
    tidied.replace(blankLines, QStringLiteral("\n"));
    // For a text of nothing but white space, start meets end and the result is empty.
    qsizetype start = 0, end = tidied.size();
    while (start < end && platform::Unicode::isWhiteSpace(tidied.at(start).unicode())) ++start;
    while (end > start && platform::Unicode::isWhiteSpace(tidied.at(end - 1).unicode())) --end;
    return tidied.mid(start, end - start);
}

// Any other theme name gives no look, which leaves the choice to the caller.
std::optional<platform::Look> appearance(const QString& theme) {
    if (theme == "light" || theme == "warm") return platform::Look::light;
    if (theme == "dark") return platform::Look::dark;
    return std::nullopt;
}

// The named themes ignore "dark"; it decides only for other names, with the same colours as
// Theme::paper.
QColor paper(const QString& theme, bool dark) {
    if (theme == "light") return rgb(1, 1, 1);
    if (theme == "warm") return rgb(0.973, 0.933, 0.851);
    if (theme == "dark") return rgb(0.11, 0.11, 0.118);
    return dark ? rgb(0.11, 0.11, 0.12) : rgb(0.984, 0.973, 0.945);
}

QColor highlight(const QString& theme, bool dark) {
    if (theme == "warm") return rgb(0.949, 0.851, 0.643);
    return Theme::highlight().resolved(dark ? platform::Look::dark : platform::Look::light);
}

}  // namespace BoldText
