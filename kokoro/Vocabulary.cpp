/*
 * Turns a UTF-8 phoneme string into the model's token ids. The string is decoded one code point at
 * a time, each is looked up in a fixed table, and the ids found are framed by the pad token 0. The
 * decoder moves its position on by at least one byte whatever the input, so malformed text cannot
 * stall the loop.
 */
#include "kokoro/Vocabulary.h"

#include <unordered_map>

namespace kokoro {

namespace {

const std::unordered_map<char32_t, int64_t>& vocabulary() {
    // Built once, on the first call. The ids have gaps (6 is followed by 9) and must stay as the
    // model learned them; none is 0, which is kept for the pad.
    static const std::unordered_map<char32_t, int64_t> table{
        {0x003B, 1},   {0x003A, 2},   {0x002C, 3},   {0x002E, 4},   {0x0021, 5},   {0x003F, 6},   {0x2014, 9},
        {0x2026, 10},  {0x0022, 11},  {0x0028, 12},  {0x0029, 13},  {0x201C, 14},  {0x201D, 15},  {0x0020, 16},
        {0x0303, 17},  {0x02A3, 18},  {0x02A5, 19},  {0x02A6, 20},  {0x02A8, 21},  {0x1D5D, 22},  {0xAB67, 23},
        {0x0041, 24},  {0x0049, 25},  {0x004F, 31},  {0x0051, 33},  {0x0053, 35},  {0x0054, 36},  {0x0057, 39},
        {0x0059, 41},  {0x1D4A, 42},  {0x0061, 43},  {0x0062, 44},  {0x0063, 45},  {0x0064, 46},  {0x0065, 47},
        {0x0066, 48},  {0x0068, 50},  {0x0069, 51},  {0x006A, 52},  {0x006B, 53},  {0x006C, 54},  {0x006D, 55},
        {0x006E, 56},  {0x006F, 57},  {0x0070, 58},  {0x0071, 59},  {0x0072, 60},  {0x0073, 61},  {0x0074, 62},
        {0x0075, 63},  {0x0076, 64},  {0x0077, 65},  {0x0078, 66},  {0x0079, 67},  {0x007A, 68},  {0x0251, 69},
        {0x0250, 70},  {0x0252, 71},  {0x00E6, 72},  {0x03B2, 75},  {0x0254, 76},  {0x0255, 77},  {0x00E7, 78},
        {0x0256, 80},  {0x00F0, 81},  {0x02A4, 82},  {0x0259, 83},  {0x025A, 85},  {0x025B, 86},  {0x025C, 87},
        {0x025F, 90},  {0x0261, 92},  {0x0265, 99},  {0x0268, 101}, {0x026A, 102}, {0x029D, 103}, {0x026F, 110},
        {0x0270, 111}, {0x014B, 112}, {0x0273, 113}, {0x0272, 114}, {0x0274, 115}, {0x00F8, 116}, {0x0278, 118},
        {0x03B8, 119}, {0x0153, 120}, {0x0279, 123}, {0x027E, 125}, {0x027B, 126}, {0x0281, 128}, {0x027D, 129},
        {0x0282, 130}, {0x0283, 131}, {0x0288, 132}, {0x02A7, 133}, {0x028A, 135}, {0x028B, 136}, {0x028C, 138},
        {0x0263, 139}, {0x0264, 140}, {0x03C7, 142}, {0x028E, 143}, {0x0292, 147}, {0x0294, 148}, {0x02C8, 156},
        {0x02CC, 157}, {0x02D0, 158}, {0x02B0, 162}, {0x02B2, 164}, {0x2193, 169}, {0x2192, 171}, {0x2197, 172},
        {0x2198, 173}, {0x1D7B, 177},
    };
    return table;
}

// Decodes one UTF-8 sequence at `at`; a malformed byte comes back as U+FFFD, not in the table.
char32_t next(std::string_view s, size_t& at) {
    // Plain char may be signed: without the cast a lead byte such as 0xCB would compare as
    // negative and pass for ASCII.
    auto byte = [&](size_t i) { return uint8_t(s[i]); };
    uint8_t b = byte(at);
    size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A stray continuation byte or a sequence cut off by the end of the string uses up one byte
    // only, so decoding resumes at the very next one.
    if (length == 0 || at + length > s.size()) {
        ++at;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload. For CB 88, length 2 gives the mask 0x1F, hence 0x0B;
    // then (0x0B << 6) | 0x08 is 0x02C8, token 156.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return c;
}

}  // namespace

Tokens tokenize(std::string_view phonemes) {
    Tokens tokens;
    tokens.ids.push_back(0);
    for (size_t at = 0; at < phonemes.size();) {
        auto found = vocabulary().find(next(phonemes, at));
        if (found != vocabulary().end()) tokens.ids.push_back(found->second);
        // Counted whether or not a token was found, so ids may hold fewer than codePoints + 2
        // entries. An empty string gives just the two pads and a count of 0.
        ++tokens.codePoints;
    }
    tokens.ids.push_back(0);
    return tokens;
}

}  // namespace kokoro
