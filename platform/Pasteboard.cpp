#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

#include "platform/Dispatch.h"
#include "platform/SelectionTransfer.h"

namespace platform {
namespace {

// X11 text targets that Qt derives from "text/plain" when it owns the selection (not
// COMPOUND_TEXT, which it serves only when given under that name).
bool isTextTarget(const QString& type) { return type == "UTF8_STRING" || type == "STRING" || type == "TEXT"; }

// The X11 target list as Qt's clipboard data. Qt serves UTF8_STRING, STRING and TEXT from
// "text/plain", so the UTF-8 text goes there; every other target is kept under its own name.
QMimeData* mimeData(const Pasteboard::Items& items) {
    auto* data = new QMimeData;
    std::optional<QByteArray> plain, utf8, latin1;
    for (const Pasteboard::Item& item : items) {
        for (const auto& [type, bytes] : item) {
            if (type == "UTF8_STRING" && !utf8) utf8 = bytes;
            else if (type == "STRING" && !latin1) latin1 = bytes;
            else if (type == "text/plain" && !plain) plain = bytes;
            else if (!isTextTarget(type) && !data->hasFormat(type)) data->setData(type, bytes);
        }
    }
    if (utf8) data->setData("text/plain", *utf8);
    else if (plain) data->setData("text/plain", *plain);
    else if (latin1) data->setData("text/plain", QString::fromLatin1(*latin1).toUtf8());
    return data;
}

class X11Pasteboard final : public Pasteboard {
public:
    X11Pasteboard(QClipboard::Mode mode, const char* selection, const char* queueLabel)
        : mode_(mode), transfer_(std::make_shared<SelectionTransfer>(selection)), queue_(queueLabel) {
        // Qt learns of every new owner from the X server (XFixes) and of its own writes directly.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::instance(),
                         [this](QClipboard::Mode changed) {
                             if (changed == mode_) ++changeCount_;
                         });
    }

    long changeCount() const override { return changeCount_; }

    void readItems(double limitSeconds, std::function<void(std::optional<Items>)> done) override {
        const auto deadline = deadlineAfter(limitSeconds);
        queue_.async([transfer = transfer_, deadline, done = std::move(done)] {
            std::optional<Items> items = transfer->readAll(deadline);
            Dispatch::post([done, items = std::move(items)] { done(items); });
        });
    }

    void readString(double limitSeconds, std::function<void(std::optional<QString>)> done) override {
        const auto deadline = deadlineAfter(limitSeconds);
        queue_.async([transfer = transfer_, deadline, done = std::move(done)] {
            std::optional<QString> text = transfer->readText(deadline);
            Dispatch::post([done, text = std::move(text)] { done(text); });
        });
    }

    void clearContents() override {
        // Qt gives up only a selection it owns, so it takes the selection first.
        QClipboard* clipboard = QGuiApplication::clipboard();
        const bool owned = mode_ == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
        if (!owned) clipboard->setMimeData(new QMimeData, mode_);
        clipboard->clear(mode_);
    }

    void writeItems(const Items& items) override { QGuiApplication::clipboard()->setMimeData(mimeData(items), mode_); }

private:
    static SelectionTransfer::Clock::time_point deadlineAfter(double seconds) {
        return SelectionTransfer::Clock::now() +
               std::chrono::duration_cast<SelectionTransfer::Clock::duration>(std::chrono::duration<double>(seconds));
    }

    QClipboard::Mode mode_;
    long changeCount_ = 0;
    std::shared_ptr<SelectionTransfer> transfer_;
    SerialQueue queue_;
};

}  // namespace

Pasteboard& Pasteboard::general() {
    static X11Pasteboard* board = new X11Pasteboard(QClipboard::Clipboard, "CLIPBOARD", "quorvane.pasteboard.general");
    return *board;
}

Pasteboard& Pasteboard::find() {
    static X11Pasteboard* board = new X11Pasteboard(QClipboard::Selection, "PRIMARY", "quorvane.pasteboard.find");
    return *board;
}

}  // namespace platform
