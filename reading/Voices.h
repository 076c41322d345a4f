#pragma once
// The voices offered to the user and the reading speeds.
#include <QString>
#include <array>
#include <vector>

namespace Voices {

struct Voice {
    QString id;
    QString name;
    QString accent;
};

const std::vector<Voice>& all();
inline constexpr std::array<double, 10> speeds{0.85, 1.0, 1.1, 1.2, 1.35, 1.5, 1.75, 2.0, 2.5, 3.0};

// The voice's name, or the id itself when it names no offered voice.
QString name(const QString& id);
// A voice as the pickers list it: "Heart  (American)", two blanks before the accent.
QString title(const Voice& voice);
// What the voice says when the user asks to hear it.
QString sampleSentence(const QString& id);
// A speed as every control shows it: "1×", "1.35×".
QString speedText(double speed);

}  // namespace Voices
