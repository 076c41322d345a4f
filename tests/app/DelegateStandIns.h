#pragma once
// The delegate on stand-ins where a test must control time or a fault: a speech runtime, a
// selection capture that answers when the test says, a trust switch, a clipboard and a pointer.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "app/AppDelegate.h"
#include "app/Installation.h"
#include "app/Windows.h"
#include "platform/Accessibility.h"
#include "platform/AppBus.h"
#include "platform/Dispatch.h"
#include "platform/Folders.h"
#include "platform/Pasteboard.h"
#include "reading/StandInSpeech.h"
#include "support/TestFiles.h"
#include "window_kit/Updater.h"

class SwitchedAccessibility final : public platform::Accessibility {
public:
    bool isProcessTrusted() override { return trusted; }
    void promptForTrust() override { ++prompts; }
    std::optional<QString> focusedSelectedText() override { return {}; }
    std::optional<QString> focusedWindowTitle(const platform::RunningApplication&) override { return {}; }

    bool trusted = true;
    int prompts = 0;
};

class TextPasteboard final : public platform::Pasteboard {
public:
    long changeCount() const override { return changes; }
    void readItems(double, std::function<void(std::optional<Items>)> done) override {
        platform::Dispatch::post([done, items = items] { done(items); });
    }
    void readString(double, std::function<void(std::optional<QString>)> done) override {
        std::optional<QString> text;
        for (const Item& item : items)
            for (const auto& [type, bytes] : item)
                if (!text && type == "UTF8_STRING") text = QString::fromUtf8(bytes);
        platform::Dispatch::post([done, text] { done(text); });
    }
    bool isOwnedByClientOf(std::uint32_t) override { return false; }
    void clearContents() override {
        items.clear();
        ++changes;
    }
    void writeItems(const Items& written) override {
        items = written;
        ++changes;
    }
    void setText(const QString& text) { writeItems({{{"UTF8_STRING", text.toUtf8()}}}); }

    Items items;
    long changes = 0;
};

// Where links handed to another copy go.
class RecordingWorkspace final : public platform::Workspace {
public:
    std::optional<platform::RunningApplication> frontmostApplication() override { return {}; }
    platform::RunningApplication currentApplication() override { return {}; }
    void activate(std::uint32_t, std::uint32_t) override {}
    void open(const QStringList& links, const QString& bundlePath, std::function<void(bool)> done) override {
        opened.push_back({links, bundlePath});
        const bool answered = answers.empty() || answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        if (done) platform::Dispatch::post([done, answered] { done(answered); });
    }

    std::vector<std::pair<QStringList, QString>> opened;
    std::vector<bool> answers;  // whether each hand-over is answered, in turn; then all are
};

// What the "front application" has selected; each capture answers after `delayMs`.
struct StandInSelection {
    std::optional<QString> text;
    int delayMs = 0;
    int captures = 0;
};

struct StandIns {
    std::shared_ptr<StandInSpeech> speech = std::make_shared<StandInSpeech>();
    std::shared_ptr<StandInSelection> selection = std::make_shared<StandInSelection>();
    SwitchedAccessibility accessibility;
    TextPasteboard clipboard;
    TextPasteboard findBoard;
    RecordingWorkspace workspace;
    QPoint pointer{400, 300};
    // Other copies of the program on this machine are not this test's.
    std::optional<platform::RunningApplication> runningCopy;

    AppDelegate::Services services() {
        std::shared_ptr<StandInSelection> s = selection;
        return {speech,
                [s](SelectionReader::Completion done) {
                    ++s->captures;
                    platform::Dispatch::after(s->delayMs / 1000.0, [s, done] { done(s->text); });
                },
                &accessibility,
                &clipboard,
                &findBoard,
                [this] { return pointer; },
                [this] { return runningCopy; },
                &workspace,
                &Windows::shared(),
                []() -> Updater& { return Updater::shared(); },
                &Installation::shared()};
    }
};

// The voice engine looks for its weights file before it asks the runtime for the model.
// A remembered read of `count` sentences heard up to `at`, with a title.
inline ReadingHistory::Place rememberRead(const QString& title, int count, int at) {
    QStringList sentences;
    for (int i = 0; i < count; ++i) sentences << QString("Sentence number %1 of the long read.").arg(i + 1);
    const QString text = sentences.join(' ');
    const std::vector<Sentence> split = Sentences::split(text);
    ReadingHistory& history = ReadingHistory::shared();
    history.start(text, split, {title, "Editor"});
    for (int i = 0; i <= at; ++i) history.moved(i, split);
    history.stopped();
    return history.places().front();
}

// Calls a method of the links interface on the session bus, as another program would.
inline void callBus(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(platform::AppBus::serviceName, platform::AppBus::objectPath,
                                                       platform::AppBus::linksInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

inline void placeModelFile() {
    writeFile(platform::Folders::home() + "/Veska/quorvane/models/kokoro-v1_0.safetensors", {});
}

inline void removeModelFile() {
    QFile::remove(platform::Folders::home() + "/Veska/quorvane/models/kokoro-v1_0.safetensors");
}
