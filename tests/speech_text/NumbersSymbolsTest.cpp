/*
 * Checks six text passes of TextTidy, from the broad numbersAndSymbols to single rules for
 * slashes, formulas, ordinals and plain numbers. Each test gives expectAll a table of input and
 * expected text together with one pass, so a rule is tested by itself and not through the whole
 * chain. The tests share no state and can run in any order. Rows often pair a text that changes
 * with a close neighbour that must not.
 */
#include "Cases.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

// Day first gives "the fifth of January", month first "September fifth", and the lower-case "jan
// 5" is no date. The year in "5 Jan 2020" is read here as a plain number, two thousand twenty, not
// in pairs as spellYears does.
TEST(NumbersSymbols, AbbreviationsMonthsAndSymbols) {
    // Long operators are taken whole: "<=>", "==>" and "<<=" stay, although they contain "<=" or
    // "==". A hyphen is "minus" at the start, after a bracket or after an operator, but stays
    // between digits, while a dash between numbers becomes "to". "0x1000" is read digit by digit
    // as hex, yet "0x" without digits falls back to "times". In the last row the 5 between two
    // links is spoken and the sounds inside (/5/) are left alone.
    expectAll(
        {
            {"see pp. 12 and p. 5", "see pages twelve and page five"},
            {"app. 5", "app. five"},
            {"Dr.Smith and Dr. Smith", "Dr.Smith and Doctor Smith"},
            {"Prof. Lee, Fig. 2 and Eqs. 3", "Professor Lee, Figure two and Equations three"},
            {"Smith et al. found", "Smith et al found"},
            {"5 Jan 2020", "the fifth of January two thousand twenty"},
            {"Sept. 5 and 5 Mar.", "September fifth and the fifth of March"},
            {"May 5 and jan 5", "May fifth and jan five"},
            {u"x ≤ 3 and y≠4"_s, "x less than or equal to three and y not equal to four"},
            {u"5 ± 1 ≈ 6"_s, "five plus or minus one approximately six"},
            {u"3 × 4 and 3 ×."_s, "three  times  four and three  times."},
            {"x = 3", "x equals three"},
            {"a == b and a => b", "a equals b and a => b"},
            {"python >= 3.5, a<=b, a != b, a === b",
             "python greater than or equal to three point five, a less than or equal to b, a not equal to b, a equals "
             "b"},
            {"a <=> b, p ==> q, p <== q, i <<= 2", "a <=> b, p ==> q, p <== q, i <<= two"},
            {"x < 3 and y > -2", "x less than three and y greater than minus two"},
            {"a<b and a > b", "a less than b and a greater than b"},
            {"5<x", "five less than x"},
            {u"-5 and (−5) but 3-5"_s, "minus five and (minus five) but three-five"},
            {"+5", "plus five"},
            {"~5 km", "about five km"},
            {"3x4 and 10x faster", "three times four and ten times  faster"},
            {"0x1000, int $0x80 and 0XdeadBEEF", "hex one zero zero zero, int $hex eight zero and hex D E A D B E E F"},
            {"10x10 and 0x", "ten times ten and zero times "},
            {u"25°C, 80 °F and 90°"_s, "twenty five degrees Celsius, eighty  degrees Fahrenheit and ninety degrees"},
            {u"5–10 and 5 — 10"_s, "five to ten and five to ten"},
            {".5 but v.5", "zero point five but v.5"},
            {"scRNA and snRNA but snDNA", "S C RNA and S N RNA but snDNA"},
            {"COVID-19 and well-known", "COVID nineteen and well known"},
            {"A4 and 4K and x1", "A four and four K and x one"},
            {"1234567th", "one million two hundred thirty four thousand five hundred sixty seven th"},
            {u"[x](/5/) 5 [y](/-3/)"_s, u"[x](/5/) five [y](/-3/)"_s},
        },
        TextTidy::numbersAndSymbols);
}

// Which side a name stands on matters: "alpha" is taken before the slash but not after it. An
// unknown name such as "Xy" leaves the whole bracket as it was.
TEST(NumbersSymbols, AbundanceRatios) {
    expectAll(
        {
            {"[Fe/H]", "F E H"},
            {"[ alpha / Fe ]", "alpha F E"},
            {"[Xy/H] and [Fe/alpha]", "[Xy/H] and [Fe/alpha]"},
        },
        TextTidy::abundanceRatios);
}

// The numbers decide the wording. Equal sides as in 50/50 are a plain pair, 7/20 is a score, and
// 5/3 is "over". 03/03 loses its zeros but is still a pair, so it gives "3 3" and not "3 out of
// 3". With decimals, 1.5/2 is a score because the left side is smaller, and 2.5/2 is not.
TEST(NumbersSymbols, Slashes) {
    expectAll(
        {
            {"12/05/2020", "12 05 2020"},
            {"1/2", "one half"},
            {"3/4", "3 quarters"},
            {"24/7 and 50/50 and 1/1", "24 7 and 50 50 and 1 1"},
            {"5/1 and 5/3", "5 over 1 and 5 over 3"},
            {"7/20, 0/4 and 03/20", "7 out of 20, 0 out of 4 and 3 out of 20"},
            {"03/10 but 3/10 of it", "3 out of 10 but 3 tenths of it"},  // a leading zero makes it a score
            {"1/04 and 03/03", "1 out of 4 and 3 3"},
            {"1.5/2 and 2.5/2", "1.5 out of 2 and 2.5 2"},
            {"and/or", "and or"},
            {"dy/dx", "d y over d x"},
            {"a/b and x / partial", "a over b and x over partial"},
            {"(a+b)/2 and x/(y)", "(a+b) over 2 and x over (y)"},
            {"TCP/IP and I/O", "TCP IP and I O"},
            {"he/she and yes/no", "he or she and yes or no"},
        },
        TextTidy::slashes);
}

// A formula needs a digit, so NaCl stays, but a digit is not enough, as MP3 shows. The last row
// has 15 characters, one more than the limit.
TEST(NumbersSymbols, ChemicalFormulas) {
    expectAll(
        {
            {"H2O", "H 2 O"},
            {"Fe2O3", "F E 2 O 3"},
            {"CO2", "C O 2"},
            {"C6H12O6", "C 6 H 12 O 6"},
            {"NaCl and MP3", "NaCl and MP3"},
            {"C12H22O11H22O11", "C12H22O11H22O11"},  // longer than 14 characters
        },
        TextTidy::chemicalFormulas);
}

// The suffix need not fit the number: "3th" is read as third. It must end the word, though, so
// "21stx" stays.
TEST(NumbersSymbols, Ordinals) {
    expectAll(
        {
            {"21st", "twenty first"},
            {"3th and 2nd", "third and second"},
            {"100th", "one hundredth"},
            {"1234567th and 21stx", "1234567th and 21stx"},
        },
        TextTidy::ordinals);
}

// Length and commas choose the reading. Nine digits in a row are one number, ten are read singly,
// and the same ten with thousands commas are a number again. A leading zero also forces single
// digits, as in 007. With one point the decimals are read singly, with two points each part is a
// number, so 10.15.7 has "fifteen". In "12,34" the comma does not group thousands, so it stays
// between two numbers.
TEST(NumbersSymbols, SpellNumbers) {
    expectAll(
        {
            {"1,000 and 1000", "one thousand and one thousand"},
            {"0", "zero"},
            {"007", "zero zero seven"},
            {"1234567890", "one two three four five six seven eight nine zero"},
            {"1,234,567,890",
             "one billion two hundred thirty four million five hundred sixty seven thousand eight hundred ninety"},
            {"123456789", "one hundred twenty three million four hundred fifty six thousand seven hundred eighty nine"},
            {"1234567890123456", "one two three four five six seven eight nine zero one two three four five six"},
            {"3.14", "three point one four"},
            {"1.2.3", "one point two point three"},
            {"10.15.7", "ten point fifteen point seven"},
            {"1.05", "one point zero five"},
            {"v2 and 2x and .5", "v2 and 2x and .5"},
            {"12,34", "twelve,thirty four"},
        },
        TextTidy::spellNumbers);
}

}  // namespace
