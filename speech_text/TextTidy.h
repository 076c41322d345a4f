#pragma once
// Turns one written sentence into text the neural voice reads correctly: numbers, dates, money,
// units, notation and web addresses become words; words the voice would misread become inline
// pronunciation mark-up "[word](/phonemes/)".
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace TextTidy {

// The whole pipeline for one sentence.
QString apply(const QString& text);

// Shared mechanics.
QString replaceAll(const QString& text, const QString& pattern, const QString& replacement);
using Rows = std::vector<std::pair<QString, QString>>;  // pattern, template
QString replaceInOrder(const QString& text, const Rows& rows);
QString spell(int64_t number);         // "twenty one"
QString ordinalWords(int64_t number);  // "twenty first"
QString digitByDigit(const QString& text);
// Whether the text may hold a digit: most sentences have none, and the number passes skip them.
bool mayHoldDigit(const QString& text);
// The few dozen characters before and after a match, where the cue words of a reading stand: a
// pass that looks at them for every match then costs the same on a long line as on a short one.
QString textBefore(const QString& text, qsizetype index);
QString textAfter(const QString& text, qsizetype index);  // "0.5" to "zero five": the names of its digits
// Whether "N by" stands before index: the second side of a size ("2048 by 2048") is no year.
bool afterSizeBy(const QString& text, qsizetype index);
std::optional<int> romanValue(const QString& numeral);  // canonical I, V, X and L only

// Mark-up and the final step.
QString markup(const QString& word, const QString& phonemes);
QString outsideMarkup(const QString& text, const std::function<QString(const QString&)>& transform);
const std::vector<std::pair<QString, QString>>& sayItLike();  // written word, phonemes
QString fixRead(const QString& text);
QString finish(const QString& text);

// The first pass and the group between mark-ups.
QString joinWrappedLines(const QString& text);
QString citationBrackets(const QString& text);
QString webAddresses(const QString& text);
QString filePaths(const QString& text);
QString slashUnits(const QString& text);
QString latexAndMath(const QString& text);

// The core group, over the whole text.
QString tidyCore(const QString& text);
QString isoDates(const QString& text);
QString versions(const QString& text);
QString numberSigns(const QString& text);
QString numericDates(const QString& text);
QString yearWords(int year);  // "nineteen oh five", "two thousand five"
QString indianNumbers(const QString& text);
QString phoneNumbers(const QString& text);
QString ranges(const QString& text);
QString sciNotation(const QString& text);
QString unicodeFractions(const QString& text);
QString moneyWithScale(const QString& text);
QString decades(const QString& text);
QString yearsInContext(const QString& text);
QString romanNumerals(const QString& text);
QString listNumerals(const QString& text);
QString shortForms(const QString& text);
QString meridiem(const QString& text);
QString yearsWithoutCue(const QString& text);
QString clockTimes(const QString& text);
QString replaceUnits(const QString& pattern, const QString& text);
QString unitSymbols(const QString& text);
QString spellYears(const QString& text);
QString moneyAndPercent(const QString& text);
QString latinAbbreviations(const QString& text);

// Numbers and symbols, outside mark-up.
QString numbersAndSymbols(const QString& text);
QString hexNumbers(const QString& text);
QString weekdays(const QString& text);
QString monthDays(const QString& text);
QString abundanceRatios(const QString& text);
QString slashes(const QString& text);
QString chemicalFormulas(const QString& text);
QString ordinals(const QString& text);
QString spellNumbers(const QString& text);

// Mathematics, inside latexAndMath.
QString perUnits(const QString& text);
QString superscripts(const QString& text);

}  // namespace TextTidy
