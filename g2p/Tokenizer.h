#pragma once
// Splits a sentence into words, the punctuation the model hears, and mark-up phonemes.
#include <string>
#include <string_view>
#include <vector>

namespace g2p {

struct Token {
    enum class Kind {
        Word,         // letters, digits and the apostrophes, hyphens and underscores inside them
        Initials,     // a dotted abbreviation said letter by letter: e.g., U.S.
        Punctuation,  // one of the model's own symbols: ; : , . ! ? — … “ ” ( )
        Phonemes,     // the phonemes of "[word](/phonemes/)", to be said as written
    };
    Kind kind = Kind::Word;
    std::string text;  // UTF-8
    bool spaceAfter = false;
};

std::vector<Token> tokenize(std::string_view text);

}  // namespace g2p
