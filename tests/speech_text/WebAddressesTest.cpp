/*
 * Checks three passes over text with dots and slashes: web and mail addresses, file paths, and
 * units after numbers. Each is called alone through expectAll with its own table. The passes must
 * keep out of each other's way: webAddresses leaves "lib/libc.so.6" alone, and filePaths leaves
 * "km/h" for the units.
 */
#include "Cases.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

// The path and query after a domain are dropped, but the comma behind them stays. In a mail
// address only the dots of the domain are spoken, so "j.doe" keeps its own.
TEST(WebAddresses, AddressesAreSpoken) {
    // The final row has 127 one-letter labels before "com", and each of their dots must be read.
    expectAll(
        {
            {"Visit https://www.example.com/docs today", "Visit w w w dot example dot com today"},
            {"HTTPS://WWW.x.com", "HTTPS://w w w dot x dot com"},
            {"http://localhost:8080", "localhost:8080"},
            {"mail ann@mail.example.co.uk now", "mail ann at mail dot example dot co dot uk now"},
            {"j.doe@example.com", "j.doe at example dot com"},
            {"example.com/path?x=1, then", "example dot com, then"},
            {"docs.example.org", "docs dot example dot org"},
            {"lib/libc.so.6", "lib/libc.so.6"},
            {"see r/science", "see r slash science"},
            {"a/r/b and wr/x", "a/r/b and wr/x"},
            {"file.txt and v1.2", "file.txt and v1.2"},
            // Long dotted runs without a domain stay; a domain after one is still read.
            {QString("a.").repeated(4000) + " and 1.2.3.4.5.6.7.8.9.10. at example.com",
             QString("a.").repeated(4000) + " and 1.2.3.4.5.6.7.8.9.10. at example dot com"},
            {QString("a.").repeated(126) + "a.com", QString("a dot ").repeated(127) + "com"},
        },
        TextTidy::webAddresses);
}

// Three parts make a path, as in "icons/41/scalable", but not when all are numbers, as in a date,
// or when they form a unit such as km/s/Mpc. Two parts need a further sign, like the folder in
// "debian/rules". A full stop that ends the sentence is not read as "dot".
TEST(WebAddresses, FilePathsSaySlash) {
    expectAll(
        {
            {"/usr/share/locale", "slash usr slash share slash locale"},
            {"in ~/.config/app, or (/etc/passwd)", "in tilde slash dot config slash app, or (slash etc slash passwd)"},
            // Relative paths: from here or above, with a file name, under a known folder, or of three parts.
            {"edit src/main.cpp.", "edit src slash main dot cpp."},
            {"run ./build/bin or ../lib/", "run dot slash build slash bin or dot dot slash lib slash"},
            {"see debian/rules, foo/bar.h and po/de/LC_MESSAGES",
             "see debian slash rules, foo slash bar dot h and po slash de slash LC_MESSAGES"},
            {"icons/41/scalable and src/blake3/*", "icons slash 41 slash scalable and src slash blake3 slash *"},
            {"yes/no, km/h, km/s/Mpc, 11/30/2023, 4.5/5, TCP/IP", "yes/no, km/h, km/s/Mpc, 11/30/2023, 4.5/5, TCP/IP"},
            {"/usr/lib/ and \"/tmp\"", "slash usr slash lib slash and \"slash tmp\""},
            {"and/or, A/B, km/h, a / b and //x", "and/or, A/B, km/h, a / b and //x"},
        },
        TextTidy::filePaths);
}

// The pass writes its own space before the unit and keeps the one in the text: "3mg/dL" gets one
// space, "5 km/h" two. A lone letter needs that space, so "2h" stays. After a currency sign "m" or
// "g" is no unit, and "$5 m" stays for that reason.
TEST(WebAddresses, UnitPhrasesAfterNumbers) {
    expectAll(
        {
            {"5 km/h", "5  kilometres per hour"},
            {"5 km/hr", "5  kilometres per hour"},
            {u"10 m/s²"_s, "10  metres per second squared"},
            {u"9.81 m/s²"_s, "9.81  metres per second squared"},
            {"9.81 m/s^2 and 9.81 m/s2", "9.81  metres per second squared and 9.81  metres per second squared"},
            {"3mg/dL", "3 milligrams per decilitre"},
            {"2 h", "2  hours"},
            {"2h", "2h"},
            {u"$5 m and €2 g"_s, u"$5 m and €2 g"_s},
            {"$1,000.5 kW", "$1,000.5 kW"},
            {"5 mg/dLx", "5 mg/dLx"},
            {u"5 µm and 5 μm"_s, "5  micrometres and 5  micrometres"},
            {u"5\u00A0kW"_s, u"5\u00A0 kilowatts"_s},
            {u"3 m² and 2 cm^3"_s, "3  square metres and 2  cubic centimetres"},
            {"70 km/s/Mpc", "70  kilometres per second per megaparsec"},
            {u"1.2 kg/m³"_s, "1.2  kilograms per cubic metre"},
            {"5 m/", "5 m/"},
            {"at 5 mph.", "at 5  miles per hour."},
        },
        TextTidy::slashUnits);
}

}  // namespace
