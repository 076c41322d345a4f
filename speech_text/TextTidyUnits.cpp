/*
 * Lists units by spoken name with their written forms, then inverts the list once into a table
 * from written form to name. replaceUnits looks up the matched unit there and leaves the text
 * alone if it is absent.
 */
#include <QStringList>

#include "speech_text/TextTidyTables.h"

namespace TextTidy {

const QHash<QString, QString>& units() {
    static const QHash<QString, QString> table = [] {
        // Names are plural because unitName derives the singular by dropping a final "s", with
        // "feet" as its one exception. "hertz" and "gray" have no "s" and stay the same after 1. A
        // name with another irregular singular would need a case there.
        const std::pair<const char*, QStringList> rows[] = {
            {"milliseconds", {"ms"}},
            {"seconds", {"sec", "secs"}},
            {"minutes", {"min", "mins"}},
            {"hours", {"hr", "hrs"}},
            {"kilometres", {"km"}},
            {"kilograms", {"kg"}},
            {"megabytes", {"MB"}},
            {"gigabytes", {"GB"}},
            {"terabytes", {"TB"}},
            {"kilobytes", {"KB"}},
            {"centimetres", {"cm"}},
            {"millimetres", {"mm"}},
            {"nanometres", {"nm"}},
            {"micrometres", {"µm", "μm"}},
            {"kiloparsecs", {"kpc"}},
            {"megaparsecs", {"Mpc"}},
            {"years", {"yr", "yrs"}},
            {"billion years", {"Gyr"}},
            {"million years", {"Myr"}},
            {"thousand years", {"kyr"}},
            {"hertz", {"Hz"}},
            {"kilohertz", {"kHz"}},
            {"megahertz", {"MHz"}},
            {"gigahertz", {"GHz"}},
            {"decibels", {"dB"}},
            {"milligrams", {"mg"}},
            {"millilitres", {"mL", "ml"}},
            {"kilojoules", {"kJ"}},
            {"kilocalories", {"kcal"}},
            {"moles", {"mol"}},
            {"nanoseconds", {"ns"}},
            {"microseconds", {"µs", "μs"}},
            {"feet", {"ft"}},
            {"pounds", {"lb", "lbs"}},
            {"ounces", {"oz"}},
            {"teaspoons", {"tsp"}},
            {"tablespoons", {"tbsp"}},
            {"yards", {"yd", "yds"}},
            {"gray", {"Gy"}},
            {"milliarcseconds", {"mas"}},
            {"microarcseconds", {"µas", "μas", "uas"}},
        };
        QHash<QString, QString> t;
        // Every written form becomes its own case-sensitive key, so "mL" and "ml" both lead to
        // "millilitres". A form listed under two names would keep the later one.
        for (const auto& [name, keys] : rows)
            for (const QString& key : keys) t.insert(key, name);
        return t;
    }();
    return table;
}

}  // namespace TextTidy
