/*
 * Changes stress by editing the marks inside a phoneme string. A numeric request and the marks
 * already present together choose at most one edit: strip, demote, promote or insert. Spelled
 * words go through the same edit, then get their final primary.
 */
#include "g2p/Stress.h"

#include "g2p/Alphabet.h"

#include <algorithm>

namespace g2p {

namespace {

using Alphabet::primary;
using Alphabet::secondary;

bool has(const std::u32string& s, char32_t c) { return s.find(c) != std::u32string::npos; }

void erase(std::u32string& s, char32_t c) { std::erase(s, c); }

void replace(std::u32string& s, char32_t from, char32_t to) { std::replace(s.begin(), s.end(), from, to); }

// Marks sit right before the vowel they stress.
std::u32string markFirstVowel(std::u32string s, char32_t mark) {
    // A string without a vowel comes back unmarked.
    const auto vowel = std::find_if(s.begin(), s.end(), Alphabet::isVowel);
    if (vowel != s.end()) s.insert(vowel, mark);
    return s;
}

}  // namespace

std::u32string applyStress(std::u32string s, double request) {
    const bool unmarked = !has(s, primary) && !has(s, secondary);
    if (request < -1) {
        erase(s, primary);
        erase(s, secondary);
    } else if (request == -1 || (request <= 0 && has(s, primary))) {
        // Old secondaries go first, or they would be indistinguishable from the demoted primary.
        erase(s, secondary);
        replace(s, primary, secondary);
    } else if (request >= 0 && request <= 1 && unmarked) {
        // A request of 0.5 marks only unmarked words; -0.5 leaves them alone.
        s = markFirstVowel(std::move(s), secondary);
    } else if (request >= 1 && !has(s, primary) && has(s, secondary)) {
        replace(s, secondary, primary);
    } else if (request > 1 && unmarked) {
        s = markFirstVowel(std::move(s), primary);
    }
    return s;
}

std::u32string stressSpelled(std::u32string s) {
    // Three primaries become three secondaries, then the last is raised again.
    s = applyStress(std::move(s), 0);
    const auto last = s.rfind(secondary);
    if (last != std::u32string::npos) s[last] = primary;
    return s;
}

}  // namespace g2p
