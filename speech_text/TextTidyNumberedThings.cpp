/*
 * Provides a fixed set of nouns that are commonly followed by a number, as in "Chapter 4".
 */
#include "speech_text/TextTidyTables.h"

namespace TextTidy {

// Entries are singular and capitalised, and lookup is exact: "Chapter" is found, "chapter" and
// "Chapters" are not. Another form needs its own entry.
const QSet<QString>& numberedThings() {
    static const QSet<QString> nouns{
        "War",        "Chapter", "Part",     "Section", "Volume",     "Act",      "Book",      "Phase",
        "Type",       "Class",   "Stage",    "Grade",   "Article",    "Appendix", "Level",     "Unit",
        "Lesson",     "Round",   "Schedule", "Title",   "Annex",      "Apollo",   "Bowl",      "Episode",
        "Psalm",      "Canto",   "Region",   "Zone",    "Category",   "Factor",   "Vatican",   "Mark",
        "Series",     "Tier",    "Division", "League",  "Generation", "Form",     "Figure",    "Table",
        "Plate",      "Exhibit", "Item",     "Rule",    "Amendment",  "Clause",   "Paragraph", "Step",
        "Experiment", "Study",   "Trial",    "Dynasty", "Corps",      "Legion",   "Fleet",
    };
    return nouns;
}

}  // namespace TextTidy
