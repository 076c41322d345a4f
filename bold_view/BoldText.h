#pragma once
// Every formatting rule of the Bold view: which part of each word is bold, how a text becomes
// styled text, the look read from the preferences, the colour themes and the line-break tidy.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFrameFormat>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Appearance.h"
#include "platform/Unicode.h"

class QTextDocument;

namespace BoldText {

struct Style {
    double fraction;  // share of each word's letters set in bold
    double size;      // font size in points
    double spacing;   // line-height multiple
    QString font;     // "system", "rounded" or "serif"; anything else is "system"

    // The look the preferences ask for.
    static Style current();
    // The font of the style, regular or bold.
    QFont qFont(bool bold) const;
};

inline const std::array<std::pair<QString, double>, 3> amounts{
    {{QStringLiteral("Less"), 0.35}, {QStringLiteral("Medium"), 0.45}, {QStringLiteral("More"), 0.55}}};
inline constexpr std::array<double, 4> sizes{17, 20, 24, 28};

// A colour that has one value in light looks and another in dark ones.
struct DynamicColor {
    QColor light;
    QColor dark;
    QColor resolved(platform::Look look) const { return platform::isDark(look) ? dark : light; }
};

namespace Theme {
const DynamicColor& paper();      // panel background before a theme is applied
const DynamicColor& strongInk();  // bold word starts
const DynamicColor& softInk();    // the rest of the text
const DynamicColor& highlight();  // background of the sentence being heard
const QColor& accent();           // selected controls, the contrast underline
}  // namespace Theme

// Styled text: the string, its paragraph look, and its bold word starts, with the inks either
// fixed or chosen by the look the text is drawn in.
struct StyledText {
    QString text;
    QTextBlockFormat paragraph;
    QFont regularFont;
    QFont boldFont;
    DynamicColor strong;
    DynamicColor soft;
    std::vector<platform::TextRange> heads;  // UTF-16 ranges set in bold

    // Replaces the document's content and gives its root frame a look (the text's insets);
    // document positions are the string's UTF-16 offsets.
    void writeTo(QTextDocument& document, platform::Look drawnIn, const QTextFrameFormat& frame) const;
    // The first characters of the text, styled alike (a word cut short keeps its bold start).
    StyledText prefix(qsizetype length) const;
};

// Leading letters of a word set in bold.
int boldCount(int letters, double fraction);
// Calls body(head, rest) for each word, in text order; gaps between words are not reported.
void eachWord(QStringView text, double fraction,
              const std::function<void(platform::TextRange head, platform::TextRange rest)>& body);
// The bold starts of the words, in text order (the ranges styled text sets in bold).
std::vector<platform::TextRange> boldStarts(QStringView text, double fraction);
// dark: none = inks follow the look the text is drawn in; true = light on dark; false = dark on light.
StyledText attributed(const QString& text, const Style& style, std::optional<bool> dark);
// Line breaks normalised, blank lines removed, ends trimmed.
QString tidy(const QString& text);
// The look a theme forces; none for "auto" and unknown names (follow the system).
std::optional<platform::Look> appearance(const QString& theme);
// The background of a theme.
QColor paper(const QString& theme, bool dark);
// The lit sentence's background for a theme: the warm paper has one of its own.
QColor highlight(const QString& theme, bool dark);

}  // namespace BoldText
