// Reading control: the four shortcuts, the capture of the selection with its hints, and the
// operations that start, continue and stop a read aloud, a Follow along and a Bold view.
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <algorithm>

#include "app/AppDelegate.h"
#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "bold_view/BoldPanel.h"
#include "bold_view/BoldText.h"
#include "platform/Accessibility.h"
#include "platform/Pasteboard.h"
#include "platform/Unicode.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "window_kit/ShortcutStore.h"

namespace {

// In seconds. During this wait and the capture after it, selectionPending_ turns further requests
// away.
constexpr double captureDelay = 0.05;
// Longer texts are tidied and split on a thread of their own, so that the program goes on
// meanwhile: 100,000 characters take a few milliseconds, 5 MB over a tenth of a second.
constexpr qsizetype preparedAside = 100'000;
// The pasteboard's owner is another program: how long its answer may take.
constexpr double clipboardLimit = 0.7;

// Names for the log only. The switch has no default, so a compiler can warn when a new state lacks
// a name.
QString stateName(const VoiceEngine::State& state) {
    using Case = VoiceEngine::State::Case;
    switch (state.kind) {
    case Case::failed: return QString("failed(\"%1\")").arg(state.message);
    case Case::loading: return "loading";
    case Case::idle: return "idle";
    case Case::preparing: return "preparing";
    case Case::speaking: return "speaking";
    case Case::paused: return "paused";
    }
    return {};
}

// Only white space counts as no words. A text of punctuation alone passes, so open() still has to
// test for an empty list of sentences.
bool hasWords(const QString& text) { return !text.trimmed().isEmpty(); }

// With five sentences 9 becomes 4 and -2 becomes 0. An empty list would give -1; open() turns such
// a text away before it gets here.
int clampedStart(int index, const std::vector<Sentence>& sentences) {
    return std::min(std::max(index, 0), static_cast<int>(sentences.size()) - 1);
}

}  // namespace

int AppDelegate::percentage(const ReadingHistory::Place& place) {
    // Also keeps the division below from dividing by zero when there is a single sentence.
    if (place.count < 2) return 0;
    // Sentences count from 0, so the last one gives 100: sentence 3 of 13 is 300 / 12 = 25. The
    // cap holds if the place lies beyond the count.
    return std::min(place.sentence * 100 / (place.count - 1), 100);
}

QString AppDelegate::shortTitle(const QString& title, int limit) {
    // Only at the very end and with spaces around the dash: "Report – Page 3 of 12" becomes
    // "Report".
    static const QRegularExpression pageEnding(QStringLiteral("\\s+[–—-]\\s+Page \\d+ of \\d+$"));
    QString t = title;
    t.remove(pageEnding);
    return cut(t, limit);
}

QString AppDelegate::cut(const QString& text, int limit) {
    // Counted in user-perceived characters, so an emoji or an accent is never split.
    const std::vector<qsizetype> bounds = platform::Unicode::characterBounds(text);
    // The bounds include both ends of the text, so there is one more of them than there are
    // characters.
    if (static_cast<int>(bounds.size()) - 1 <= limit) return text;
    // One character fewer than the limit is kept, to make room for the ellipsis: "abcdefg" cut to
    // 5 gives "abcd…", and "abc defg" gives "abc…" once the space is dropped. The limit must be at
    // least 1.
    QString kept = text.left(bounds[limit - 1]);
    while (!kept.isEmpty() && (kept.front() == ' ' || kept.front() == '\t')) kept.remove(0, 1);
    while (!kept.isEmpty() && (kept.back() == ' ' || kept.back() == '\t')) kept.chop(1);
    return kept + "…";
}

bool AppDelegate::sameKeyStops() const { return Prefs::sameKeyStops(); }

QString AppDelegate::continueLabel() const { return ShortcutStore::combo(ShortcutAction::continueListening).label; }

// ---- The shortcuts

void AppDelegate::readShortcut() {
    Log::write("read shortcut pressed (state " + stateName(engine_.state()) + ")");
    // Only a busy read aloud is stopped by its own key. During a Follow along the key reads the
    // selection instead, and begin() ends the Follow along first.
    if (activity_ == Activity::reading && engine_.state().isBusy() && sameKeyStops()) {
        stop();
        return;
    }
    withSelection({}, [this](const QString& text) { read(text, std::nullopt); });
}

void AppDelegate::boldShortcut() {
    Log::write("bold shortcut pressed");
    // With the panel closed, or with the same key not set to stop, each press shows the selection.
    // panel_ is tested first, as it may still be null.
    if (!(panel_ && panel_->isShown() && sameKeyStops())) {
        withSelection({}, [this](const QString& text) { showBold(text); });
        return;
    }
    // While following, the panel can't just be dismissed: stopFollowing() also ends the read and
    // remembers where it stopped.
    const auto close = [this] {
        if (activity_ == Activity::following)
            stopFollowing(true);
        else
            panel().dismiss();
    };
    // With the panel open, the selection decides: none, or the text already shown, closes the
    // panel, and another text replaces it.
    withSelection(close, [this, close](const QString& text) {
        // The panel holds the tidied text, so the selection is tidied before they are compared.
        // Otherwise the same selection would count as new whenever tidying changes it.
        if (BoldText::tidy(text) == panel().text())
            close();
        else
            showBold(text);
    });
}

void AppDelegate::followShortcut() {
    Log::write("follow shortcut pressed");
    // Same rule as for Bold view, but it depends on the activity: a panel that only shows a text
    // doesn't count, and the key then starts a Follow along.
    if (!(activity_ == Activity::following && sameKeyStops())) {
        withSelection({}, [this](const QString& text) { follow(text, std::nullopt); });
        return;
    }
    withSelection([this] { stopFollowing(true); },
                  [this](const QString& text) {
                      if (BoldText::tidy(text) == panel().text())
                          stopFollowing(true);
                      else
                          follow(text, std::nullopt);
                  });
}

void AppDelegate::continueShortcut() {
    Log::write("continue shortcut pressed");
    if (activity_ != Activity::none) {
        using Case = VoiceEngine::State::Case;
        const Case kind = engine_.state().kind;
        // A paused read goes on, whoever started it.
        if (kind == Case::paused) {
            engine_.pauseOrResume();
            return;
        }
        // A read in progress is stopped only if Continue started it and the same key stops;
        // otherwise the press is ignored. In the remaining states the code goes on and starts a
        // read.
        if (kind == Case::preparing || kind == Case::speaking) {
            if (startedByContinue_ && sameKeyStops()) stopReading();
            return;
        }
    }
    // A large text starts after this returns; the start keeps that Continue started it.
    const QScopedValueRollback continuing(continuing_, true);
    // The read stopped last comes before the saved places, and it doesn't depend on the setting
    // for remembering them.
    if (lastStopped_) {
        // A copy, because begin() clears lastStopped_ on the way while its text and sentence are
        // still needed.
        const StoppedRead last = *lastStopped_;
        Log::write("continue: the last read, from sentence " + QString::number(last.at + 1));
        // Puts back the source the text came from, so the history doesn't get the program that
        // happens to be in front now.
        nextSource_ = last.source;
        if (last.following)
            follow(last.text, last.at);
        else
            readAtPointer(last.text, last.at);
    } else if (!Prefs::rememberPlace()) {
        settingsNotice("Turn on “Remember where I stop in long reads” in Settings, General, to continue later.",
                       "bookmark", 6);
        return;
    } else {
        const std::vector<ReadingHistory::Place>& places = history_.recentPlaces();
        if (places.empty()) {
            notice("Nothing to continue yet. Stop part way through a read, then press " + continueLabel() +
                       " to carry on.",
                   "bookmark", 3.5);
            return;
        }
        continuePlace(places.front().id);
    }
    // Set here as well, for a long text that is still being split: begin(), which sets it from
    // byContinue, hasn't run for it yet.
    startedByContinue_ = true;
}

// ---- The selection

void AppDelegate::withSelection(std::function<void()> nothing, std::function<void(const QString&)> action) {
    if (selectionPending_) return;
    if (!isTrusted()) {
        services_.accessibility->promptForTrust();
        watchForAccess();
        QPointer<AppDelegate> self(this);
        toast().show("Quorvane needs your permission to see selected text.", "lock", QString("Open Settings"), 3.5,
                     [self] {
                         if (self) self->openAccessibilitySettings();
                     });
        return;
    }
    // The pointer and the front program are noted now, at the key press or click: both may change
    // before the text arrives. chipPending_ tells begin() that the point is already taken.
    chipPoint_ = pointer();
    chipPending_ = true;
    selectionPending_ = true;
    nextSource_ = ReadingHistory::frontSource();
    QPointer<AppDelegate> self(this);
    platform::Dispatch::after(captureDelay, [self, nothing = std::move(nothing), action = std::move(action)] {
        if (!self) return;
        self->services_.readSelection([self, nothing, action](std::optional<QString> text) {
            if (!self) return;
            // Cleared before either callback runs, so that they may ask for a new capture
            // themselves.
            self->selectionPending_ = false;
            if (text && hasWords(*text)) {
                action(*text);
                return;
            }
            // Takes back what was noted above, so that a later read doesn't appear at this old
            // point or under this source.
            self->chipPending_ = false;
            self->nextSource_ = {};
            if (nothing)
                nothing();
            else
                self->hintNothingSelected();
        });
    });
}

// Offers the nearest thing to continue: the read stopped last, else the first saved place, else
// plain advice.
void AppDelegate::hintNothingSelected() {
    QPointer<AppDelegate> self(this);
    if (lastStopped_) {
        toast().show("Select some text first, or press " + continueLabel() + " to carry on where you stopped.",
                     "text.cursor", QString("Continue"), 6, [self] {
                         if (self) self->continueShortcut();
                     });
        return;
    }
    if (!history_.places().empty()) {
        // A copy: the notice stays for six seconds, and its button needs the id even if the list
        // changes meanwhile.
        const ReadingHistory::Place first = history_.places().front();
        toast().show("Select some text first, or press " + continueLabel() + " to continue “" +
                         shortTitle(first.title, 30) + "” at " + QString::number(percentage(first)) + "%.",
                     "text.cursor", QString("Continue"), 6, [self, id = first.id] {
                         if (self) self->continuePlace(id);
                     });
        return;
    }
    notice("Select some text first, then press the shortcut.", "text.cursor", 3.5);
}

// ---- Starting and stopping

void AppDelegate::read(const QString& text, std::optional<int> index) { start(Mode::read, text, index); }

void AppDelegate::follow(const QString& text, std::optional<int> index) { start(Mode::follow, text, index); }

void AppDelegate::showBold(const QString& text) { start(Mode::bold, text, std::nullopt); }

// For texts that don't come through withSelection(), which notes the pointer itself. With
// chipPending_ set, begin() keeps this point.
void AppDelegate::readAtPointer(const QString& text, std::optional<int> index) {
    chipPoint_ = pointer();
    chipPending_ = true;
    read(text, index);
}

void AppDelegate::start(Mode mode, const QString& text, std::optional<int> index) {
    // Taken now: while a large text is split, a capture for a newer start may set the next one.
    const ReadingHistory::Source source = std::exchange(nextSource_, {});
    // continuing_ is true only while continueShortcut() runs, and a long text opens after that, so
    // its value is taken along.
    const bool byContinue = continuing_;
    // Each start gets a number. If start 8 is asked for while the text of 7 is still being split,
    // 7 finds starts_ at 8 and is dropped. endRead() raises the number too, so a stop also cancels
    // a start on its way.
    const std::uint64_t request = ++starts_;
    QPointer<AppDelegate> self(this);
    prepare(mode, text, [self, mode, index, source, byContinue, request](const Prepared& prepared) {
        // A newer start or a stop since this one was asked for wins.
        if (self && self->starts_ == request) self->open(mode, prepared, index, source, byContinue);
    });
}

// Works from its arguments alone, as prepare() may run it on another thread; it must not touch the
// state of the AppDelegate.
AppDelegate::Prepared AppDelegate::tidiedAndSplit(Mode mode, const QString& text) {
    // A read aloud splits the text as it was given; the panel shows and follows the tidied one.
    QString tidied = BoldText::tidy(text);
    std::vector<Sentence> sentences = Sentences::split(mode == Mode::read ? text : tidied);
    return {text, std::move(tidied), std::move(sentences)};
}

void AppDelegate::prepare(Mode mode, const QString& text, std::function<void(const Prepared&)> then) {
    // Up to and including 100,000 characters, then() runs before this returns, so the read has
    // started when start() comes back.
    if (text.size() <= preparedAside) {
        then(tidiedAndSplit(mode, text));
        return;
    }
    // Made at the first long text. The queue is serial: a second long text waits for the first to
    // be split.
    if (!preparer_) preparer_ = std::make_unique<platform::SerialQueue>("quorvane.reading-text");
    preparer_->async([mode, text, then = std::move(then)] {
        // The splitting happens while the capture is being set up, so still on the queue's thread;
        // only then() is left for where post() runs it. Moving the call into the inner body would
        // bring back the wait this avoids.
        platform::Dispatch::post([ready = tidiedAndSplit(mode, text), then] { then(ready); });
    });
}

void AppDelegate::open(Mode mode, const Prepared& prepared, std::optional<int> index,
                       const ReadingHistory::Source& source, bool byContinue) {
    // Bold view only shows the text and never reaches begin(), so a read aloud in progress goes on
    // beside it.
    if (mode == Mode::bold) {
        if (activity_ == Activity::following) stopFollowing(false);  // the panel stays for the new text
        // Kept for followFromPanel(), which has no other way to know where the panel's text came
        // from.
        boldSource_ = source;
        presentIn(Mode::bold, prepared.tidied, prepared.sentences);
        return;
    }
    if (prepared.sentences.empty()) {
        // Otherwise the next read would take the pointer position meant for this one.
        if (mode == Mode::read) chipPending_ = false;
        notice("There are no words to read in that selection.", "text.badge.xmark", 3.5);
        return;
    }
    // The panel is shown by a function, because begin() must first end the other activity and ask
    // the history. Capturing by reference is enough, as begin() calls it before it returns.
    begin(Read{prepared.text, mode == Mode::follow, source}, prepared.tidied, prepared.sentences, index, byContinue,
          [&] { presentIn(Mode::follow, prepared.tidied, prepared.sentences); });
}

void AppDelegate::followFromPanel(int index) {
    ++starts_;  // a text still being split for an earlier start is not shown over this one
    // The panel's own text and sentences are used again, so nothing is split a second time.
    BoldPanel& p = panel();
    // The panel's first sentence stands for "from the remembered place".
    begin(Read{p.text(), true, boldSource_}, p.text(), p.sentences(), index != 0 ? std::optional(index) : std::nullopt,
          false, [&p] { p.switchToFollow(); });
}

void AppDelegate::begin(Read read, const QString& tidied, const std::vector<Sentence>& sentences,
                        std::optional<int> index, bool byContinue, const std::function<void()>& showPanel) {
    const bool following = read.following;
    // Only a change between reading aloud and following is stopped first. A new read of the same
    // kind goes straight to engine_.read() below.
    if (activity_ == (following ? Activity::reading : Activity::following)) stopReading();
    // After stopReading(), which may have just set it: a new read replaces what Continue would go
    // back to.
    lastStopped_.reset();
    startedByContinue_ = byContinue;
    // Copied before read is moved from in the next line, as the history needs it further down.
    const ReadingHistory::Source source = read.source;
    currentRead_ = std::move(read);
    activity_ = following ? Activity::following : Activity::reading;
    if (!following) {
        // Only when no caller has noted a point; one taken at the key press is kept.
        if (!chipPending_) {
            chipPoint_ = pointer();
            chipPending_ = true;
        }
        if (!engine_.isReady()) notice("Getting the voice ready. The first time takes a few seconds.", "ellipsis", 3.5);
    }
    const ReadingHistory::Start start = history_.start(tidied, sentences, source);
    // A sentence asked for wins over the remembered place and is brought into range. Otherwise the
    // history says where to start.
    const int from = index ? clampedStart(*index, sentences) : start.start;
    if (following) {
        // Before the state is set, so that the state goes to the panel already showing this text.
        showPanel();
        panel().setFollowState(engine_.isReady() ? BoldPanel::FollowState::playing(from)
                                                 : BoldPanel::FollowState::loading());
    }
    engine_.read(sentences, from, false);
    // A sentence that was asked for isn't announced as a remembered place.
    if (!index) sayResumed(start.resumed);
}

void AppDelegate::presentIn(Mode mode, const QString& tidied, const std::vector<Sentence>& sentences) {
    // The amount, size and speed are read at each showing, so a changed setting holds from the
    // next text on.
    panel().present(tidied, sentences, mode == Mode::follow ? BoldPanel::Mode::follow : BoldPanel::Mode::view,
                    Prefs::boldAmount(), Prefs::boldSize(), engine_.speed);
}

void AppDelegate::continuePlace(const QString& id) {
    const std::optional<ReadingHistory::Place> place = history_.place(id);
    const std::optional<QString> text = history_.savedText(id);
    // Both the place and its text are needed. If either is gone, the entry is removed, so that it
    // isn't offered again.
    if (!place || !text) {
        history_.remove(id);
        notice("That reading isn't saved any more.", "bookmark.slash", 3.5);
        return;
    }
    nextSource_ = {place->title, place->app};
    // Opens as a Follow along, however the text was first read. No sentence is given, so begin()
    // asks the history for it.
    follow(*text, std::nullopt);
}

void AppDelegate::sayResumed(const std::optional<ReadingHistory::Place>& place) {
    if (!place) return;
    const QString percent = QString::number(percentage(*place));
    Log::write("history: picked up at " + percent + "%");
    // The notice stays for six seconds. Its button starts over only if this reading is still the
    // current one, not another begun meanwhile.
    const std::optional<QString> noted = history_.currentID();
    QPointer<AppDelegate> self(this);
    toast().show("Picking up where you stopped, " + percent + "% of the way through.", "bookmark",
                 QString("Start over"), 6, [self, noted] {
                     if (!self || self->activity_ == Activity::none || self->history_.currentID() != noted) return;
                     if (self->engine_.sentences().empty()) return;
                     self->engine_.read(self->engine_.sentences(), 0, false);
                 });
}

void AppDelegate::rememberStop() {
    const int at = engine_.current();
    // Nothing is kept before the first sentence or at the last one, where little is left to
    // continue: of ten sentences, 0 to 8 are remembered and 9 isn't. An earlier lastStopped_ then
    // stays as it was.
    if (currentRead_ && at >= 0 && at < static_cast<int>(engine_.sentences().size()) - 1)
        lastStopped_ = StoppedRead{currentRead_->text, currentRead_->following, currentRead_->source, at};
    currentRead_.reset();
}

// The part that both ways of stopping share. The callers set activity_ and see to the chip or the
// panel.
void AppDelegate::endRead() {
    ++starts_;  // a start still being prepared is dropped
    // Must come before engine_.stop(), as it asks the engine for the current sentence.
    rememberStop();
    history_.stopped();
    engine_.stop();
}

void AppDelegate::stop() {
    // Set before endRead(), so that it already holds while the engine is being stopped.
    userStopped_ = true;
    endRead();
    // While following, activity_ and the panel are left alone here; stopFollowing() takes care of
    // those.
    if (activity_ == Activity::reading) {
        activity_ = Activity::none;
        chip().hide(0);
    }
}

// open() passes false when a Bold view is about to take over the same panel, which would otherwise
// close and open again.
void AppDelegate::stopFollowing(bool closePanel) {
    endRead();
    activity_ = Activity::none;
    if (closePanel) panel().dismiss();
}

// Stops whatever is on, without the caller knowing which. With nothing on it still runs stop(),
// which drops a start that is being prepared.
void AppDelegate::stopReading() {
    if (activity_ == Activity::following)
        stopFollowing(true);
    else
        stop();
}

void AppDelegate::clipboardText(std::function<void(const QString&)> then) {
    QPointer<AppDelegate> self(this);
    // The answer comes through a callback, by which time this object may be gone. No text and a
    // text of white space both end in the notice, and then() isn't called.
    services_.pasteboard->readString(clipboardLimit, [self, then = std::move(then)](std::optional<QString> text) {
        if (!self) return;
        if (text && hasWords(*text)) {
            then(*text);
            return;
        }
        self->notice("The clipboard has no text.", "doc.on.clipboard", 3.5);
    });
}
