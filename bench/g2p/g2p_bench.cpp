// Loading the lexicons, phonemising 1,000 ordinary sentences once they are loaded, and
// phonemising sentences that hold one long run without a blank.
#include "g2p/Converter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

// The bundle's copy, as the app reads it: build/Quorvane.app/Resources beside build/bench.
const std::filesystem::path lexicons =
    std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "Quorvane.app" / "Resources";

// Ordinary prose, as the text tidier hands it over (numbers already spelled out), with the odd
// name no lexicon holds. Cycled to 1,000 sentences.
const char* const prose[] = {
    "The train was late again this morning, so I walked to the office.",
    "She opened the window and let the cold air into the room.",
    "Our meeting has been moved to Thursday afternoon at three o'clock.",
    "Could you send me the report before the end of the week?",
    "He said the results were better than anyone had expected.",
    "The children played in the garden until it started to rain.",
    "I don't think we should change the plan without asking Maria first.",
    "After dinner, they watched an old film and went to bed early.",
    "The new library opens next month, right beside the town hall.",
    "Please remember to lock the door when you leave the building.",
    "We spent the summer travelling through the mountains of northern Italy.",
    "The committee agreed that the budget needed another careful review.",
    "My grandmother's recipe uses butter, sugar, flour and a pinch of salt.",
    "It was the first time he had ever seen the ocean.",
    "The software update fixed most of the problems users reported.",
    "Nobody knew why the lights in the old house kept flickering.",
    "If the weather is good tomorrow, we'll have lunch by the river.",
    "The museum's collection includes paintings from the seventeenth century.",
    "They argued for hours but couldn't reach an agreement.",
    "Read the instructions carefully before you assemble the shelves.",
    "The doctor told him to drink more water and get some rest.",
    "Our neighbours, the Okonkwos, invited us over for a barbecue.",
    "The company announced record profits for the second quarter.",
    "A small dog was waiting patiently outside the bakery.",
    "Scientists believe the ancient forest covered most of the valley.",
    "He finally finished writing the novel he had started years ago.",
    "The bridge was closed because of the storm last night.",
    "Is this the right platform for the train to Edinburgh?",
    "We need to buy milk, eggs, bread and some fresh vegetables.",
    "Her voice was calm, but her hands were shaking slightly.",
    "The teacher asked everyone to write a short essay about friendship.",
    "Traffic on the motorway was unusually light for a Friday evening.",
    "The hotel staff were friendly and the rooms were spotless.",
    "I have never understood why people enjoy waking up so early.",
    "The garden looks beautiful in spring when the tulips are in bloom.",
    "Several witnesses described a tall man wearing a dark green coat.",
    "The orchestra performed Dvorak's ninth symphony to a full hall.",
    "He keeps his old letters in a wooden box under the bed.",
    "The printer on the third floor has run out of paper again.",
    "You can find more information on the council's website.",
};

// Heap bytes in use: what the lexicons keep, not what parsing them borrowed for a while.
double heapMegabytes() {
    // Blocks past malloc's mmap threshold are counted in hblkhd and not in uordblks, so the sum is
    // needed to see large tables as well as small allocations.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The table holds 40 sentences, so k % 40 starts it again at k = 40 and each sentence appears 25
// times in the 1,000.
std::vector<std::string> sentences() {
    std::vector<std::string> out;
    for (size_t k = 0; k < 1000; ++k) out.emplace_back(prose[k % std::size(prose)]);
    return out;
}

// One accent's gold and silver lexicons: time to read them, and the memory they keep.
void LoadLexicons(benchmark::State& state) {
    // Argument 1 picks the British accent, 0 the other one; the same convention holds in
    // Phonemize1000Sentences.
    const bool british = state.range(0) == 1;
    double kept = 0;
    for (auto _ : state) {
        // The baseline is taken anew in each iteration. The converter of the iteration before has
        // been destroyed by then, so its memory is not counted twice.
        const double before = heapMegabytes();
        const g2p::Converter converter(lexicons);
        // The one-letter call belongs to the timed work: loading that waits for the first use of
        // an accent still falls inside the iteration and before the second heap reading.
        benchmark::DoNotOptimize(converter.phonemize("a", british));
        // Read while the converter is still alive, since its destructor would give the memory
        // back. The counter shows the value of the last iteration.
        kept = heapMegabytes() - before;
    }
    state.counters["heap_MB"] = kept;
}
// The iteration count is fixed at three, which keeps the library from repeating a slow load until
// its minimum time is reached.
BENCHMARK(LoadLexicons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void Phonemize1000Sentences(benchmark::State& state) {
    const bool british = state.range(0) == 1;
    const g2p::Converter converter(lexicons);
    // Run once outside the loop so that first-use costs stay out of the per-sentence figure. It
    // must use the same accent as the loop.
    converter.phonemize("warm up the lexicons and espeak", british);
    const auto texts = sentences();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(converter.phonemize(text, british));
    // The rate is sentences times iterations over time, and kInvert turns it into seconds per
    // sentence: 10 passes in 2 s give 10,000 / 2 = 5,000 per second, shown as 200 microseconds.
    state.counters["per_sentence"] = benchmark::Counter(
        static_cast<double>(texts.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Phonemize1000Sentences)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A blank-less run: one long word, a snake-case name, a number.
std::string longRun(int64_t kind) {
    // Any kind other than 0 or 1 gives the digits.
    const std::string piece = kind == 0 ? "abcdefghijklmnopqrstuvwxyz" : kind == 1 ? "x_" : "1234567890";
    // The snake-case run is eight times as long as the others: 65,536 characters are 32,768 copies
    // of the two-character piece.
    const size_t size = kind == 1 ? 65536 : 8192;
    std::string out;
    while (out.size() < size) out += piece;
    // Whole pieces overshoot the size, so the tail is cut: 316 alphabets make 8,216 characters, of
    // which 8,192 stay.
    return out.substr(0, size);
}

// Times one sentence per iteration, with the accent flag always false. The sentence is built
// before the loop, so making the run costs nothing in the figure.
void PhonemizeLongRun(benchmark::State& state) {
    const g2p::Converter converter(lexicons);
    converter.phonemize("warm up the lexicons and espeak", false);
    const std::string sentence = "The log holds " + longRun(state.range(0)) + " and nothing else.";
    for (auto _ : state) benchmark::DoNotOptimize(converter.phonemize(sentence, false));
}
// DenseRange includes both ends, giving kinds 0, 1 and 2. A new kind in longRun() needs the upper
// end raised here.
BENCHMARK(PhonemizeLongRun)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
