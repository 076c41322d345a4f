/*
 * Runs single TextTidy passes on tables of written text and expected output, one pass per test.
 * expectAll() hands each input to the pass and compares the whole result, so a row with equal
 * sides shows text the pass must leave alone. No other pass is called, which is why digits remain
 * in many results.
 */
#include "Cases.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

// A year of 1799, a month of 13 and a day of 32 each leave the text as it stands.
TEST(DatesNumbersMoney, IsoDates) {
    expectAll(
        {
            {"2024-03-05", "March 5, 2024"},
            {"on 1999-12-31.", "on December 31, 1999."},
            {"1799-01-01 and 2024-13-01 and 2024-02-32", "1799-01-01 and 2024-13-01 and 2024-02-32"},
            {u"2024-03-1٥"_s, u"2024-03-1٥"_s},  // a digit of another script is not read as a day
        },
        TextTidy::isoDates);
}

// Indian grouping has three digits at the end and pairs before: 12,34,567 is 12 lakh and 34567. A
// hundred lakh make a crore, so 12,34,56,789 gives 12 crore, 34 lakh and 56789. Zero parts are not
// spoken, and a number with a decimal part is left.
TEST(DatesNumbersMoney, IndianGrouping) {
    expectAll(
        {
            {"12,34,567", "12 lakh 34567"},
            {u"₹1,00,00,000"_s, "1 crore rupees"},
            {u"₹ 5,00,000 only"_s, "5 lakh rupees only"},
            {"12,34,56,789", "12 crore 34 lakh 56789"},
            {"1,00,000", "1 lakh"},
            {"1,234,567", "1,234,567"},
            {"12,34,567.5", "12,34,567.5"},
            {"99,99,99,99,99,99,99,99,999", "99,99,99,99,99,99,99,99,999"},  // too large for 64 bits
        },
        TextTidy::indianNumbers);
}

// Two groups are not enough here; three are read digit by digit. The double-struck digits take two
// QChars each, so the pass has to step by code point.
TEST(DatesNumbersMoney, DigitGroupsLikeTelephoneNumbers) {
    expectAll(
        {
            {"555-123-4567", "five five five, one two three, four five six seven"},
            {"020 7946 0958", "zero two zero, seven nine four six, zero nine five eight"},
            {"555 123 4567", "five five five, one two three, four five six seven"},
            {"2019-2020", "2019-2020"},
            {"1234 5678", "1234 5678"},
            {"555-1234", "555-1234"},
            {"1.555-123-4567", "1.555-123-4567"},
            {u"𝟙𝟚𝟛-456-7890 and 𝟙𝟚𝟛 4567"_s, u"one two three, four five six, seven eight nine zero and 𝟙𝟚𝟛 4567"_s},
        },
        TextTidy::phoneNumbers);
}

// A letter directly before the number or a four-digit exponent blocks the reading. The typographic
// minus counts like the hyphen.
TEST(DatesNumbersMoney, ScientificNotation) {
    expectAll(
        {
            {"1.5e-10", "1.5 e minus 10"},
            {"3E8", "3 e 8"},
            {"2e+5", "2 e plus 5"},
            {u"4e−3"_s, "4 e minus 3"},
            {"x3e8 and 3e1234", "x3e8 and 3e1234"},
        },
        TextTidy::sciNotation);
}

// Joined to a number the fraction becomes "and a half"; after a space or a letter it is read alone
// as "one half".
TEST(DatesNumbersMoney, VulgarFractions) {
    expectAll(
        {
            {u"2½"_s, "2 and a half"},
            {u"1¾"_s, "1 and three quarters"},
            {u"3⅛"_s, "3 and a eighth"},
            {u"½ cup"_s, "one half cup"},
            {u"2 ½"_s, "2 one half"},
            {u"x½"_s, "xone half"},
            {u"Ⅻ⅓"_s, u"Ⅻ and a third"_s},  // any numeric character before it
            {"no fractions", "no fractions"},
        },
        TextTidy::unicodeFractions);
}

// Two decimals split into pounds and pence or rupees and paise, while $3.50 is left alone here.
// $2.5 and $1,000.125, with one and three decimals, keep their figures.
TEST(DatesNumbersMoney, MoneyWithScale) {
    expectAll(
        {
            {"$5 million", "5 million dollars"},
            {"$2.5bn", "2.5 billion dollars"},
            {u"€3M"_s, "3 million euros"},
            {u"₹10cr"_s, "10 crore rupees"},
            {u"₹ 2 lakhs"_s, "2 lakhs rupees"},
            {"$5m and $5mn", "5 million dollars and 5 million dollars"},
            {"$2.5", "2.5 dollars"},
            {"$1,000.125", "1,000.125 dollars"},
            {u"£3.50"_s, "3 pounds 50"},
            {u"₹10.50"_s, "10 rupees 50 paise"},
            {"$3.50 and $3", "$3.50 and $3"},
        },
        TextTidy::moneyWithScale);
}

// Two-digit decades need an apostrophe or a lead such as "the", "mid-" or "Early"; a bare "60s"
// stays.
TEST(DatesNumbersMoney, Decades) {
    expectAll(
        {
            {"1990s", "nineteen nineties"},
            {"1850's", "eighteen fifties"},
            {"1900s", "nineteen hundreds"},
            {"2000s", "two thousands"},
            {"2010s", "twenty tens"},
            {"the 1960s", "the nineteen sixties"},
            {"'90s and ’80s", "nineties and eighties"},
            {"the 60s, mid-70s, Early 50s", "the sixties, mid-seventies, Early fifties"},
            {"60s and 10s", "60s and 10s"},
            {"1.1990s", "1.1990s"},
            {u"19𝟗0s and 19٥0s and 1٩90s"_s, u"19𝟗0s and 19٥0s and 1٩90s"_s},  // digits of other scripts
        },
        TextTidy::decades);
}

// A cue before the year or an era after it is needed, so "the 1905 plan" stays. "by" after a
// number is a measurement, not a cue. 1984, 2005 and 1000 stay even after "in".
TEST(DatesNumbersMoney, YearsAfterCues) {
    expectAll(
        {
            {"since 1900", "since nineteen hundred"},
            {"in 1905", "in nineteen oh five"},
            {"In 1905", "In nineteen oh five"},
            {"1200 BC", "twelve hundred BC"},
            {"1066 AD", "ten sixty six AD"},
            {"from 1066 AD", "from ten sixty six AD"},
            {"in 1984 and in 2005", "in 1984 and in 2005"},
            {"In 1000", "In 1000"},
            {"in 1905% and in 1905.5", "in 1905% and in 1905.5"},
            {"the 1905 plan", "the 1905 plan"},
            {"2000 by 2000, 1900 By 1200, but 5 or by 1905",
             "2000 by 2000, 1900 By 1200, but 5 or by nineteen oh five"},
            {u"in 1٩05 and in 190٥"_s, u"in 1٩05 and in 190٥"_s},
        },
        TextTidy::yearsInContext);
}

}  // namespace
