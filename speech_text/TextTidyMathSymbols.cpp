/*
 * Supplies the words that latexAndMath puts in place of mathematical characters. The rows are
 * turned into string pairs on the first call, and later calls return the same table.
 */
#include "speech_text/TextTidyTables.h"

namespace TextTidy {

// latexAndMath walks the pairs from first to last and adds the blanks around the words itself. The
// words hold none of the symbols, so one replacement cannot feed another and the order of the rows
// is free.
const std::vector<std::pair<QString, QString>>& mathSymbols() {
    static const std::vector<std::pair<QString, QString>> table = [] {
        // A symbol must fit in one UTF-16 unit. U+00B5 is the micro sign; the Greek letter mu is a
        // different character, with its entry in greek().
        const std::pair<char16_t, const char*> rows[] = {
            {0x221E, "infinity"},
            {0x221A, "square root of"},
            {0x2211, "sum"},
            {0x222B, "integral"},
            {0x2202, "partial"},
            {0x2207, "nabla"},
            {0x2208, "in"},
            {0x221D, "proportional to"},
            {0x2192, "to"},
            {0x21D2, "implies"},
            {0x00B5, "micro"},
            {0x222A, "union"},
            {0x2229, "intersection"},
            {0x2286, "subset of or equal to"},
            {0x2282, "subset of"},
            {0x2205, "the empty set"},
            {0x2200, "for all"},
            {0x2203, "there exists"},
            {0x00AC, "not"},
            {0x2227, "and"},
            {0x2228, "or"},
            {0x2209, "not in"},
            {0x21D4, "if and only if"},
            {0x22A5, "perpendicular to"},
            {0x2225, "parallel to"},
            {0x2220, "angle"},
            {0x2234, "therefore"},
            {0x2235, "because"},
            {0x2030, "per mille"},
            {0x211D, "the real numbers"},
            {0x2115, "the natural numbers"},
            {0x2124, "the integers"},
            {0x211A, "the rational numbers"},
            {0x2102, "the complex numbers"},
        };
        std::vector<std::pair<QString, QString>> out;
        for (const auto& [symbol, words] : rows) out.emplace_back(QString(QChar(symbol)), words);
        return out;
    }();
    return table;
}

}  // namespace TextTidy
