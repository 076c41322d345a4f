/*
 * Provides a fixed set of first names borne by rulers and popes, built on the first call and
 * shared by reference afterwards.
 */
#include "speech_text/TextTidyTables.h"

namespace TextTidy {

// Lookup is by whole string and exact case: "Henry" is found, "henry" and "Henry VIII" are not, so
// a caller has to pass the bare name without its numeral. Spelling variants need entries of their
// own, as with "Ramesses" and "Ramses" or "Frederick" and "Frederik". The set has no order, and a
// name entered twice would count once.
const QSet<QString>& monarchs() {
    static const QSet<QString> names{
        "Henry",           "Louis",     "Elizabeth",   "Charles",      "George",     "Edward",    "William",
        "James",           "Richard",   "Mary",        "John",         "Paul",       "Pius",      "Benedict",
        "Gregory",         "Leo",       "Innocent",    "Clement",      "Urban",      "Boniface",  "Alexander",
        "Peter",           "Catherine", "Nicholas",    "Frederick",    "Philip",     "Ferdinand", "Leopold",
        "Wilhelm",         "Ivan",      "Constantine", "Justinian",    "Ramesses",   "Ramses",    "Thutmose",
        "Amenhotep",       "Cyrus",     "Darius",      "Xerxes",       "Ptolemy",    "Selim",     "Suleiman",
        "Mehmed",          "Napoleon",  "Victor",      "Umberto",      "Haakon",     "Olaf",      "Gustav",
        "Gustavus",        "Christian", "Frederik",    "Harald",       "Magnus",     "Robert",    "David",
        "Malcolm",         "Stephen",   "Henri",       "Francis",      "Juan",       "Carlos",    "Felipe",
        "Alfonso",         "Isabella",  "Isabel",      "Anne",         "Rudolf",     "Otto",      "Sigismund",
        "Maximilian",      "Joseph",    "Franz",       "Karl",         "Ludwig",     "Friedrich", "Heinrich",
        "Manuel",          "Pedro",     "Afonso",      "Sancho",       "Casimir",    "Andrew",    "Michael",
        "Alexis",          "Basil",     "Wenceslaus",  "Rama",         "Mohammed",   "Muhammad",  "Abdullah",
        "Hussein",         "Faisal",    "Ashoka",      "Chandragupta", "Pulakeshin", "Rajaraja",  "Rajendra",
        "Krishnadevaraya", "Shivaji",
    };
    return names;
}

}  // namespace TextTidy
