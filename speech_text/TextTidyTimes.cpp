// "7am" and "7:30 PM": read as the letters, not as the verb "am"; "9am-5pm" is a range.
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"

namespace TextTidy {

QString meridiem(const QString& text) {
    if (!mayHoldDigit(text)) return text;
    const QString t = replaceAll(text, R"((?=\s?[-–])(?<=\d[AaPp][Mm]|\d\s[AaPp][Mm])\s?[-–]\s?(?=\d))", " to ");
    return Regex::rewrite(t, Regex::fixed(R"((?<=\d)\s?([AaPp])[Mm]\b)"), [&](const Regex::Match& m) {
        return std::optional<QString>(" " + m.text(t, 1).toUpper() + " M");
    });
}

}  // namespace TextTidy
