// TextTidy::apply over 1,000 ordinary sentences, and over sentences holding one long run without
// a blank, with the lexicons of the bundle loaded (run with QUORVANE_BUNDLE set to
// build/Quorvane.app).
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

#include "speech_text/TextTidy.h"
#include "speech_text/WordFixes.h"

namespace {

// sentences() fills the marks by plain replacement, so each "%1" in a template gets the same
// number, and a percent sign after a mark stays as text.
const char* const kSentences[] = {
    "The meeting starts at %1:30 on Monday, so please read the notes before then.",
    "She paid $%1.99 for the book and another $%1 for shipping.",
    "In %2 the company grew by %1% and hired %1 new engineers.",
    "Visit https://www.example.com/docs for the full guide to version %1.",
    "The train leaves platform %1 at %1:05 and arrives in London at %1:00.",
    "Chapter %1 explains how the NASA team measured the orbit within %1 km/h.",
    "I have read the report twice, and it still says the budget is %1 million dollars.",
    "Send your questions to help@example.org or call 555-123-%3.",
    "Dr. Smith noted that the patient's temperature rose by %1.5 degrees overnight.",
    "Henry VIII had six wives, and the museum shows %1 of their portraits.",
    "The recipe needs %1½ cups of flour, 2 eggs and a pinch of salt.",
    "Our JSON parser handles files of up to %1 MB in about %1 ms.",
    "The population was roughly %1,234,567 people in the %2s, according to the census [%1].",
    "Fig. %1 shows the results of the experiment described in Section %1.",
    "He moved to Paris in %2, where he worked as a translator for %1 years.",
    "The temperature dropped to -%1 degrees, and the roads were covered in ice.",
    "Please bring your laptop, charger and notebook to the workshop on %4.",
    "The price of the stock rose from $%1 to $%1.50 in a single afternoon.",
    "Her résumé lists three languages and %1 years of work in machine learning.",
    "The quick brown fox jumps over the lazy dog while the cat sleeps.",
    "A ratio of 3:%1 was used for the mixture, approx. %1 litres in total.",
    "The new iPhone has a %1-megapixel camera and costs about €%1.",
    "They'd already finished the first draft by the end of the week.",
    "Interest rates were cut to %1.25% after the committee met on %4.",
    "Most people can walk %1 km in an hour without much effort.",
};

// A blank-less run as the text holds it: a list of versions, dotted letters, a number, one long
// word, a snake-case name.
QString longRun(int64_t kind) {
    // The result has exactly `size` characters, so the last piece may be cut: the 21-character
    // version list fits 195 times in 4,096 and leaves one more "1".
    const auto repeated = [](const QString& piece, qsizetype size) {
        QString out;
        while (out.size() < size) out += piece;
        return out.left(size);
    };
    // The lengths differ from kind to kind, so the times of two kinds don't compare directly.
    switch (kind) {
    case 0: return repeated("1.2.3.4.5.6.7.8.9.10.", 4096);
    case 1: return repeated("a.", 8192);
    case 2: return repeated("1234567890", 16384);
    case 3: return repeated("abcdefghijklmnopqrstuvwxyz", 8192);
    default: return repeated("x_", 65536);
    }
}

// Called at the top of both benchmarks, outside the timed loops; ends the process instead of
// timing the tidy without its lexicons.
void loadLexicons() {
    WordFixes::prepare();
    if (WordFixes::tables().known.isEmpty()) {
        std::fprintf(stderr, "tidy_bench: no lexicons loaded; set QUORVANE_BUNDLE to build/Quorvane.app\n");
        std::exit(1);
    }
}

QStringList sentences() {
    const char* const dates[] = {"2024-03-05", "1999-12-31", "2010-07-14", "2023-01-09"};
    QStringList out;
    const int templates = sizeof kSentences / sizeof *kSentences;
    // The 25 templates come round 40 times each. The numbers repeat only every 97 steps, so a
    // template with "%1" gives a different sentence each time; one without marks repeats word for
    // word.
    for (int i = 0; out.size() < 1000; ++i) {
        // Runs from 2 to 98, so the number is never 1 and never has three digits.
        const int n = 2 + i % 97;
        // For i = 2 the third template becomes "In 1914 the company grew by 4% and hired 4 new
        // engineers." The years stay within 1900 to 2019, and "%3" has four digits for every i
        // below 1,000, which completes the phone number.
        out << QString::fromUtf8(kSentences[i % templates])
                   .replace("%1", QString::number(n))
                   .replace("%2", QString::number(1900 + (i * 7) % 120))
                   .replace("%3", QString::number(1000 + i))
                   .replace("%4", dates[i % 4]);
    }
    return out;
}

void TidySentences(benchmark::State& state) {
    loadLexicons();
    const QStringList input = sentences();
    // Done once before the loop, so its cost isn't in the time per sentence.
    WordFixes::noteDocument(input.join(' '));
    for (auto _ : state)
        for (const QString& s : input) benchmark::DoNotOptimize(TextTidy::apply(s));
    // The rate is sentences per second over all iterations, and kInvert turns it into seconds per
    // sentence: 1,000 sentences in 50 ms show as 50 microseconds.
    state.counters["per_sentence"] = benchmark::Counter(
        static_cast<double>(input.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(TidySentences)->Unit(benchmark::kMillisecond);

void TidyLongRun(benchmark::State& state) {
    loadLexicons();
    // Ordinary words stand on both sides of the run, parted from it by blanks. The string is built
    // before timing, so an iteration is one call of apply.
    const QString sentence = "The log holds " + longRun(state.range(0)) + " and nothing else.";
    for (auto _ : state) benchmark::DoNotOptimize(TextTidy::apply(sentence));
}
// Both ends of the range are included; 4 reaches the default case of longRun, so a new kind needs
// a case there and a wider range here.
BENCHMARK(TidyLongRun)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
