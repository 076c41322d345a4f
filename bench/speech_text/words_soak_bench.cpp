// Real text from this machine through the splitter and the tidier, once: how often each known
// misreading of words, short forms, paths and sentence ends still happens, and what the tidier
// costs per sentence (median and 99th percentile, in the thread's CPU time, so that a busy host
// does not count the time other programs took).
// Gather the text first with bench/speech_text/words-soak-corpus DIR, then run with
// QUORVANE_BUNDLE=build/Quorvane.app QV_SOAK_DIR=DIR (QV_SOAK_LIMIT caps the sentences,
// QV_SOAK_SLOW=N prints the N slowest sentences, QV_SOAK_SHOW=NAME the readings counted under
// each count whose name starts with NAME, such as "13").
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "reading/Sentences.h"
#include "reading/WrappedLines.h"
#include "speech_text/TextTidy.h"
#include "speech_text/WordFixes.h"

namespace {

using Pattern = QRegularExpression;

// Selections as a person makes them: up to about 3,000 characters of a file, cut at blank lines.
QStringList selections() {
    const QString dir = qEnvironmentVariable("QV_SOAK_DIR");
    if (dir.isEmpty()) {
        std::fprintf(stderr, "words_soak_bench: set QV_SOAK_DIR to a folder made by words-soak-corpus\n");
        std::exit(1);
    }
    QStringList out;
    for (const QString& name : QDir(dir).entryList({"*.txt"}, QDir::Files, QDir::Name)) {
        QFile f(QDir(dir).filePath(name));
        // A file that cannot be opened is left out with no message, so the figures cover only the
        // files that opened.
        if (!f.open(QIODevice::ReadOnly)) continue;
        QString chunk;
        // A line holding nothing but spaces or tabs parts paragraphs just as an empty one does.
        for (const QString& paragraph : QString::fromUtf8(f.readAll()).split(Pattern("\n[ \t]*\n"))) {
            chunk += paragraph + "\n\n";
            // The size is tested after the paragraph has gone in, so no paragraph is cut: 2,900
            // characters followed by a paragraph of 500 go out as one chunk of 3,402, its two
            // added newlines included.
            if (chunk.size() < 3000) continue;
            out << chunk;
            chunk.clear();
        }
        // What is left at the end of a file goes out however short it is, so a chunk does not run
        // on into the next file.
        if (!chunk.isEmpty()) out << chunk;
    }
    return out;
}

// Tallies keyed by name. The map prints them in text order, so "10 ..." comes before "8 ...", and
// a name that was not counted has no row at all: a missing row means zero.
struct Counts {
    std::map<std::string, qint64> classes;
    // Matched as plain text from the start of a name, so "1" picks the names from 10 to 15
    // together. Unset or empty prints no readings, though they are still counted.
    QString show = qEnvironmentVariable("QV_SOAK_SHOW");
    void add(const char* name, qint64 n = 1) { classes[name] += n; }
    // A wrong reading, printed when asked for.
    void wrong(const char* name, const QString& in, const QString& out) {
        add(name);
        if (!show.isEmpty() && QString(name).startsWith(show))
            std::printf("%s\n  %s\n  %s\n", name, in.toUtf8().constData(), out.toUtf8().constData());
    }
};

// Breaks the splitter makes where no sentence ends.
void countBreaks(const std::vector<Sentence>& sentences, Counts& counts) {
    // The short form must stand at the start of the sentence or after a blank or an opening
    // bracket, and its full stop must end the sentence: "see Fig." matches, "config." does not.
    static const Pattern shortForm(
        R"((?:^|[\s(])(?:[A-Z]|U\.S|vs|Fig|No|a\.m|p\.m|Mr|Mrs|Dr|Gen|Col|Lt|Capt|Gov|Sen|Rep)\.$)");
    // Written as k + 1 < size because size() - 1 on an empty list would wrap round to a huge
    // unsigned number.
    for (size_t k = 0; k + 1 < sentences.size(); ++k) {
        const QString& a = sentences[k].text;
        const QString& b = sentences[k + 1].text;
        // "a != b" cut after the exclamation mark leaves one sentence ending in "!" and the next
        // beginning with "=".
        if (a.endsWith('!') && b.startsWith('=')) counts.wrong("10 != split", a, b);
        // Only a capital or a digit at the start of the next sentence counts, as in "Mr." then
        // "Smith" or "Fig." then "3". The test for empty comes first because b[0] needs a
        // character.
        if (!b.isEmpty() && (b[0].isUpper() || b[0].isDigit()) && shortForm.match(a).hasMatch())
            counts.wrong("9 break after a short form", a, b);
    }
}

// Compares one sentence with its reading. The "seen" counts say how many sentences or words could
// have gone wrong, which gives the wrong counts beside them something to be measured against.
void countReadings(const QString& in, const QString& out, Counts& counts) {
    static const Pattern wrongHalves(
        R"(\b(?:con fig|names paces|valid ator|format ter|in odes|serv ant|par ams|lib d bus)\b)",
        Pattern::CaseInsensitiveOption);
    static const Pattern mount(R"(\[MT\]\(|\bmount safe\b)", Pattern::CaseInsensitiveOption);
    // Three shapes count as a path: a start of ./ or ../, a slash with a file extension later on,
    // or a known folder name before a slash. "src/main.cpp" matches and "and/or" does not.
    static const Pattern path(
        R"((?:^|\s)(?:\.\.?/|[\w.\-]+/[\w.\-/]*\.[A-Za-z]\w{0,4}\b|(?:src|lib|debian|usr|doc|bin)/\w))");
    static const Pattern pathSaidOr(R"(\w or \w)");
    static const Pattern shortForms(
        R"(\b(?:Gov|Sen|Rep|Gen|Lt|Col|Capt)\.\s[A-Z]|\b[Ee]xt\.\s?\d|\bRm\.?\s?\d|\bBldg\b|\bca\.\s?1\d00\b)");
    // Looked for in the reading, where the full stop may be gone. The last choice catches a year
    // read as a plain number, "circa one thousand four hundred" for "ca. 1400".
    static const Pattern shortFormsLeft(R"(\b(?:Gov|Sen|Rep|Gen|Lt|Col|Capt|ext|Ext|Rm|Bldg)\b|circa one thousand)");
    static const Pattern mixedCase(R"((?<![\w#])(?:[A-Z]{1,2}[A-Z][a-z]{2,}\w*|[a-z]{2,}[A-Z]{2,}|[CF]#)(?!\w))");
    // At least two numeral letters are asked for, so "Type C" is not taken for a numeral. The same
    // pattern serves the sentence and its reading.
    static const Pattern roman(
        R"((?:\b(?:[Pp]art|[Tt]ype|[Cc]hapter|[Bb]owl|[Cc]lass|[Pp]hase|[Ss]tage|[Gg]rade)\s+[IVXLC]{2,7}\b|\b[IVXLC]{2,7}(?:th)?\s+centur))");
    for (auto it = wrongHalves.globalMatch(out); it.hasNext();) {
        // The words found become part of the name, in lower case, so each wrong split has its own
        // row and "Con fig" adds to "con fig".
        const std::string name = "13 " + it.next().captured().toLower().toStdString();
        counts.wrong(name.c_str(), in, out);
    }
    if (in.contains("MT-Safe") || in.contains("MT-Unsafe")) {
        counts.add("13 MT- seen");
        if (mount.match(out).hasMatch()) counts.wrong("13 MT read mount", in, out);
    }
    if (path.match(in).hasMatch()) {
        counts.add("11 paths seen");
        // The text may hold an "or" of its own, so only a surplus is wrong: "this or that in
        // src/main.cpp" has one, and a reading with "src or main" has two.
        if (out.count(pathSaidOr) > in.count(pathSaidOr)) counts.wrong("11 path read with or", in, out);
    }
    if (shortForms.match(in).hasMatch()) {
        counts.add("8 short forms seen");
        if (shortFormsLeft.match(out).hasMatch()) counts.wrong("8 short form left", in, out);
    }
    for (auto it = mixedCase.globalMatch(in); it.hasNext();) {
        const QString word = it.next().captured();
        counts.add("14 mixed-case words seen");
        QString letters;
        // Builds what a letter-by-letter reading looks like: "macOS" gives "M A C O S".
        for (QChar c : word)
            if (c.isLetter()) letters += QString(c.toUpper()) + " ";
        if (out.contains(letters.trimmed()) || (word.endsWith('#') && !out.contains("sharp")))
            counts.wrong("14 spelled out", word, out);
    }
    if (roman.match(in).hasMatch()) {
        counts.add("15 numerals seen");
        if (roman.match(out).hasMatch()) counts.wrong("15 numeral left", in, out);
    }
}

// A line of the Bold view with one or two words.
qint64 stubs(const QString& text) {
    // Blank lines have no words and do not count: "a", an empty line, "b c" and "d e f" give 2.
    qint64 n = 0;
    for (const QString& line : text.split('\n')) {
        const qsizetype words = line.split(' ', Qt::SkipEmptyParts).size();
        n += words == 1 || words == 2;
    }
    return n;
}

double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Takes a copy, so sorting leaves the caller's list in order. The rank is cut to a whole number:
// 150 values at 0.99 give index 148, the second largest. The cap keeps p = 1 inside the list.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void WordsSoak(benchmark::State& state) {
    WordFixes::prepare();
    if (WordFixes::tables().known.isEmpty()) {
        std::fprintf(stderr, "words_soak_bench: no lexicons loaded; set QUORVANE_BUNDLE to build/Quorvane.app\n");
        std::exit(1);
    }
    const QStringList chunks = selections();
    const qint64 limit = qEnvironmentVariableIntValue("QV_SOAK_LIMIT");
    for (auto _ : state) {
        Counts counts;
        std::vector<double> ms;
        std::vector<std::pair<double, QString>> slowest;
        const size_t slow = static_cast<size_t>(qEnvironmentVariableIntValue("QV_SOAK_SLOW"));
        qint64 lines = 0, paragraphs = 0, stubsBefore = 0, stubsAfter = 0;
        for (const QString& chunk : chunks) {
            // Tested between chunks, so the one begun is finished: with a limit of 100 and 95
            // sentences done, a chunk of 30 brings the total to 125. Zero or unset means no limit.
            if (limit > 0 && static_cast<qint64>(ms.size()) >= limit) break;
            // The joined text is used for the line figures alone; the splitter is given the chunk
            // as it was read.
            const QString joined = WrappedLines::join(chunk);
            lines += chunk.count('\n');
            paragraphs += joined.count('\n');
            stubsBefore += stubs(chunk);
            stubsAfter += stubs(joined);
            const std::vector<Sentence> sentences = Sentences::split(chunk);
            countBreaks(sentences, counts);
            // Given the whole chunk before its first sentence is tidied, and outside the timed
            // stretch, so its cost is not in the figures.
            WordFixes::noteDocument(chunk);
            for (const Sentence& s : sentences) {
                const double start = threadMilliseconds();
                const QString out = TextTidy::apply(s.text);
                // The time is taken before the list grows, so only the tidier's call and its
                // result are measured.
                ms.push_back(threadMilliseconds() - start);
                if (slow > 0) {
                    slowest.emplace_back(ms.back(), s.text);
                    // Lets the list grow to four times the number wanted before cutting it back,
                    // so it stays small without a sort per sentence: for 10 wanted, the 41st entry
                    // triggers a cut to the slowest 10.
                    if (slowest.size() > 4 * slow) {
                        std::partial_sort(slowest.begin(), slowest.begin() + slow, slowest.end(),
                                          [](const auto& a, const auto& b) { return a.first > b.first; });
                        slowest.resize(slow);
                    }
                }
                countReadings(s.text, out, counts);
            }
        }
        state.counters["sentences"] = static_cast<double>(ms.size());
        state.counters["median_ms"] = percentile(ms, 0.5);
        state.counters["p99_ms"] = percentile(ms, 0.99);
        std::printf("sentences %zu, tidy per sentence median %.3f ms, p99 %.3f ms\n", ms.size(), percentile(ms, 0.5),
                    percentile(ms, 0.99));
        std::printf("line breaks %lld, kept after the wrap join %lld; one- or two-word lines %lld, after %lld\n",
                    static_cast<long long>(lines), static_cast<long long>(paragraphs),
                    static_cast<long long>(stubsBefore), static_cast<long long>(stubsAfter));
        for (const auto& [name, n] : counts.classes)
            std::printf("%-32s %lld\n", name.c_str(), static_cast<long long>(n));
        // Since the last cut the list may hold unsorted extras, so it is put in order once more
        // before the first ones are printed.
        std::sort(slowest.begin(), slowest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t k = 0; k < std::min(slow, slowest.size()); ++k)
            std::printf("%.2f ms: %s\n", slowest[k].first, slowest[k].second.left(200).toUtf8().constData());
    }
}
// One pass is fixed here because the library would otherwise pick the number of passes itself, and
// each pass prints its whole report.
BENCHMARK(WordsSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
