/*
 * Maps TeX command names, written without their backslash, to the words said for them;
 * commandWords asks here before it turns to the Greek letter names.
 */
#include "speech_text/TextTidyTables.h"

namespace TextTidy {

const QHash<QString, QString>& latexWords() {
    // Keys are matched with their case. An empty value marks a command that says nothing: "\left"
    // ends as a blank, just as an unknown command does, but without the search through the Greek
    // names.
    static const QHash<QString, QString> words{
        {"leq", "less than or equal to"},
        {"le", "less than or equal to"},
        {"geq", "greater than or equal to"},
        {"ge", "greater than or equal to"},
        {"neq", "not equal to"},
        {"approx", "approximately"},
        {"sim", "about"},
        {"propto", "proportional to"},
        {"times", "times"},
        {"cdot", "times"},
        {"pm", "plus or minus"},
        {"infty", "infinity"},
        {"in", "in"},
        {"to", "to"},
        {"rightarrow", "to"},
        {"gtrsim", "greater than about"},
        {"lesssim", "less than about"},
        {"sum", "sum"},
        {"int", "integral"},
        {"partial", "partial"},
        {"nabla", "nabla"},
        {"log", "log"},
        {"exp", "exp"},
        {"sin", "sine"},
        {"cos", "cosine"},
        {"mid", "given"},
        {"ldots", ""},
        {"dots", ""},
        {"cdots", ""},
        {"odot", ""},
        {"circ", ""},
        {"left", ""},
        {"right", ""},
        {"quad", ""},
    };
    return words;
}

}  // namespace TextTidy
