/*
 * Keeps the fixed table of offered voices and builds the texts shown or spoken for them; name
 * searches the table that all returns, and sampleSentence relies on name.
 */
#include "reading/Voices.h"

namespace Voices {

const std::vector<Voice>& all() {
    static const std::vector<Voice> voices{
        {"af_heart", "Heart", "American"},         {"af_bella", "Bella", "American"},
        {"af_nicole", "Nicole", "American, soft"}, {"af_sarah", "Sarah", "American"},
        {"af_aoede", "Aoede", "American"},         {"af_kore", "Kore", "American"},
        {"am_michael", "Michael", "American"},     {"am_fenrir", "Fenrir", "American"},
        {"am_puck", "Puck", "American"},           {"bf_emma", "Emma", "British"},
        {"bf_isabella", "Isabella", "British"},    {"bm_george", "George", "British"},
        {"bm_fable", "Fable", "British"},
    };
    return voices;
}

QString name(const QString& id) {
    for (const Voice& v : all())
        if (v.id == id) return v.name;
    // An unknown id is returned as it is, so sampleSentence would speak the raw id.
    return id;
}

QString title(const Voice& voice) { return voice.name + "  (" + voice.accent + ")"; }

QString sampleSentence(const QString& id) { return "Hi, I'm " + name(id) + ". This is how I'll read to you."; }

// %g drops trailing zeros: 2.0 gives "2" and 1.35 stays "1.35".
QString speedText(double speed) { return QString::asprintf("%g", speed) + QChar(0x00D7); }

}  // namespace Voices
