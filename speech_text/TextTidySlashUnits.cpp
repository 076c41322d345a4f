/*
 * Builds one lookup table from written units, many of them with a slash, to the words said for
 * them. Plain entries are listed singly, while loops combine bases, powers and prefixes so that
 * different ways of typing a unit lead to the same words. The table is filled on the first call to
 * slashUnitWords and shared, read-only, by later calls. Keys are case-sensitive, which keeps "mM"
 * (millimolar) apart from "mm".
 */
#include <QStringList>

#include "speech_text/TextTidyTables.h"

namespace TextTidy {
namespace {

// The words are plural where the unit has a plural. A key added twice keeps the later words, which
// does no harm to "mm²", since the loop over bases adds it again with the same words.
QHash<QString, QString> build() {
    QHash<QString, QString> t;
    const auto add = [&](const QString& key, const QString& words) { t.insert(key, words); };
    for (const char* key : {"km/h", "km/hr", "kmph", "kph"}) add(key, "kilometres per hour");
    add("mph", "miles per hour");
    add("m/s", "metres per second");
    add("km/s", "kilometres per second");
    add("g/mol", "grams per mole");
    add("g/L", "grams per litre");
    add("mg/L", "milligrams per litre");
    add("mg/dL", "milligrams per decilitre");
    add("mg/kg", "milligrams per kilogram");
    add("mg/mL", "milligrams per millilitre");
    add("ng/mL", "nanograms per millilitre");
    add("mmol/L", "millimoles per litre");
    add("mol/L", "moles per litre");
    add("kcal/mol", "kilocalories per mole");
    add("kJ/mol", "kilojoules per mole");
    add("N/m", "newtons per metre");
    add("rpm", "revolutions per minute");
    add("bpm", "beats per minute");
    add("fps", "frames per second");
    add("kWh", "kilowatt hours");
    add("kW", "kilowatts");
    add("MW", "megawatts");
    add("GW", "gigawatts");
    add("mA", "milliamps");
    add("mV", "millivolts");
    add("kV", "kilovolts");
    add("kPa", "kilopascals");
    add("MPa", "megapascals");
    add("hPa", "hectopascals");
    add("atm", "atmospheres");
    add("mmHg", "millimetres of mercury");
    add("mM", "millimolar");
    add("nM", "nanomolar");
    add("dL", "decilitres");
    add(QString::fromUtf8("mm²"), "square millimetres");
    add(QString::fromUtf8("ft²"), "square feet");
    add("m", "metres");
    add("g", "grams");
    add("h", "hours");
    add("L", "litres");
    add("km/s/Mpc", "kilometres per second per megaparsec");
    add("Gy/h", "gray per hour");
    add("Gy/min", "gray per minute");
    add("mas/yr", "milliarcseconds per year");
    add("uas/yr", "microarcseconds per year");

    const std::pair<const char*, const char*> bases[] = {
        {"m", "metres"}, {"km", "kilometres"}, {"cm", "centimetres"}, {"mm", "millimetres"}};
    // Gives each base two square and two cubic spellings: "km²" and "km^2" both become "square
    // kilometres". A bare digit is not accepted here, so "m2" is not a key.
    for (const auto& [base, name] : bases) {
        for (const char* square : {"²", "^2"})
            add(QString::fromUtf8(base) + QString::fromUtf8(square), QString("square ") + name);
        for (const char* cube : {"³", "^3"})
            add(QString::fromUtf8(base) + QString::fromUtf8(cube), QString("cubic ") + name);
    }

    const std::pair<const char*, const char*> rates[] = {{"m/s", "metres per second squared"},
                                                         {"kg/m", "kilograms per cubic metre"},
                                                         {"g/cm", "grams per cubic centimetre"},
                                                         {"W/m", "watts per square metre"}};
    for (const auto& [prefix, words] : rates) {
        // The power is taken from the words themselves. "kilograms per cubic metre" contains
        // "cubic" and gets 3; the other rates get 2. A new cubic rate must therefore have that
        // word in its text.
        const bool cubic = QString(words).contains("cubic");
        const QStringList powers =
            cubic ? QStringList{QString::fromUtf8("³"), "^3", "3"} : QStringList{QString::fromUtf8("²"), "^2", "2"};
        // Unlike the bases above, rates also accept a plain digit: "m/s" yields "m/s²", "m/s^2"
        // and "m/s2".
        for (const QString& power : powers) add(prefix + power, words);
    }

    const std::pair<const char*, const char*> micro[] = {{"m", "micrometres"},
                                                         {"g", "micrograms"},
                                                         {"L", "microlitres"},
                                                         {"s", "microseconds"},
                                                         {"M", "micromolar"},
                                                         {"g/mL", "micrograms per millilitre"},
                                                         {"as/yr", "microarcseconds per year"},
                                                         {"as", "microarcseconds"}};
    // The micro sign U+00B5 and the Greek letter mu U+03BC look alike but are different
    // characters, so each unit is entered under both.
    for (const QChar sign : {QChar(0x00B5), QChar(0x03BC)})
        for (const auto& [unit, words] : micro) add(sign + QString(unit), words);
    return t;
}

}  // namespace

// The static table lives until the program ends, so callers may keep the reference.
const QHash<QString, QString>& slashUnitWords() {
    static const QHash<QString, QString> table = build();
    return table;
}

}  // namespace TextTidy
