#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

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
            if (type == "UTF8_STRING" && !utf8)
                utf8 = bytes;
            else if (type == "STRING" && !latin1)
                latin1 = bytes;
            else if (type == "text/plain" && !plain)
                plain = bytes;
            else if (!isTextTarget(type) && !data->hasFormat(type))
                data->setData(type, bytes);
        }
    }
    if (utf8)
        data->setData("text/plain", *utf8);
    else if (plain)
        data->setData("text/plain", *plain);
    else if (latin1)
        data->setData("text/plain", QString::fromLatin1(*latin1).toUtf8());
    return data;
}

class X11Pasteboard final : public Pasteboard {
public:
    X11Pasteboard(QClipboard::Mode mode, const char* selection, const char* queueLabel)
        : mode_(mode),
          selection_(selection),
          transfer_(std::make_shared<SelectionTransfer>(selection)),
          queue_(queueLabel) {
        // Qt learns of every new owner from the X server (XFixes) and of its own writes directly.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::instance(),
                         [this](QClipboard::Mode changed) {
                             if (changed == mode_) ++changeCount_;
                         });
    }

    long changeCount() const override { return changeCount_; }

    void readItems(double answerLimitSeconds, std::function<void(std::optional<Items>)> done) override {
        const auto limit = duration(answerLimitSeconds);
        queue_.async([transfer = transfer_, limit, done = std::move(done)] {
            std::optional<Items> items = transfer->readAll(limit);
            Dispatch::post([done, items = std::move(items)] { done(items); });
        });
    }

    void readString(double answerLimitSeconds, std::function<void(std::optional<QString>)> done) override {
        const auto limit = duration(answerLimitSeconds);
        queue_.async([transfer = transfer_, limit, done = std::move(done)] {
            std::optional<QString> text = transfer->readText(limit);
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

    // X11 gives every connected client one range of resource ids: a window and the owner's
    // window share the bits outside the server's resource mask exactly when one client made both.
    bool isOwnedByClientOf(std::uint32_t window) override {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
        if (!conn || window == XCB_NONE) return false;
        // The window must still exist: once its client has gone, a new client may get its ids.
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> alive(
            xcb_get_geometry_reply(conn, xcb_get_geometry(conn, window), nullptr), &std::free);
        if (!alive) return false;
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selectionAtom(conn)), nullptr),
            &std::free);
        if (!reply || reply->owner == XCB_NONE) return false;
        const std::uint32_t mask = xcb_get_setup(conn)->resource_id_mask;
        return (reply->owner & ~mask) == (window & ~mask);
    }

private:
    static SelectionTransfer::Clock::duration duration(double seconds) {
        return std::chrono::duration_cast<SelectionTransfer::Clock::duration>(std::chrono::duration<double>(seconds));
    }

    xcb_atom_t selectionAtom(xcb_connection_t* conn) {
        if (atom_ != XCB_NONE) return atom_;
        const QByteArray name = selection_.toLatin1();
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr),
            &std::free);
        if (reply) atom_ = reply->atom;
        return atom_;
    }

    QClipboard::Mode mode_;
    QString selection_;
    xcb_atom_t atom_ = XCB_NONE;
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
