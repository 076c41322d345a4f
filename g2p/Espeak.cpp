#include "g2p/Espeak.h"

#include "g2p/Alphabet.h"
#include "g2p/EspeakMapping.h"
#include "g2p/Utf8.h"

#include <espeak-ng/speak_lib.h>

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

}  // namespace

std::u32string phonemes(std::string_view word, bool british) {
    std::string ipa;
    {
        const std::lock_guard lock(engineLock);
        if (!start() || !selectVoice(british)) return {};
        ipa = ipaOf(std::string(word));
    }
    return sayable(fromEspeakIpa(withoutLanguageSwitches(toUtf32(ipa)), british), british);
}

}  // namespace g2p::Espeak
