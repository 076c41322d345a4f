// Whole sentences through TextTidy::apply without lexicons: each table holds the written shape
// that used to mislead, its reading, and a neighbour that keeps its old reading.
#include "Cases.h"
#include "speech_text/TextTidy.h"
#include "speech_text/WordFixes.h"

using namespace Qt::StringLiterals;

namespace {

class NumberReadings : public testing::Test {
protected:
    static void SetUpTestSuite() { WordFixes::unload(); }
};

TEST_F(NumberReadings, TelephoneNumbersDigitByDigit) {
    expectAll(
        {
            {"Call 555-0199.", "Call five five five, zero one nine nine."},
            {"Call (415) 555-0123 now", "Call four one five, five five five, zero one two three now"},
            {"Ring +33 1 42 68 53 00.", "Ring plus three three, one, four two, six eight, five three, zero zero."},
            {"Try 0161 496 0000 or 415.555.0123.",
             "Try zero one six one, four nine six, zero zero zero zero or four one five, five five five, zero one two "
             "three."},
            {"Phone: 555-1234.", "Phone: five five five, one two three four."},
            {"Dial 999 or call 112.", "Dial nine nine nine or call one one two."},
            // No sign of a telephone: a count, a range and a sum stay numbers.
            {"We called 112 people.", "We called one hundred twelve people."},
            {"It had 555-1234 votes.", "It had five hundred fifty five to one thousand two hundred thirty four votes."},
            {"+1 2 3", "plus one two three"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, RangesWithAHyphen) {
    expectAll(
        {
            {"4-6 servings for ages 12-16", "four to six servings for ages twelve to sixteen"},
            {"see pp. 10-14", "see pages ten to fourteen"},
            {u"£3-£5"_s, "three pounds to five pounds"},
            {"open Mon-Thu", "open Monday to Thursday"},
            {u"from 2019-2021 and 2019–2021"_s,
             "from twenty nineteen to twenty twenty one and twenty nineteen to twenty twenty one"},
            {"1.5-2 cups and 5-10%", "one point five to two cups and five to ten percent"},
            // A package revision, a chain of numbers, a year and month, and a word after a hyphen stay.
            {"foo (1.2-3) unstable", "foo (one point two-three) unstable"},
            {"1-2-3 and x86-64", "one-two-three and x eighty six-sixty four"},
            {"COVID-19", "COVID nineteen"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, DatesInSlashAndDotForm) {
    expectAll(
        {
            {"Due 11/30/2023.", "Due November thirtieth, twenty twenty three."},
            {"Due 30/11/2023 or 30.11.2023.",
             "Due the thirtieth of November twenty twenty three or the thirtieth of November twenty twenty three."},
            {"on 3/14 we meet", "on March fourteenth we meet"},
            {"Tue, 04 Mar 2014", "Tuesday, the fourth of March twenty fourteen"},
            {"Mon, Wed and Fri", "Monday, Wednesday and Friday"},
            {"May 5 and 5 May", "May fifth and the fifth of May"},
            {"July 16,1983", "July sixteenth, nineteen eighty three"},
            // No date: a fraction, a version with three parts, the Sun and a month with a count.
            {"3/14 of it", "three out of fourteen of it"},
            {"version 1.2.2023", "version one point two point two thousand twenty three"},
            {"The Sun rose. Sun 3, running SunOS", "The Sun rose. Sun three, running SunOS"},
            {"Sun, 04 Mar 2014 and Sat Dec 13",
             "Sunday, the fourth of March twenty fourteen and Saturday December thirteenth"},
            {"May 50 people come", "May fifty people come"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, ClockTimesWithAmAndPm) {
    expectAll(
        {
            {"Open 7am to 9:30pm", "Open seven A M to nine thirty P M"},
            {"from 9am-5pm", "from nine A M to five P M"},
            {"at 7 PM", "at seven P M"},
            {"I am here", "I am here"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, VersionNumbers) {
    expectAll(
        {
            {"Install 1:2.3-4.", "Install one colon two point three dash four."},
            {"with Python 3.12 and v3.12", "with Python three point twelve and v three point twelve"},
            {"by Glib 2.18.", "by Glib two point eighteen."},
            {"version 2.10", "version two point ten"},
            // A ratio, a time range, a quantity and a three-part version keep their readings.
            {"3:2 and 10:30-11", "three to two and ten thirty-eleven"},
            {"a Total 3.12 kg", "a Total three point one two kilograms"},
            {"Python 3.12.1", "Python three point twelve point one"},
            {"from v8.26-34-g2c64", "from v eight point two six-thirty four g two c sixty four"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, ScoresAndRatesWithASlash) {
    expectAll(
        {
            {"Rated 8/10 and 4.5/5.", "Rated eight out of ten and four point five out of five."},
            {"It pays $20/hour or $5/hr.", "It pays twenty dollars per hour or five dollars per hour."},
            // A share of something, a one in ten and a plain fraction keep their fraction words.
            {"3/5 of the votes and 1/10 and 3/4", "three fifths of the votes and one tenth and three quarters"},
            {"yes/no", "yes or no"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, MixedNumbersAndCookingUnits) {
    expectAll(
        {
            {"Add 2 1/4 cups and 1 2/3 cups.", "Add two and a quarter cups and one and two thirds cups."},
            {u"½ tbsp and 2½ tsp"_s, "one half tablespoon and two and a half teaspoons"},
            {"8 fl oz and 1 fl oz", "eight fluid ounces and one fluid ounce"},
            {"a 27\" screen and a 1\" pipe", "a twenty seven inches screen and a one inch pipe"},
            // A closing quotation mark after a number is no inch mark.
            {"he said \"take 5\" and left", "he said \"take five\" and left"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, UnitSymbolsAfterANumber) {
    expectAll(
        {
            {"3 s at 60 W and 5 V", "three seconds at sixty watts and five volts"},
            {"1 s and 1 W", "one second and one watt"},
            {"2 Ah, 2000 mAh, 10 mi, 900 lm, 4 gal, 12 kn",
             "two amp hours, two thousand milliamp hours, ten miles, nine hundred lumens, four gallons, twelve knots"},
            // Without a space a letter is part of a name: "iPhone 4s".
            {"iPhone 4s and 5V", "iPhone four s and five V"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, CurrencyAndSectionSigns) {
    expectAll(
        {
            {u"¥500 and 50¢ and 1¢"_s, "five hundred yen and fifty cents and one cent"},
            {"$0.45 and $0.01", "forty five cents and one cent"},
            {u"£0.50 and €0.20"_s, "fifty pence and twenty cents"},
            {u"see § 5 and §§ 7"_s, "see section five and sections seven"},
            {u"© 2020 Foo and Copyright © 2019 Bar"_s, "copyright twenty twenty Foo and Copyright twenty nineteen Bar"},
            {"3.5m users, 400k, 5M and 2bn",
             "three point five million users, four hundred thousand, five million and two billion"},
            // Metres, a resolution and a dollar amount keep their readings.
            {"a 100m sprint and 4K video and $1.50",
             "a one hundred m sprint and four K video and one dollar and fifty cents"},
            {"the 3M Company", "the three M Company"},
        },
        TextTidy::apply);
}

TEST_F(NumberReadings, OrdinalsYearsAndNumberSigns) {
    expectAll(
        {
            {"the 2,000th visitor", "the two thousandth visitor"},
            {"It was 1987 then.", "It was nineteen eighty seven then."},
            {"Copyright (c) 1993 by Sun", "Copyright nineteen ninety three by Sun"},
            {"Copyright 1984, 1991 by Sun", "Copyright nineteen eighty four, nineteen ninety one by Sun"},
            {"Dec 13, 1992 we left", "December thirteenth, nineteen ninety two we left"},
            {"See #5 and issue #812.", "See number five and issue number eight hundred twelve."},
            {"(#1148) and Closes: #52043,52058",
             "(number one thousand one hundred forty eight) and Closes: number fifty two thousand forty three,fifty "
             "two thousand fifty eight"},
            // A count of things stays a number; a sign inside a word is no number sign.
            {"1987 people came", "one thousand nine hundred eighty seven people came"},
            {"C#5", "C#five"},
        },
        TextTidy::apply);
}

}  // namespace
