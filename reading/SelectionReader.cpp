#include "reading/SelectionReader.h"

#include <QDir>
#include <QHash>
#include <chrono>
#include <filesystem>
#include <memory>
#include <unicode/regex.h>

#include "platform/Accessibility.h"
#include "platform/Dispatch.h"
#include "platform/KeyEvents.h"
#include "platform/Pasteboard.h"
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
constexpr double copyWaitLimit = 0.7;  // also bounds each read of the clipboard owner's data
constexpr double lateCopyWatch = 2.0;
constexpr double step = 0.03;
// Shift, Control, Alt and Super: the keys of a shortcut that would change the copy chord.
constexpr std::uint32_t modifierMask =
    platform::KeyEvents::shift | platform::KeyEvents::control | platform::KeyEvents::option | platform::KeyEvents::command;
// The copy chord as the log names it.
const QString copyChord = QStringLiteral("Ctrl+C");

std::optional<Services>& overridden() {
    static std::optional<Services> services;
    return services;
}

Services services() {
    if (overridden()) return *overridden();
    return {&platform::Workspace::shared(), &platform::Accessibility::system(), &platform::KeyEvents::system(),
            &Pasteboard::general()};
}

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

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
        QDir(frameworks).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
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

Repair repairGluedSentences(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = platform::Unicode::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(gluedSentences().matcher(input, status));
    int breaks = 0;
    while (matcher->find(status) && U_SUCCESS(status)) ++breaks;
    if (breaks == 0) return {text, 0};
    matcher->reset();
    const icu::UnicodeString repaired = matcher->replaceAll(u"\n", status);
    return {platform::Unicode::toQString(repaired), breaks};
}

// ---- The copy

void restore(const Snapshot& snapshot, Pasteboard& pasteboard) {
    pasteboard.clearContents();
    if (snapshot.empty()) return;
    pasteboard.writeItems(snapshot);
}

// The owner of the user's clipboard is another application, so its data arrives later.
void snapshot(Pasteboard& pasteboard, std::function<void(std::optional<Snapshot>)> done) {
    pasteboard.readItems(copyWaitLimit, std::move(done));
}

void waitForModifierRelease(Clock::time_point deadline, std::function<void()> then) {
    const bool held = (services().keyEvents->modifierFlags() & modifierMask) != 0;
    if (!held || Clock::now() > deadline) {
        then();
        return;
    }
    Dispatch::after(step, [deadline, then = std::move(then)]() mutable { waitForModifierRelease(deadline, std::move(then)); });
}

void pressCommandC() { services().keyEvents->postCopyChord(); }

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

// A copy that lands within the watch is undone; one that lands later stays.
void watchForLateCopy(Pasteboard& pasteboard, std::shared_ptr<const Snapshot> saved, long before) {
    poll(pasteboard, before, after(lateCopyWatch), [&pasteboard, saved, before](std::optional<QString> text) {
        if (text || pasteboard.changeCount() != before) restore(*saved, pasteboard);
    });
}

void viaCopy(Completion completion) {
    Pasteboard& pasteboard = *services().pasteboard;
    snapshot(pasteboard, [&pasteboard, completion = std::move(completion)](std::optional<Snapshot> taken) mutable {
        // A clipboard that cannot be saved is not overwritten.
        if (!taken) {
            completion(std::nullopt);
            return;
        }
        auto saved = std::make_shared<const Snapshot>(std::move(*taken));
        const long before = pasteboard.changeCount();
        waitForModifierRelease(after(modifierWaitLimit), [&pasteboard, saved, before, completion]() mutable {
            pressCommandC();
            poll(pasteboard, before, after(copyWaitLimit),
                 [&pasteboard, saved, before, completion](std::optional<QString> text) {
                     if (pasteboard.changeCount() == before) watchForLateCopy(pasteboard, saved, before);
                     else restore(*saved, pasteboard);
                     completion(text);
                 });
        });
    });
}

}  // namespace

void useServices(const Services& services) { overridden() = services; }

void readSelection(Completion completion) {
    if (frontAppIsChromium()) {
        viaCopy([completion = std::move(completion)](std::optional<QString> copied) {
            if (copied && !isBlank(*copied)) {
                Log::write("selection via " + copyChord + " (Chromium app): " + characters(*copied) + " chars");
                completion(copied);
                return;
            }
            if (std::optional<QString> text = viaAccessibility()) {
                const Repair repair = repairGluedSentences(*text);
                Log::write("selection via Accessibility after " + copyChord + " gave nothing: " + characters(*text) +
                           " chars, " + QString::number(repair.breaks) + " breaks put back");
                completion(repair.text);
                return;
            }
            Log::write("selection via " + copyChord + " (Chromium app): nothing");
            completion(std::nullopt);
        });
        return;
    }
    if (std::optional<QString> text = viaAccessibility()) {
        const Repair repair = repairGluedSentences(*text);
        QString line = "selection via Accessibility: " + characters(*text) + " chars";
        if (repair.breaks >= 1) line += ", " + QString::number(repair.breaks) + " paragraph breaks put back";
        Log::write(line);
        completion(repair.text);
        return;
    }
    viaCopy([completion = std::move(completion)](std::optional<QString> copied) {
        Log::write("selection via " + copyChord + ": " + (copied ? characters(*copied) : QString("0")) + " chars");
        completion(copied);
    });
}

}  // namespace SelectionReader
