/*
 * Fetches the contents of an X11 selection over a private connection, blocking the calling thread
 * while the owner answers. Each request goes through convert, which asks the owner to put the data
 * into a property of a hidden window, waits for the notice and reads the property, in pieces if
 * the owner sends it so. A late answer closes the connection, and the next call opens another
 * through connect. The connection, window and single transfer property are shared by all requests,
 * so they must run one at a time.
 */
#include "platform/SelectionTransfer.h"

#include <QSet>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace platform {
namespace {

// xcb hands out replies and events from malloc, and the receiver frees them.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

// Large enough for any property in one request (the length counts 32-bit units).
constexpr std::uint32_t wholeProperty = 0x1fffffff;

}  // namespace

SelectionTransfer::SelectionTransfer(QString selection) : selectionName_(std::move(selection)) {}

SelectionTransfer::~SelectionTransfer() { disconnect(); }

bool SelectionTransfer::isMetaTarget(const QString& name) {
    // DELETE and INSERT_* would change the owner's data; the rest describe the selection.
    static const QSet<QString> meta = {"TARGETS", "MULTIPLE",         "TIMESTAMP",      "SAVE_TARGETS",
                                       "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY"};
    return meta.contains(name);
}

// None means the server could not be asked, which readAll must not mistake for an empty selection.
std::optional<bool> SelectionTransfer::hasOwner() {
    if (!connect()) return std::nullopt;
    Owned<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, selection_), nullptr));
    if (!reply) return std::nullopt;
    return reply->owner != XCB_NONE;
}

// None when the server or the owner fails to answer, an empty list without an owner, else a single
// item, since X11 has no notion of several. The limit starts anew for each wait: with ten targets
// and a limit of 2 seconds, eleven answers may take nearly 22 seconds, and more when data comes in
// pieces.
std::optional<std::vector<SelectionTransfer::Contents>> SelectionTransfer::readAll(Clock::duration answerLimit) {
    const std::optional<bool> owned = hasOwner();
    if (!owned) return std::nullopt;
    if (!*owned) return std::vector<Contents>{};
    Reply targets;
    const Outcome listed = convert(atom("TARGETS"), answerLimit, targets);
    if (listed == Outcome::Late) return std::nullopt;
    std::vector<Contents> items(1);
    Contents& contents = items.front();
    if (listed == Outcome::Refused) return items;

    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(targets.bytes.constData());
    // Atoms are 32 bits wide, so 20 bytes hold 5 of them.
    const qsizetype count = targets.bytes.size() / qsizetype(sizeof(xcb_atom_t));
    QSet<QString> seen;
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = atomName(atoms[i]);
        // The name is empty when the lookup failed. An owner may list a target twice, and the
        // second is not fetched again.
        if (name.isEmpty() || isMetaTarget(name) || seen.contains(name)) continue;
        seen.insert(name);
        Reply data;
        const Outcome got = convert(atoms[i], answerLimit, data);
        if (got == Outcome::Late) return std::nullopt;
        // A refused target is left out and the others are still read.
        if (got == Outcome::Data) contents.emplace_back(name, data.bytes);
    }
    return items;
}

std::optional<QString> SelectionTransfer::readText(Clock::duration answerLimit) {
    // Connecting comes first because atom needs conn_ before convert gets to check it.
    if (!connect()) return std::nullopt;
    Reply reply;
    // UTF-8 is tried first since STRING can hold only Latin-1. Without an owner the server itself
    // refuses both, which ends in none.
    for (const char* target : {"UTF8_STRING", "STRING"}) {
        const Outcome got = convert(atom(target), answerLimit, reply);
        if (got == Outcome::Late) return std::nullopt;
        if (got == Outcome::Data)
            return target[0] == 'U' ? QString::fromUtf8(reply.bytes) : QString::fromLatin1(reply.bytes);
    }
    return std::nullopt;
}

bool SelectionTransfer::connect() {
    if (conn_ && !xcb_connection_has_error(conn_)) return true;
    disconnect();
    int screenNumber = 0;
    conn_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn_)) {
        disconnect();
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    window_ = xcb_generate_id(conn_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The window is never shown; it exists to hold the transfer property. Property changes have to
    // be selected here, or readIncrementally would never hear of a new piece.
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      it.data->root_visual, XCB_CW_EVENT_MASK, &events);
    selection_ = atom(selectionName_);
    property_ = atom("QUORVANE_TRANSFER");
    incr_ = atom("INCR");
    return !xcb_connection_has_error(conn_);
}

// After a late answer the connection may still receive it; a fresh one starts clean.
void SelectionTransfer::disconnect() {
    // Closing the connection also destroys its window and the property on it, so a slow owner has
    // nowhere left to write.
    if (conn_) xcb_disconnect(conn_);
    conn_ = nullptr;
}

unsigned int SelectionTransfer::atom(const QString& name) {
    const QByteArray latin = name.toLatin1();
    Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(latin.size()), latin.constData()), nullptr));
    return reply ? reply->atom : static_cast<unsigned int>(XCB_ATOM_NONE);
}

QString SelectionTransfer::atomName(unsigned int atom) {
    Owned<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(conn_, xcb_get_atom_name(conn_, atom), nullptr));
    if (!reply) return {};
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

// Data fills reply. Refused means the owner has no such target and the connection stays usable.
// Late means the connection is lost or has been closed here, so callers give up instead of asking
// for more.
SelectionTransfer::Outcome SelectionTransfer::convert(unsigned int target, Clock::duration answerLimit, Reply& reply) {
    if (!connect()) return Outcome::Late;
    xcb_convert_selection(conn_, window_, selection_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(conn_);
    for (;;) {
        Owned<xcb_selection_notify_event_t> notify(
            static_cast<xcb_selection_notify_event_t*>(waitFor(XCB_SELECTION_NOTIFY, Clock::now() + answerLimit)));
        if (!notify) {
            disconnect();
            return Outcome::Late;
        }
        // An answer for another target belongs to some other request; it is skipped and the wait
        // starts again with a full limit.
        if (notify->target != target) continue;
        if (notify->property == XCB_ATOM_NONE) return Outcome::Refused;
        if (!readProperty(reply)) return Outcome::Refused;
        // The type INCR announces data in pieces, and the bytes read so far are not the data.
        // Having deleted the property, readProperty has already asked for the first piece.
        if (reply.type != incr_) return Outcome::Data;
        if (readIncrementally(answerLimit, reply)) return Outcome::Data;
        disconnect();
        return Outcome::Late;
    }
}

// Reads and deletes the transfer property; deleting it is what asks an incremental owner for more.
bool SelectionTransfer::readProperty(Reply& reply) {
    Owned<xcb_get_property_reply_t> got(xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty), nullptr));
    if (!got) return false;
    reply.type = got->type;
    reply.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(got.get())),
                             xcb_get_property_value_length(got.get()));
    return true;
}

bool SelectionTransfer::readIncrementally(Clock::duration answerLimit, Reply& reply) {
    QByteArray whole;
    for (;;) {
        Owned<xcb_property_notify_event_t> event(
            static_cast<xcb_property_notify_event_t*>(waitFor(XCB_PROPERTY_NOTIFY, Clock::now() + answerLimit)));
        if (!event) return false;
        // Our own deletions raise notices too, with another state, and must not be taken for new
        // data.
        if (event->atom != property_ || event->state != XCB_PROPERTY_NEW_VALUE) continue;
        Reply chunk;
        if (!readProperty(chunk)) return false;
        // An empty piece ends the transfer: pieces of 1000, 1000 and 24 bytes and then an empty
        // one give 2024 bytes.
        if (chunk.bytes.isEmpty()) {
            reply.type = chunk.type;
            reply.bytes = whole;
            return true;
        }
        whole += chunk.bytes;
    }
}

// Returns the next event of the type, which the caller must free, or null when the deadline has
// passed or the connection broke. Events of other types met on the way are thrown away, among them
// the property notice that comes before a selection notice.
void* SelectionTransfer::waitFor(int type, Clock::time_point deadline) {
    for (;;) {
        // The queue is drained before polling because xcb may already have read events into
        // memory, and poll sees only the socket. The mask removes the bit that marks sent events,
        // which selection notices from an owner carry.
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            if ((event->response_type & 0x7f) == type) return event;
            std::free(event);
        }
        if (xcb_connection_has_error(conn_)) return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return nullptr;
        // The result of poll is not needed: after data, a timeout or a signal, the loop checks the
        // queue and the remaining time again.
        pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

}  // namespace platform
