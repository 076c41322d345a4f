// Sentences::split over about 1 MB of wrapped English prose with running page footers.
#include <QString>
#include <benchmark/benchmark.h>

#include "reading/Sentences.h"

namespace {

// Fills lines word by word and moves each full line to the text. The size test leaves out the
// pending line and runs between sentences, so the result ends somewhat above the size asked for.
QString prose(qsizetype bytes) {
    const QStringList sentences{
        "The river had risen during the night, and by morning the lower fields were under water.",
        "Dr. Alvarez, who had measured the flow since 1998, thought it would crest by noon.",
        "See Fig. 4 for the readings taken at each of the three bridges along the valley.",
        "Nobody in the village could remember a spring quite like this one; even the oldest farmers shook their heads.",
        "Still, the school stayed open, the bakery sold out of bread, and the buses ran almost on time.",
        "What would happen to the harvest if the rain kept falling for another week?",
    };
    QString text;
    QString line;
    int lineCount = 0, page = 1, k = 0;
    while (text.size() < bytes) {
        for (const QString& word : sentences[k++ % sentences.size()].split(' ')) {
            // The 1 stands for the joining blank, so a line holds at most 72 characters.
            if (line.size() + word.size() + 1 > 72) {
                text += line + "\n";
                line.clear();
                // Only wrapped lines count towards the 48, so a footer can fall in mid-sentence.
                // The first one carries page 2.
                if (++lineCount % 48 == 0) text += QString("Annals of the Valley Historical Society %1\n").arg(++page);
            }
            line += (line.isEmpty() ? "" : " ") + word;
        }
        // Nine sentences make a paragraph. With six in the list, successive paragraphs end on
        // different ones.
        if (k % 9 == 0) {
            text += line + "\n\n";
            line.clear();
        }
    }
    return text + line;
}

void BM_SplitOneMegabyte(benchmark::State& state) {
    const QString text = prose(1 << 20);
    size_t count = 0;
    for (auto _ : state) {
        const auto sentences = Sentences::split(text);
        count = sentences.size();
        benchmark::DoNotOptimize(sentences.data());
    }
    state.counters["sentences"] = static_cast<double>(count);
    // size() counts UTF-16 units, which equal bytes here because the prose is plain ASCII.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_SplitOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
