#include "reading/SelectionReader.h"

#include <QDir>
#include <QHash>
#include <chrono>
#include <filesystem>
#include <memory>
#include <unicode/regex.h>
#include <unicode/uchar.h>

#include "platform/Accessibility.h"
#include "platform/Dispatch.h"
#include "platform/KeyEvents.h"
#include "platform/Pasteboard.h"
#include "platform/Terminals.h"
#include "platform/Unicode.h"
#include "platform/Workspace.h"
#include "reading/Log.h"

namespace SelectionReader {
namespace {

using platform::Dispatch;
using platform::Pasteboard;
using Clock = std::chrono::steady_clock;
using Snapshot = Pasteboard::Items;

constexpr double modifierWaitLimit = 0.8;
constexpr double copyWaitLimit = 0.7;  // also bounds the read of the copied text
constexpr double lateCopyWatch = 2.0;
constexpr double step = 0.03;
// Saving the user's clipboard waits for an owner that goes on answering, however large its data
// (a screen-sized image in a dozen formats takes seconds): only this much silence means it hangs.
constexpr double ownerAnswerLimit = 2.0;
// How long an application that hangs may take to read the copy chord and still have its late
// copy undone.
constexpr double hungTargetLimit = 300.0;
// Shift, Control, Alt and Super: the keys of a shortcut that would change the copy chord.
constexpr std::uint32_t modifierMask = platform::KeyEvents::shift | platform::KeyEvents::control |
                                       platform::KeyEvents::option | platform::KeyEvents::command;
// The copy chord and a terminal's selection as the log names them.
const QString copyChord = QStringLiteral("Ctrl+C");
const QString terminalSelection = QStringLiteral("PRIMARY (terminal)");

std::optional<Services>& overridden() {
    static std::optional<Services> services;
    return services;
}

Services services() {
    if (overridden()) return *overridden();
    return {&platform::Workspace::shared(), &platform::Accessibility::shared(), &platform::KeyEvents::shared(),
            &Pasteboard::general(), &Pasteboard::find()};
}

Clock::duration lasting(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

Clock::time_point after(double seconds) { return Clock::now() + lasting(seconds); }

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

QString characters(const QString& text) { return QString::number(platform::Unicode::characterCount(text)); }

// ---- Which applications copy first

QHash<QString, bool>& chromiumApps() {
    static QHash<QString, bool> apps;
    return apps;
}

bool itemExists(const QString& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), error));
}

// The framework layout of a Chromium-based application bundle.
bool hasChromiumFramework(const QString& bundle) {
    const QString frameworks = bundle + "/Contents/Frameworks";
    const QStringList names =
        QDir(frameworks)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        if (name.endsWith(" Framework.framework") && itemExists(frameworks + "/" + name + "/Helpers")) return true;
    }
    return false;
}

// Linux builds of Chromium-based programs carry these beside their executable.
bool hasChromiumFiles(const QString& folder) {
    return itemExists(folder + "/chrome_crashpad_handler") || itemExists(folder + "/v8_context_snapshot.bin");
}

bool frontAppIsChromium() {
    const std::optional<platform::RunningApplication> app = services().workspace->frontmostApplication();
    if (!app || app->bundlePath.isEmpty()) return false;
    const QString key = app->bundleIdentifier.isEmpty() ? app->bundlePath : app->bundleIdentifier;
    if (const auto known = chromiumApps().constFind(key); known != chromiumApps().cend()) return *known;
    const bool chromium = hasChromiumFramework(app->bundlePath) || hasChromiumFiles(app->bundlePath);
    chromiumApps().insert(key, chromium);
    return chromium;
}

// ---- Accessibility

std::optional<QString> viaAccessibility() {
    std::optional<QString> text = services().accessibility->focusedSelectedText();
    if (!text || isBlank(*text)) return std::nullopt;
    return text;
}

// Puts a line break back where paragraphs, headings or list items arrive glued together.
const icu::RegexPattern& gluedSentences() {
    static const icu::RegexPattern* pattern = [] {
        const char16_t* patterns[] = {
            uR"re((?<=[\p{Ll}\d)\]"'”’%×][.!?…]{1,3}["”’']?)(?=\p{Lu}(?:\p{Ll}|[\s'’])))re",
            uR"re((?<=\p{L}[.!?…:]|\p{L}\))(?=\d{1,2}[.)]\s))re",
            uR"re((?<=\p{Ll}[.!?])(?=\(\p{L}))re",
            uR"re((?<=(?:^|\s)\p{Lu}[.!?])(?=\p{Lu}\p{Ll}))re",
            uR"re((?<=\p{Lu}{2}[.!?])(?=\p{Lu}\p{Ll}+\s))re",
            uR"re((?<=\p{L}:)(?=\p{Lu}\p{Ll}))re",
            uR"re((?<=\p{L}\))(?=\p{Lu}\p{Ll}))re",
        };
        icu::UnicodeString joined;
        for (const char16_t* p : patterns) {
            if (!joined.isEmpty()) joined += u'|';
            joined += icu::UnicodeString(p);
        }
        return platform::Unicode::constantPattern(joined).release();
    }();
    return *pattern;
}

struct Repair {
    QString text;
    int breaks = 0;
};

// Every break the pattern finds lies between one of these marks and a capital, a digit or an
// opening parenthesis, with nothing between them, so the pattern is tried only there: tried at
// every position, its look-behinds took 0.4 µs a character, 2 s for a 5 MB selection.
bool mayBreakAt(const QString& text, qsizetype i) {
    static const QString marks = QStringLiteral(".!?…:)\"”’'");
    if (!marks.contains(text[i - 1])) return false;
    const char32_t next = platform::Unicode::codePointAt(text, i);
    const int type = u_charType(UChar32(next));
    return next == U'(' || type == U_UPPERCASE_LETTER || type == U_DECIMAL_DIGIT_NUMBER;
}

Repair repairGluedSentences(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = platform::Unicode::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(gluedSentences().matcher(input, status));
    Repair repair;
    qsizetype kept = 0;  // the text up to here is in repair.text
    for (qsizetype i = 1; i < text.size() && U_SUCCESS(status); ++i) {
        if (!mayBreakAt(text, i) || !matcher->lookingAt(i, status)) continue;
        repair.text += QStringView(text).sliced(kept, i - kept);
        repair.text += u'\n';
        kept = i;
        ++repair.breaks;
    }
    if (repair.breaks == 0) return {text, 0};
    repair.text += QStringView(text).sliced(kept);
    return repair;
}

// ---- The copy

// What the copy method read, and how, for the log; `via` is empty when nothing was tried (the
// line saying why is written already).
struct Copied {
    std::optional<QString> text;
    QString via;
};
using CopyCompletion = std::function<void(Copied)>;

void restore(const Snapshot& snapshot, Pasteboard& pasteboard) {
    pasteboard.clearContents();
    if (snapshot.empty()) return;
    pasteboard.writeItems(snapshot);
}

// The owner of the user's clipboard is another application, so its data arrives later.
void snapshot(Pasteboard& pasteboard, std::function<void(std::optional<Snapshot>)> done) {
    pasteboard.readItems(ownerAnswerLimit, std::move(done));
}

void waitForModifierRelease(Clock::time_point deadline, std::function<void()> then) {
    const bool held = (services().keyEvents->modifierFlags() & modifierMask) != 0;
    if (!held || Clock::now() > deadline) {
        then();
        return;
    }
    Dispatch::after(
        step, [deadline, then = std::move(then)]() mutable { waitForModifierRelease(deadline, std::move(then)); });
}

void pressCopyChord() { services().keyEvents->postCopyChord(); }

void poll(Pasteboard& pasteboard, long before, Clock::time_point deadline,
          std::function<void(std::optional<QString>)> done) {
    if (pasteboard.changeCount() != before) {
        pasteboard.readString(copyWaitLimit, std::move(done));
        return;
    }
    if (Clock::now() > deadline) {
        done(std::nullopt);
        return;
    }
    Dispatch::after(step, [&pasteboard, before, deadline, done = std::move(done)]() mutable {
        poll(pasteboard, before, deadline, std::move(done));
    });
}

// A copy chord that has not been answered by a copy yet. Any change within the watch is undone.
// An application that hangs reads the chord only when it goes on, and may copy then: the first
// change after the chord that the target itself makes, until it has been answering pings again
// for the length of the watch, is that copy and is undone too. Any other change is the user's
// own and stays, and so does everything after the watch.
struct LateCopy {
    LateCopy(Pasteboard& pasteboard, std::shared_ptr<const Snapshot> saved, long before, std::uint32_t target)
        : pasteboard(pasteboard), saved(std::move(saved)), before(before), target(target) {}

    Pasteboard& pasteboard;
    std::shared_ptr<const Snapshot> saved;
    long before;
    std::uint32_t target;
    Clock::time_point pressedAt = Clock::now();
    Clock::time_point watchEnd = after(copyWaitLimit + lateCopyWatch);
    std::optional<Clock::time_point> keysTakenAt;

    bool isTheCopy() const {
        if (Clock::now() <= watchEnd) return true;
        return pasteboard.changeCount() == before + 1 && pasteboard.isOwnedByClientOf(target);
    }
    bool isOver() const {
        if (!keysTakenAt) return false;
        return Clock::now() > std::max(watchEnd, *keysTakenAt + lasting(lateCopyWatch));
    }
};

void watchForLateCopy(std::shared_ptr<LateCopy> copy) {
    if (copy->pasteboard.changeCount() != copy->before) {
        if (copy->isTheCopy()) restore(*copy->saved, copy->pasteboard);
        return;
    }
    if (copy->isOver()) return;
    Dispatch::after(step, [copy] { watchForLateCopy(copy); });
}

// Terminals keep PRIMARY true to what is selected; a selection another application owns is not
// the terminal's.
void viaTerminalSelection(std::uint32_t window, CopyCompletion completion) {
    Pasteboard& primary = *services().primary;
    if (!primary.isOwnedByClientOf(window)) {
        Dispatch::post([completion = std::move(completion)] { completion({std::nullopt, terminalSelection}); });
        return;
    }
    primary.readString(copyWaitLimit, [completion = std::move(completion)](std::optional<QString> text) {
        completion({std::move(text), terminalSelection});
    });
}

void pressAndWatch(Pasteboard& pasteboard, std::shared_ptr<LateCopy> copy, CopyCompletion completion) {
    pressCopyChord();
    services().keyEvents->whenKeysTaken(copy->target, hungTargetLimit, [copy](bool answered) {
        copy->keysTakenAt = answered ? Clock::now() : copy->pressedAt;
    });
    poll(pasteboard, copy->before, after(copyWaitLimit),
         [&pasteboard, copy, completion = std::move(completion)](std::optional<QString> text) {
             if (pasteboard.changeCount() == copy->before)
                 watchForLateCopy(copy);
             else
                 restore(*copy->saved, pasteboard);
             completion({std::move(text), copyChord});
         });
}

void viaCopy(CopyCompletion completion) {
    const std::optional<platform::RunningApplication> front = services().workspace->frontmostApplication();
    const std::uint32_t target = front ? front->window : 0;
    if (front && platform::Terminals::isTerminal(*front)) {
        viaTerminalSelection(target, std::move(completion));
        return;
    }
    Pasteboard& pasteboard = *services().pasteboard;
    snapshot(pasteboard, [&pasteboard, target,
                          completion = std::move(completion)](std::optional<Snapshot> taken) mutable {
        // A clipboard that cannot be saved is not overwritten.
        if (!taken) {
            Log::write("selection via " + copyChord + ": not sent, the clipboard could not be saved");
            completion({std::nullopt, {}});
            return;
        }
        auto saved = std::make_shared<const Snapshot>(std::move(*taken));
        const long before = pasteboard.changeCount();
        waitForModifierRelease(after(modifierWaitLimit), [&pasteboard, saved, before, target, completion]() mutable {
            pressAndWatch(pasteboard, std::make_shared<LateCopy>(pasteboard, saved, before, target),
                          std::move(completion));
        });
    });
}

// The accessibility text, repaired, with its line.
QString takeAccessibilityText(const QString& text) {
    const Repair repair = repairGluedSentences(text);
    QString line = "selection via Accessibility: " + characters(text) + " chars";
    if (repair.breaks >= 1) line += ", " + QString::number(repair.breaks) + " paragraph breaks put back";
    Log::write(line);
    return repair.text;
}

}  // namespace

void useServices(std::optional<Services> services) { overridden() = services; }

void readSelection(Completion completion) {
    if (frontAppIsChromium()) {
        viaCopy([completion = std::move(completion)](Copied copied) {
            if (copied.text && !isBlank(*copied.text)) {
                Log::write("selection via " + copied.via + " (Chromium app): " + characters(*copied.text) + " chars");
                completion(copied.text);
                return;
            }
            if (std::optional<QString> text = viaAccessibility()) {
                if (copied.via.isEmpty()) {
                    completion(takeAccessibilityText(*text));
                    return;
                }
                const Repair repair = repairGluedSentences(*text);
                Log::write("selection via Accessibility after " + copied.via + " gave nothing: " + characters(*text) +
                           " chars, " + QString::number(repair.breaks) + " breaks put back");
                completion(repair.text);
                return;
            }
            if (!copied.via.isEmpty()) Log::write("selection via " + copied.via + " (Chromium app): nothing");
            completion(std::nullopt);
        });
        return;
    }
    if (std::optional<QString> text = viaAccessibility()) {
        completion(takeAccessibilityText(*text));
        return;
    }
    viaCopy([completion = std::move(completion)](Copied copied) {
        if (!copied.via.isEmpty())
            Log::write("selection via " + copied.via + ": " + (copied.text ? characters(*copied.text) : QString("0")) +
                       " chars");
        completion(copied.text);
    });
}

}  // namespace SelectionReader
