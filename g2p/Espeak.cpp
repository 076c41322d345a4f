#include "g2p/Espeak.h"

#include "g2p/Alphabet.h"
#include "g2p/EspeakMapping.h"
#include "g2p/Utf8.h"

#include <espeak-ng/speak_lib.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <iostream>
#include <mutex>
#include <optional>

namespace g2p::Espeak {

namespace {

std::mutex engineLock;
std::optional<bool> started;
std::optional<bool> voiceIsBritish;
bool voiceMissing[2] = {false, false};

bool start() {
    if (!started) {
        started = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 0, nullptr, espeakINITIALIZE_DONT_EXIT) > 0;
        if (!*started) std::clog << "g2p: espeak-ng could not start; words no lexicon holds are not said\n";
    }
    return *started;
}

bool selectVoice(bool british) {
    if (voiceIsBritish == british) return true;
    if (voiceMissing[british]) return false;
    espeak_VOICE voice{};
    voice.languages = british ? "en-gb" : "en-us";
    if (espeak_SetVoiceByProperties(&voice) != EE_OK) {
        std::clog << "g2p: espeak-ng has no voice " << voice.languages << "; words no lexicon holds are not said\n";
        voiceMissing[british] = true;
        voiceIsBritish.reset();
        return false;
    }
    voiceIsBritish = british;
    return true;
}

// espeak's IPA, clause by clause, joined with spaces.
std::string ipaOf(const std::string& text) {
    const int mode = espeakPHONEMES_IPA | espeakPHONEMES_TIE | ('^' << 8);
    const void* cursor = text.c_str();
    std::string ipa;
    while (cursor) {
        const char* clause = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, mode);
        if (!clause) break;
        if (!ipa.empty() && *clause) ipa += ' ';
        ipa += clause;
    }
    return ipa;
}

// espeak marks a switch of language as "(fr)"; those names are not sounds.
std::u32string withoutLanguageSwitches(std::u32string ipa) {
    for (size_t open = ipa.find(U'('); open != std::u32string::npos; open = ipa.find(U'(', open)) {
        const size_t close = ipa.find(U')', open);
        ipa.erase(open, close == std::u32string::npos ? std::u32string::npos : close - open + 1);
    }
    return ipa;
}

// Each space-separated piece keeps only the accent's symbols; a piece left without a vowel is
// noise, not a sound.
std::u32string sayable(std::u32string_view mapped, bool british) {
    std::u32string out;
    size_t start = 0;
    while (start <= mapped.size()) {
        size_t end = mapped.find(U' ', start);
        if (end == std::u32string_view::npos) end = mapped.size();
        const std::u32string piece = Alphabet::keepAccentSymbols(mapped.substr(start, end - start), british);
        if (Alphabet::hasVowel(piece)) out += (out.empty() ? U"" : U" ") + piece;
        start = end + 1;
    }
    return out;
}

bool isLatinLetter(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    return u_isalpha(static_cast<UChar32>(c)) && uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_LATIN &&
           U_SUCCESS(status);
}

bool isMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

// What espeak can say of the word as English: its Latin letters (with their accents), digits,
// apostrophes, hyphens and underscores; anything else parts it. espeak-ng 1.51 reads freed
// memory on some words of other scripts, and says others as letter names ("Chinese letter").
// Empty when no letter or digit is left.
std::string englishPart(std::string_view word) {
    std::u32string kept;
    bool hasLetter = false;
    for (const char32_t c : toUtf32(word)) {
        const bool letter = isLatinLetter(c) || (c >= U'0' && c <= U'9');
        const bool attached =
            c == U'\'' || c == U'-' || c == U'_' || (isMark(c) && !kept.empty() && kept.back() != U' ');
        if (letter || attached)
            kept += c;
        else if (!kept.empty() && kept.back() != U' ')
            kept += U' ';
        hasLetter = hasLetter || letter;
    }
    return hasLetter ? toUtf8(kept) : std::string();
}

}  // namespace

std::u32string phonemes(std::string_view word, bool british) {
    const std::string english = englishPart(word);
    if (english.empty()) return {};
    std::string ipa;
    {
        const std::lock_guard lock(engineLock);
        if (!start() || !selectVoice(british)) return {};
        ipa = ipaOf(english);
    }
    return sayable(fromEspeakIpa(withoutLanguageSwitches(toUtf32(ipa)), british), british);
}

}  // namespace g2p::Espeak
