// The reading panel with texts of 1 KB to 5 MB: presenting them in Bold view and in Follow
// along (up to the first picture of the panel), and on the whole text, written and laid out,
// moving the lit sentence, a click's hit test, a click and a scroll as the user makes them (up to
// the next picture) and a resize, in the middle of the text. Run on a desktop session
// (scripts/session-start).
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bold_view/BoldPanel.h"
#include "reading/Prefs.h"

namespace {

// Paragraphs of ordinary sentences, repeated up to about `bytes` characters.
QString textOf(qsizetype bytes) {
    const QString paragraph = QStringLiteral(
        "Reading is a skill we keep sharpening all our lives. Each word starts with a few letters in bold, "
        "so the eye finds its footing quickly and moves on. When the voice reads along, the sentence being "
        "heard lights up, and the rest of the page steps back a little.\n");
    QString text;
    text.reserve(bytes + paragraph.size());
    while (text.size() < bytes) text += paragraph;
    return BoldText::tidy(text);
}

struct Shown {
    QString text;
    std::vector<Sentence> sentences;
    explicit Shown(qsizetype bytes) : text(textOf(bytes)), sentences(Sentences::split(text)) {}
};

// Until the whole text is written into the view and laid out: the last paragraph has its lines
// (asking for them would lay all of it out at once).
void untilLaidOut(const BoldPanel& panel, const Shown& shown) {
    const auto laidOut = [&] {
        const QTextDocument* document = panel.textView()->document();
        return document->characterCount() == shown.text.size() + 1 && document->lastBlock().layout()->lineCount() > 0;
    };
    while (!laidOut()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Presented in Follow along with a sentence lit, whole, laid out and scrolled to the sentence, as a
// user finds it a few seconds later.
void presentWhole(BoldPanel& panel, const Shown& shown, int sentence) {
    panel.present(shown.text, shown.sentences, BoldPanel::Mode::follow, 0.45, 20, 1.0);
    panel.setFollowState(BoldPanel::FollowState::playing(sentence));
    untilLaidOut(panel, shown);
    QElapsedTimer scrolling;
    scrolling.start();
    while (scrolling.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
int middleOf(const Shown& shown) { return static_cast<int>(shown.sentences.size()) / 2; }

// The parts of a present: finding the word starts, writing the document, laying it out.
void Attribute(benchmark::State& state) {
    const QString text = textOf(state.range(0));
    const BoldText::Style style{0.45, 20, 1.4, QStringLiteral("system")};
    for (auto _ : state) benchmark::DoNotOptimize(BoldText::attributed(text, style, std::nullopt));
}

void Write(benchmark::State& state) {
    const BoldText::StyledText styled =
        BoldText::attributed(textOf(state.range(0)), {0.45, 20, 1.4, QStringLiteral("system")}, std::nullopt);
    for (auto _ : state) {
        QTextDocument document;
        styled.writeTo(document, platform::Look::light, document.rootFrame()->frameFormat());
    }
}

void Layout(benchmark::State& state) {
    const BoldText::StyledText styled =
        BoldText::attributed(textOf(state.range(0)), {0.45, 20, 1.4, QStringLiteral("system")}, std::nullopt);
    for (auto _ : state) {
        QTextDocument document;
        styled.writeTo(document, platform::Look::light, document.rootFrame()->frameFormat());
        document.setTextWidth(620);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}

// The shell keeps one panel and presents each text in it.
void Present(benchmark::State& state, BoldPanel::Mode mode) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    panel.present(QStringLiteral("A first text."), Sentences::split(QStringLiteral("A first text.")), mode, 0.45, 20,
                  1.0);
    for (auto _ : state) {
        panel.present(shown.text, shown.sentences, mode, 0.45, 20, 1.0);
        if (mode == BoldPanel::Mode::follow) panel.setFollowState(BoldPanel::FollowState::playing(0));
        benchmark::DoNotOptimize(panel.grab());
    }
    state.SetBytesProcessed(state.iterations() * shown.text.size());
}
void PresentView(benchmark::State& state) { Present(state, BoldPanel::Mode::view); }
void PresentFollow(benchmark::State& state) { Present(state, BoldPanel::Mode::follow); }

// A present and what it leaves to the event loop (the text written and laid out whole), with the
// longest time the event loop went without a turn: what a click, a scroll or a bus call waits.
// Follow along lights its first sentence, as a start does, or its middle one, as a read picked up
// there does.
void UntilWhole(benchmark::State& state, BoldPanel::Mode mode, bool fromMiddle = false) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    panel.present(QStringLiteral("A first text."), Sentences::split(QStringLiteral("A first text.")),
                  BoldPanel::Mode::view, 0.45, 20, 1.0);
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer turn;
        QTimer ticker;
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
            turn.restart();
        });
        turn.start();
        ticker.start();
        panel.present(shown.text, shown.sentences, mode, 0.45, 20, 1.0);
        if (mode == BoldPanel::Mode::follow)
            panel.setFollowState(BoldPanel::FollowState::playing(fromMiddle ? middleOf(shown) : 0));
        untilLaidOut(panel, shown);
        longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
    }
    state.counters["longest_stall_ms"] = longest;
}
void PresentUntilWhole(benchmark::State& state) { UntilWhole(state, BoldPanel::Mode::view); }
void PresentFollowUntilWhole(benchmark::State& state) { UntilWhole(state, BoldPanel::Mode::follow); }
void PresentFollowFromMiddleUntilWhole(benchmark::State& state) { UntilWhole(state, BoldPanel::Mode::follow, true); }

// Each step lights the next sentence and draws the panel.
void MoveHighlight(benchmark::State& state) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    presentWhole(panel, shown, 0);
    int next = 0;
    for (auto _ : state) {
        panel.setFollowState(BoldPanel::FollowState::playing(next));
        next = (next + 97) % static_cast<int>(shown.sentences.size());
        benchmark::DoNotOptimize(panel.grab());
    }
}

void HitTest(benchmark::State& state) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    presentWhole(panel, shown, middleOf(shown));
    const QPoint middle = panel.textView()->viewport()->rect().center();
    for (auto _ : state) benchmark::DoNotOptimize(panel.textView()->glyphIndexAt(middle));
}

// A click on a word of the shown page, pressed and released, then the picture it leaves.
void Click(benchmark::State& state) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    presentWhole(panel, shown, middleOf(shown));
    QWidget* viewport = panel.textView()->viewport();
    const QPointF at(viewport->width() / 2.0, 40);
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        benchmark::DoNotOptimize(panel.grab());
    }
}

// A page down and back up, each with its picture.
void Scroll(benchmark::State& state) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    presentWhole(panel, shown, middleOf(shown));
    QScrollBar* scroll = panel.textView()->verticalScrollBar();
    for (auto _ : state) {
        scroll->setValue(scroll->value() + scroll->pageStep());
        benchmark::DoNotOptimize(panel.grab());
        scroll->setValue(scroll->value() - scroll->pageStep());
        benchmark::DoNotOptimize(panel.grab());
    }
}

void Resize(benchmark::State& state) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    presentWhole(panel, shown, middleOf(shown));
    int width = panel.width();
    for (auto _ : state) {
        width = width == 700 ? 760 : 700;
        panel.resize(width, panel.height());
        benchmark::DoNotOptimize(panel.grab());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int bytes : {1'000, 20'000, 200'000, 2'000'000, 5'000'000}) b->Arg(bytes);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(Attribute)->Apply(Sizes);
BENCHMARK(Write)->Apply(Sizes);
BENCHMARK(Layout)->Apply(Sizes);
BENCHMARK(PresentView)->Apply(Sizes);
BENCHMARK(PresentFollow)->Apply(Sizes);
BENCHMARK(PresentUntilWhole)->Apply(Sizes)->Iterations(1);
BENCHMARK(PresentFollowUntilWhole)->Apply(Sizes)->Iterations(1);
BENCHMARK(PresentFollowFromMiddleUntilWhole)->Apply(Sizes)->Iterations(1);
BENCHMARK(MoveHighlight)->Apply(Sizes);
BENCHMARK(HitTest)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Click)->Apply(Sizes);
BENCHMARK(Scroll)->Apply(Sizes);
BENCHMARK(Resize)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    // A private home, so the preferences read and written are not the user's.
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/.config");
    qputenv("XDG_STATE_HOME", home.path().toUtf8() + "/.local/state");
    QApplication app(argc, argv);
    Prefs::registerDefaults();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
