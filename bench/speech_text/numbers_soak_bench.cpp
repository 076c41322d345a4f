// Real-text soak for the number readings: the sentences of this machine's manual pages, change
// logs, licences and READMEs go through TextTidy::apply; for each class of written numbers the
// tool counts the sentences that hold its shape and those whose reading still shows the wrong
// reading, and gives the tidy time per sentence (median and p99 of each sentence's fastest of
// three runs). Run with QUORVANE_BUNDLE set to build/Quorvane.app. Arguments: folders or files to
// read (default /usr/share/doc and /usr/share/man); "--say" reads one sentence a line from
// standard input and prints its reading; "--show NAME" prints the sentences still wrong for that
// class ("all": for every class).
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

#include "platform/Unicode.h"
#include "speech_text/TextTidy.h"
#include "speech_text/WordFixes.h"

namespace {

// A cap that ends the whole walk: realSentences returns as soon as its list is this long, and
// files later in path order are then never opened.
constexpr qsizetype kSentences = 213'000;
// For a plain file this bounds the size on disk, and a larger one is skipped whole. For a .gz file
// four times this bounds the unpacked bytes, and a longer one is cut there.
constexpr qint64 kLargestFile = 2 * 1024 * 1024;

// A class is still read wrongly in a sentence when its reading matches `wrong`, or, for a class
// with a word of its own (`said`: "to" for a range), when the reading holds fewer new such words
// than the sentence holds shapes.
struct Class {
    // Also the name that "--show" is compared with.
    const char* name;
    QRegularExpression shape;  // in the written sentence
    QRegularExpression wrong;  // in its reading
    // An empty pattern turns this test off, and the class then rests on `said` alone.
    QRegularExpression said = {};
    // Counts sentences, not matches: two ranges in one sentence add one here. `left` grows only
    // after `hits` has, so it can't exceed it.
    qsizetype hits = 0;
    qsizetype left = 0;

    // main calls this only once `shape` has matched `written`, so the count of shapes below is at
    // least one.
    bool readWrongly(const QString& written, const QString& reading) const {
        // An empty pattern matches every string, so without the isEmpty test each class that has
        // no wrong reading would fail on every sentence.
        if (wrong.isValid() && !wrong.pattern().isEmpty() && wrong.match(reading).hasMatch()) return true;
        if (said.pattern().isEmpty()) return false;
        const auto count = [](const QRegularExpression& re, const QString& s) {
            qsizetype n = 0;
            for (auto it = re.globalMatch(s); it.hasNext(); it.next()) ++n;
            return n;
        };
        // Words the sentence already had are taken off first. "Pages 3-5 and 7-9 to print" holds
        // two ranges and one "to"; read with three "to", 3 - 1 = 2 is enough, but with two, 2 - 1
        // = 1 is below 2 and the reading counts as wrong.
        return count(said, reading) - count(said, written) < count(shape, written);
    }
};

// A bare alternation, as is kDigitWords: a pattern that uses either must put it inside a group, or
// the "|" would split the whole pattern.
const QString kMonths = "January|February|March|April|May|June|July|August|September|October|November|December";
const QString kDigitWords = "zero|one|two|three|four|five|six|seven|eight|nine";

// The shapes overlap, so one sentence may count in several classes. For "version 3.12" the class
// "version-two-part" matches the shape, and a reading with "point one two" is wrong while one with
// "point twelve" passes.
std::vector<Class> classes() {
    const auto re = [](const QString& p) { return QRegularExpression(p); };
    // Each row gives name, shape, wrong and, where the class has one, said. The "inch-mark" shape
    // is anchored at the start and allows no earlier quote mark, so it counts at most once a
    // sentence and one new "inch" satisfies it.
    return {
        {"phone",
         re(R"(\(\d{3}\)\s?\d{3}-\d{4}\b|(?<![\w+])\+\d{1,3}(?:[ .-]\d{1,4}){2,5}\b|(?<![\w.])\d{3}\.\d{3}\.\d{4}\b|)"
            R"(\b(?:[Cc]all|[Dd]ial)\s+(?:112|999|911)\b|\b(?i:phone|tel|call|fax)\W+\d{3}-\d{4}\b)"),
         re(R"(\b(?:hundred|thousand|million|billion)\b|\bpoint\b)")},
        {"range",
         re(R"((?<![\w.,:/-])\d{1,4}-\d{1,4}(?![\w.,:/-])|\b(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)-(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)\b)"),
         re(""), re(R"(\bto\b)")},
        {"date-slash-dot",
         re(R"((?<![\d/.])(?:0?[1-9]|[12]\d|3[01])[/.](?:0?[1-9]|[12]\d|3[01])[/.](?:19|20)\d\d(?![\d/.]))"),
         re("\\b(?:" + kDigitWords + ") (?:" + kDigitWords + ")\\b|\\bout of\\b|\\bover\\b")},
        {"day-leading-zero", re(R"(\b0[1-9]\s+(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec))"),
         re("\\bzero (?:" + kDigitWords + ") (?:" + kMonths + ")\\b")},
        {"weekday",
         re(R"(\b(?:Mon|Tue|Tues|Wed|Thu|Thur|Thurs|Fri|Sat|Sun),?\s+(?:\d|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec))"),
         re(R"(\b(?:Mon|Tues?|Wed|Thu(?:rs?)?|Fri|Sat|Sun)\b)")},
        {"day-after-month", re("\\b(?:" + kMonths + R"()\s+\d{1,2}(?![\d:.]\d|\w))"),
         re("\\b(?:" + kMonths + ")\\s+(?:" + kDigitWords +
            R"(|ten|eleven|twelve|\w+teen|twenty|thirty)\b(?! first| second| third| \w+th\b))")},
        {"score",
         re(R"((?<![\d/.,])\d+(?:\.\d+)?/(?:5|10)(?![\d/]|[.,]\d)|[$£€]\d+(?:\.\d+)?/(?:hour|hr|day|week|month|year|yr))"),
         re(R"(\btenths?\b|\bfifths?\b|point \w+ (?:five|ten)\b| or (?:hour|hr|day|week|month|year|yr)\b)")},
        {"inch-mark", re(R"(^[^"]*(?<![\w."])\d+(?:\.\d+)?"(?![\w"]))"), re(""), re(R"(\binch(?:es)?\b)")},
        {"mixed-number", re(R"(\b\d+\s+\d/\d{1,2}\b|[½¼¾⅓⅔]\s*(?:tbsp|tsp)\b|\bfl\.?\s?oz\b)"),
         re(R"(\b(?:one|two|three|four|five|six|seven|eight|nine) (?:one|a) (?:half|third|quarter)|\bT B S P\b|\bT S P\b|\bF L\b|\bfl\b)")},
        {"unit-symbol", re(R"(\d\s(?:s|W|V)\b(?![.']\w)|\d\s?(?:Ah|mAh|mi|lm|gal|kn|Wh)\b)"),
         re(R"(\b(?:[a-z]+) (?:s|W|V|A h|m A h|mi|lm|gal|kn|W h)\b)")},
        {"currency-sign", re(R"([¥¢§©]|\$0\.\d\d\b)"), re(R"([¥¢§©]|\bzero dollars\b)")},
        {"scale-suffix", re(R"((?<![\w$£€₹.])\d+(?:\.\d+)?(?:k|K|m|M|bn|mn)\s+[a-z]+s\b)"),
         re(R"(\b[a-z]+ (?:k|K|m|M|b n|m n)\b)")},
        {"meridiem", re(R"(\d\s?(?:am|pm|AM|PM)\b)"), re(R"(\b(?:am|pm)\b)")},
        {"debian-epoch", re(R"((?<![\w.:])\d{1,2}:\d[\w+~]*\.[\w.+~]*-[\w.+~]*\w)"), re(""), re(R"(\bcolon\b)")},
        {"version-two-part",
         re(R"(\b(?:[Vv]ersion|[Rr]elease)\s+\d+\.\d{2,}(?![\d.])|\bv\d+\.\d{2,}(?![\d.])|(?<=[a-z] )[A-Z][A-Za-z]+ \d+\.\d{2,}(?![\d.]|\s?%))"),
         re(R"(\bpoint (?:one|two|three|four|five|six|seven|eight|nine) (?:)" + kDigitWords + ")\\b")},
        {"ordinal-separator", re(R"(\b\d{1,3}(?:,\d{3})+(?:st|nd|rd|th)\b)"),
         re(R"(\bzeroth\b|, \w+(?:st|nd|rd|th)\b)")},
        {"year-no-cue",
         re(R"((?:\b(?:was|is|were|[Cc]opyright|\([Cc]\))|©)\s+(?:1[89]|20)[1-9]\d\s+[a-z]|)"
            R"(\b(?:1[89]|20)[1-9]\d\s+(?:then|and|or|but|when|while|ago|by)\b)"),
         re(R"(\bone thousand (?:eight|nine) hundred|\btwo thousand (?:ten|eleven|twelve|\w+teen|\w+ty))")},
        {"number-sign", re(R"((?:^|[\s(])#\d)"), re(""), re(R"(\bnumber\b)")},
    };
}

// Gives an empty string for a file that can't be opened, is too large or holds a zero byte; the
// caller then finds no paragraphs in it and moves on.
QString readFile(const QString& path) {
    QByteArray bytes;
    if (path.endsWith(".gz")) {
        gzFile in = gzopen(QFile::encodeName(path).constData(), "rb");
        if (!in) return {};
        char buffer[65536];
        // gzread gives 0 at the end and a negative number on an error; both stop the loop, and
        // what was unpacked before is kept. The size is tested before each append, so the text can
        // pass the limit by less than one buffer.
        for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0 && bytes.size() < kLargestFile * 4;)
            bytes.append(buffer, n);
        gzclose(in);
    } else {
        QFile f(path);
        // The size is looked at before opening, so an oversized file costs no read.
        if (f.size() > kLargestFile || !f.open(QIODevice::ReadOnly)) return {};
        bytes = f.readAll();
    }
    if (bytes.contains('\0')) return {};  // not text
    // Bytes that aren't valid UTF-8 become replacement characters, so a text in another encoding
    // is still used.
    return QString::fromUtf8(bytes);
}

// The running text of a manual page: requests dropped, font changes and escapes removed.
QString manText(const QString& source) {
    // The bracketed and two-letter forms stand before the single character, which would otherwise
    // take just the "[" or "(" and leave the rest of the font name in the text.
    static const QRegularExpression fonts(R"(\\f(?:\[[^\]]*\]|\(..|.))");
    static const QRegularExpression named(R"(\\\(..|\\\[[^\]]*\]|\\[&|^%:])");
    QStringList out;
    for (QString line : source.split('\n')) {
        // A heading or paragraph request becomes an empty line, which is where realSentences cuts
        // paragraphs. Words on the request's own line, such as a section title, go with it.
        if (line.startsWith(".SH") || line.startsWith(".SS") || line.startsWith(".PP") || line.startsWith(".P") ||
            line.startsWith(".TP") || line.startsWith(".IP") || line.startsWith(".LP")) {
            out << "";
            continue;
        }
        // These two requests carry running text as their argument, so only the three leading
        // characters go. Any other line that opens with a control character is dropped whole,
        // words included.
        if (line.startsWith(".B ") || line.startsWith(".I "))
            line = line.mid(3);
        else if (line.startsWith('.') || line.startsWith('\''))
            continue;
        // "\e" must come last, since it makes a new backslash: "\efB" ends as the literal "\fB",
        // but turned first it would look like a font change and vanish.
        line.replace(fonts, "").replace(named, "").replace("\\-", "-").replace("\\e", "\\");
        out << line;
    }
    return out.join('\n');
}

// The suffix is what follows the last dot, so a packed file is judged as "gz" and a name without a
// dot passes. Links are left out, so a page with several linked names isn't read once for each.
bool readable(const QFileInfo& file) {
    static const QStringList skipped{"html", "htm", "png", "gif", "jpg", "svg",  "pdf", "js", "css", "py", "pl",
                                     "c",    "h",   "cpp", "pp",  "pas", "json", "xml", "el", "sh",  "rb", "tcl"};
    const QString suffix = file.suffix().toLower();
    return !skipped.contains(suffix) && file.isFile() && !file.isSymLink();
}

// Paragraphs (blank-line separated) of every readable file, cut into sentences.
QStringList realSentences(const QStringList& roots) {
    QStringList paths;
    for (const QString& root : roots) {
        // A file named on the command line is taken as it is, without the test in readable().
        if (QFileInfo(root).isFile()) {
            paths << root;
            continue;
        }
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (readable(it.fileInfo())) paths << path;
        }
    }
    // The directory walk has no fixed order. Sorting makes the cap on sentences fall at the same
    // place on each run over the same files.
    std::sort(paths.begin(), paths.end());
    QStringList out;
    for (const QString& path : paths) {
        QString text = readFile(path);
        if (path.contains("/man/")) text = manText(text);
        for (const QString& paragraph : text.split(QRegularExpression(R"(\n\s*\n)"), Qt::SkipEmptyParts)) {
            // Folds line breaks and runs of blanks into one space, so a sentence wrapped over
            // several lines stays whole. The ranges below are offsets into this string, not into
            // the paragraph.
            const QString joined = paragraph.simplified();
            for (const platform::TextRange& r : platform::Unicode::sentenceRanges(joined)) {
                const QString sentence = joined.mid(r.location, r.length).trimmed();
                if (sentence.size() < 2 || sentence.size() > 2000) continue;
                out << sentence;
                // Equality is enough because sentences are added one at a time.
                if (out.size() == kSentences) return out;
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList roots;
    QString show;
    bool say = false;
    for (int i = 1; i < argc; ++i) {
        if (QString(argv[i]) == "--say")
            say = true;
        else if (QString(argv[i]) == "--show" && i + 1 < argc)
            show = argv[++i];
        else
            roots << QString::fromLocal8Bit(argv[i]);
    }
    if (roots.isEmpty()) roots = {"/usr/share/doc", "/usr/share/man"};
    WordFixes::prepare();
    // Stops here, before "--say" as well, so that no reading or time is reported without the
    // lexicons.
    if (WordFixes::tables().known.isEmpty()) {
        std::fprintf(stderr, "numbers_soak: no lexicons loaded; set QUORVANE_BUNDLE to build/Quorvane.app\n");
        return 1;
    }
    if (say) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) return 1;
        while (!in.atEnd())
            std::printf("%s\n", qPrintable(TextTidy::apply(QString::fromUtf8(in.readLine()).trimmed())));
        return 0;
    }
    const QStringList sentences = realSentences(roots);
    std::vector<Class> table = classes();
    std::vector<double> times;
    times.reserve(sentences.size());
    for (const QString& s : sentences) {
        // The fastest of three runs: on a busy host one run's time is mostly the scheduler's.
        QString said;
        double fastest = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            said = TextTidy::apply(s);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The first run sets the value: `fastest` starts at 0, and a plain minimum would stay
            // there.
            fastest = run == 0 ? ms : std::min(fastest, ms);
        }
        times.push_back(fastest);
        // Judges the reading left by the last of the three runs, against every class in turn.
        for (Class& c : table) {
            if (!c.shape.match(s).hasMatch()) continue;
            ++c.hits;
            if (!c.readWrongly(s, said)) continue;
            ++c.left;
            if (show == c.name || show == "all")
                std::printf("[%s] %s\n  -> %s\n", c.name, qPrintable(s), qPrintable(said));
        }
    }
    std::sort(times.begin(), times.end());
    // Takes the sorted time at the rounded-down index: of 1,000 times, the median is number 499
    // and p99 number 989, counted from 0. The empty test comes first because size() - 1 would wrap
    // round on an empty list.
    const auto at = [&](double q) { return times.empty() ? 0.0 : times[static_cast<size_t>(q * (times.size() - 1))]; };
    std::printf("%lld sentences; tidy per sentence median %.3f ms, p99 %.3f ms\n",
                static_cast<long long>(sentences.size()), at(0.5), at(0.99));
    std::printf("%-20s %8s %8s\n", "class", "shape", "wrong");
    for (const Class& c : table)
        std::printf("%-20s %8lld %8lld\n", c.name, static_cast<long long>(c.hits), static_cast<long long>(c.left));
    // Wrong readings don't change the exit status; they show only in the table.
    return 0;
}
