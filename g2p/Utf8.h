#pragma once
// UTF-8 <-> code points. Phoneme symbols are single code points, so phoneme work is done on
// std::u32string and stored as UTF-8.
#include <string>
#include <string_view>

namespace g2p {

// Invalid bytes become U+FFFD.
std::u32string toUtf32(std::string_view text);
std::string toUtf8(std::u32string_view text);

}  // namespace g2p
