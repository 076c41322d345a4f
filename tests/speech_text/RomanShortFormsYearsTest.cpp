/*
 * Checks the passes that turn Roman numerals, short forms, units, years and Latin abbreviations
 * into words. The helpers romanValue and ordinalWords are compared directly; the other tests give
 * expectAll a table and a pass. Most passes are called singly, so digits that they do not handle
 * remain in the expected text, while units are tested through tidyCore. Many rows hold neighbours
 * that must stay, so a rule made too wide fails here.
 */
#include "Cases.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

// No value is std::nullopt and not 0, also for the empty string. Besides malformed numerals such
// as IIII, the well-formed "C" and the lower-case "iv" are refused, while L for 50 is still taken.
TEST(RomanShortFormsYears, RomanValueTakesCanonicalNumeralsOnly) {
    const std::vector<std::pair<QString, std::optional<int>>> cases{
        {"VIII", 8},
        {"XIV", 14},
        {"XLIX", 49},
        {"L", 50},
        {"IV", 4},
        {"IIII", std::nullopt},
        {"VX", std::nullopt},
        {"IL", std::nullopt},
        {"", std::nullopt},
        {"C", std::nullopt},
        {"iv", std::nullopt},
    };
    for (const auto& [numeral, value] : cases) EXPECT_EQ(TextTidy::romanValue(numeral), value) << numeral.toStdString();
}

// Only the last word takes the ordinal form: 1000002 is "one million two" as a number and so "one
// million second" here.
TEST(RomanShortFormsYears, OrdinalWords) {
    const std::vector<std::pair<int, QString>> cases{
        {1, "first"},         {3, "third"},     {8, "eighth"},          {12, "twelfth"},
        {21, "twenty first"}, {40, "fortieth"}, {100, "one hundredth"}, {1000002, "one million second"},
    };
    for (const auto& [n, words] : cases) EXPECT_EQ(TextTidy::ordinalWords(n), words) << n;
}

// The name before the numeral chooses the form: Henry and Louis take "the" and an ordinal, Part,
// Apollo and World War a plain number.
TEST(RomanShortFormsYears, RomanNumeralsAfterNames) {
    expectAll(
        {
            {"Henry VIII", "Henry the eighth"},
            {"King George III", "King George the third"},
            {"World War II", "World War two"},
            {"Apollo XI", "Apollo eleven"},
            {"Rocky II", "Rocky two"},
            {"Final Fantasy VII", "Final Fantasy the seventh"},
            {"Louis XIV", "Louis the fourteenth"},
            {"Pope John Paul II", "Pope John Paul the second"},
            {"Part IV", "Part four"},
            {"Henry V", "Henry the fifth"},
            {"Type I", "Type I"},
            {"Henry VIII's wives and Henry-VIII", "Henry VIII's wives and Henry-VIII"},
            {"Charles I was king", "Charles I was king"},
            {"Charles I of England", "Charles the first of England"},
            {"Charles I.", "Charles the first."},
            {"Rocky LX and Henry IIII", "Rocky LX and Henry IIII"},
            {"The Part II", "The Part two"},
        },
        TextTidy::romanNumerals);
}

// The full stop decides for V, X and L: "Henry V. Smith" stays, "Henry V was" is read as the
// fifth. This holds at the end of the text too, so "by Stephen L." is left alone although the stop
// could close a sentence.
TEST(RomanShortFormsYears, ALoneLetterAndAFullStopAfterANameIsAnInitial) {
    expectAll(
        {
            {"Stephen L. Carter wrote it", "Stephen L. Carter wrote it"},  // was "Stephen the fiftieth."
            {"by Stephen L.", "by Stephen L."},
            {"James X. Doe and Henry V. Smith", "James X. Doe and Henry V. Smith"},
            {"John F. Kennedy", "John F. Kennedy"},
            // "I" and numerals of two or more letters stay a monarch's, also before a full stop.
            {"Charles I. He died", "Charles the first. He died"},
            {"It was Louis XIV. Then George III.", "It was Louis the fourteenth. Then George the third."},
            {"Elizabeth II. and Final Fantasy VII.", "Elizabeth the second. and Final Fantasy the seventh."},
            {"Henry V was king", "Henry the fifth was king"},
        },
        TextTidy::romanNumerals);
}

// A numeral in two brackets counts by itself, but one with only a closing bracket needs a second
// Roman marker near it. So "v) alone" stays while "iv) x, v) y" changes, and in "a) i) b)" the
// letters a and b do not count as company for i. "(x)" is left too, although x is a valid numeral.
TEST(RomanShortFormsYears, ListMarkers) {
    expectAll(
        {
            {"(i) red (ii) blue", "one red two blue"},
            {"(iv) and (ix)", "four and nine"},
            {"ii) x; iii) y", "two x; three y"},
            {"i) a ii) b", "one a two b"},
            {"iv) x, v) y", "four x, five y"},
            {"a) i) b)", "a) i) b)"},
            {"(x) and (iiii) and x(ii)", "(x) and (iiii) and x(ii)"},
            {"v) alone", "v) alone"},
        },
        TextTidy::listNumerals);
}

// The place of "St." chooses the word: before a name it is Saint, after one it is Street, there
// also without its full stop. "c." needs a number after it and must start a word, so "abc. 5"
// stays. The star in "Sgr A*" is spoken, and "Sgr B2" keeps its digit.
TEST(RomanShortFormsYears, ShortForms) {
    expectAll(
        {
            {"Section 3", "Section 3"},
            {"Sec. 3, Sect. 3 and Secs. 3", "Section 3, Section 3 and Section 3"},
            {"App. B", "Appendix B"},
            {"c. 1500 and c.1500 but abc. 5", "circa 1500 and circa 1500 but abc. 5"},
            {"Ch. 4 and Chs. 4", "Chapter 4 and Chapters 4"},
            {"St. Louis", "Saint Louis"},
            {"Main St.", "Main Street"},
            {"on Main St, near", "on Main Street, near"},
            {"Martin Luther King, Jr.", "Martin Luther King, Junior"},
            {"John Smith Sr. said", "John Smith Senior said"},
            {"3rd ed.", "3rd edition"},
            {"Sgr A* and Sgr B2", "Sagittarius A star and Sagittarius B2"},
            {"Smith vs. Jones, Smith vs Jones", "Smith versus Jones, Smith versus Jones"},
            {"5th Ave. and Elm Rd., Sunset Blvd.", "5th Avenue and Elm Road, Sunset Boulevard"},
            {"Dept. of Energy, Univ. of X", "Department of Energy, University of X"},
            {"Ref. [3] and Refs. 4", "Reference [3] and References 4"},
            {"Mt. Everest", "Mount Everest"},
        },
        TextTidy::shortForms);
}

// What follows has to fit: "Gen." needs its full stop and a name, so "Gen Z" and "Gen. 5" stay,
// and "Rm" needs a number. In "Lt. Col. Reed" both titles are read, although the first is followed
// by another short form and not by the name. "ext" must be a word of its own, or "next" and "text
// 12" would change.
TEST(RomanShortFormsYears, TitlesRoomsExtensionsAndCirca) {
    expectAll(
        {
            {"call ext. 12 or Ext 3", "call extension 12 or extension 3"},
            {"Gov. Newsom met Sen. Warren and Rep. Lee", "Governor Newsom met Senator Warren and Representative Lee"},
            {"Gen. Patton, Lt. Col. Reed, Capt. Kirk and Sgt. Pepper",
             "General Patton, Lieutenant Colonel Reed, Captain Kirk and Sergeant Pepper"},
            {"Rm 204 in Bldg. 5 or Bldg C", "Room 204 in Building 5 or Building C"},
            {"built ca. 1600, rebuilt ca.1650", "built circa 1600, rebuilt circa 1650"},
            {"C# and F# code", "C sharp and F sharp code"},
            // Neighbours that stay.
            {"the next. Then a text 12, Gen Z, Gen. 5, rm -rf, Rm, C#5 and AC#",
             "the next. Then a text 12, Gen Z, Gen. 5, rm -rf, Rm, C#5 and AC#"},
        },
        TextTidy::shortForms);
}

// Before "century" the numeral is an ordinal without an added "the", and an existing "th" is
// absorbed: XVIIIth-century gives "eighteenth-century". Without that word XIX stays. "type" and
// "phase" work in lower case, but "rocky" does not.
TEST(RomanShortFormsYears, RomanNumeralsOfNumberedThingsAndCenturies) {
    expectAll(
        {
            {"type II diabetes and phase III trials", "type two diabetes and phase three trials"},
            {"Chapter XIV and Part II", "Chapter fourteen and Part two"},
            {"Super Bowl LIX", "Super Bowl fifty nine"},
            {"the XIX century and XVIIIth-century art", "the nineteenth century and eighteenth-century art"},
            // Neighbours that stay.
            {"type I, rocky II, Rocky LX, XIX Olympics", "type I, rocky II, Rocky LX, XIX Olympics"},
        },
        TextTidy::romanNumerals);
}

// The singular is for exactly 1: 21, 11, 0.1 and 2.1 end in the same digit and take the plural.
// The characters before the 1 in the 𝟙1 row take two UTF-16 units each in a QString, so a test of
// a single QChar would not see them as numeric. Both code points for the micro sign are covered,
// and letter case counts, so "KM" stays.
TEST(RomanShortFormsYears, UnitsAfterNumbers) {
    expectAll(
        {
            {"5km", "5 kilometres"},
            {"1 kg", "1 kilogram"},
            {"21 kg", "21 kilograms"},
            {"0.1 mm", "0.1 millimetres"},
            {"2.1 kg", "2.1 kilograms"},
            {"1 ft", "1 foot"},
            {"1 Gyr", "1 billion year"},
            {"3 mins", "3 minutes"},
            {"1 hr and 11 hr", "1 hour and 11 hours"},
            {"1 Hz and 1 Gy", "1 hertz and 1 gray"},
            {u"5 µs and 1 μm"_s, "5 microseconds and 1 micrometre"},
            {u"𝟙1 kg and 𝟘1 Gyr"_s, u"𝟙1 kilograms and 𝟘1 billion years"_s},  // a numeric character before the 1
            {"5 KM", "5 KM"},
            {"5 kmh", "5 kmh"},
        },
        TextTidy::tidyCore);
}

// A year is split in two, 1984 into nineteen and eighty four, but only where the context speaks
// for a year: after "in", a month or "circa", before "was" or "Olympics", or at a full stop. "1984
// people" is a count and stays.
TEST(RomanShortFormsYears, FourDigitYears) {
    // Numbers ending in 00 to 09 stay even at a full stop, as 1109 shows beside 1110. "circa"
    // lifts this: 1600 becomes "sixteen hundred" and 1605 "sixteen oh five". "by" is no sign of a
    // year between two sizes, so "2048 by 2048" stays while "finished by 2048." is read.
    expectAll(
        {
            {"1984.", "nineteen eighty four."},
            {"2024 was", "twenty twenty four was"},
            {"in 1984 people", "in nineteen eighty four people"},
            {"In 1984 people", "In nineteen eighty four people"},
            {"March 1984 people", "March nineteen eighty four people"},
            {"1984 people", "1984 people"},
            {"1850 Olympics", "eighteen fifty Olympics"},
            {"2005, 1900 and 1066", "2005, 1900 and 1066"},
            {u"$1984 and £1984"_s, u"$1984 and £1984"_s},
            {"1,984 and 19845 and 1984.5", "1,984 and 19845 and 1984.5"},
            {"1110. 1109.", "eleven ten. 1109."},
            {"2048 by 2048 and 1920 by 1200 pixels", "2048 by 2048 and 1920 by 1200 pixels"},
            {"finished by 2048.", "finished by twenty forty eight."},
            {"circa 1600, circa 1605 and circa 1650 men",
             "circa sixteen hundred, circa sixteen oh five and circa sixteen fifty men"},
            {u"in 195٥ he"_s, u"in 195٥ he"_s},  // a digit of another script
        },
        TextTidy::spellYears);
}

// The pass adds its own comma without looking for one in the text, so "e.g.," comes out with two.
// The comma fixes at the end of tidyCore make them one again, so the two steps belong together.
// "etc." keeps its full stop for the same later step.
TEST(RomanShortFormsYears, LatinAbbreviations) {
    expectAll(
        {
            {"e.g., this", "for example,, this"},
            {"E.G. this", "for example, this"},
            {"i.e. x", "that is, x"},
            {"apples etc. and (etc.)", "apples et cetera. and (et cetera.)"},
            {"tvs. and vs. x", "tvs. and versus x"},
        },
        TextTidy::latinAbbreviations);
}

}  // namespace
