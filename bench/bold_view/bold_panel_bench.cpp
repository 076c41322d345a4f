// The reading panel with texts of 1 KB to 2 MB: presenting them in Bold view and in Follow
// along (up to the first picture of the panel), moving the lit sentence, a click's hit test and
// a resize. Run on a desktop session (scripts/session-start).
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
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
    panel.present(QStringLiteral("A first text."), Sentences::split(QStringLiteral("A first text.")), mode, 0.45, 20, 1.0);
    for (auto _ : state) {
        panel.present(shown.text, shown.sentences, mode, 0.45, 20, 1.0);
        if (mode == BoldPanel::Mode::follow) panel.setFollowState(BoldPanel::FollowState::playing(0));
        benchmark::DoNotOptimize(panel.grab());
    }
    state.SetBytesProcessed(state.iterations() * shown.text.size());
}
void PresentView(benchmark::State& state) { Present(state, BoldPanel::Mode::view); }
void PresentFollow(benchmark::State& state) { Present(state, BoldPanel::Mode::follow); }

// Each step lights the next sentence and draws the panel.
void MoveHighlight(benchmark::State& state) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    panel.present(shown.text, shown.sentences, BoldPanel::Mode::follow, 0.45, 20, 1.0);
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
    panel.present(shown.text, shown.sentences, BoldPanel::Mode::follow, 0.45, 20, 1.0);
    panel.setFollowState(BoldPanel::FollowState::playing(static_cast<int>(shown.sentences.size()) / 2));
    const QPoint middle = panel.textView()->viewport()->rect().center();
    for (auto _ : state) benchmark::DoNotOptimize(panel.textView()->glyphIndexAt(middle));
}

void Resize(benchmark::State& state) {
    const Shown shown(state.range(0));
    BoldPanel panel;
    panel.present(shown.text, shown.sentences, BoldPanel::Mode::follow, 0.45, 20, 1.0);
    panel.setFollowState(BoldPanel::FollowState::playing(static_cast<int>(shown.sentences.size()) / 2));
    int width = panel.width();
    for (auto _ : state) {
        width = width == 700 ? 760 : 700;
        panel.resize(width, panel.height());
        benchmark::DoNotOptimize(panel.grab());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int bytes : {1'000, 20'000, 200'000, 2'000'000}) b->Arg(bytes);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(Attribute)->Apply(Sizes);
BENCHMARK(Write)->Apply(Sizes);
BENCHMARK(Layout)->Apply(Sizes);
BENCHMARK(PresentView)->Apply(Sizes);
BENCHMARK(PresentFollow)->Apply(Sizes);
BENCHMARK(MoveHighlight)->Apply(Sizes);
BENCHMARK(HitTest)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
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
