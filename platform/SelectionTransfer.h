#pragma once
// Reads an X11 selection (CLIPBOARD, PRIMARY) on a connection of its own, giving up on an owner
// that stays silent for longer than the caller allows: one that never answers cannot hold up the
// caller, while one that takes its time over large data (a screen-sized image in many formats)
// is waited for as long as it goes on answering.
// Blocking: call it off the main thread, one call at a time per instance.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace platform {

class SelectionTransfer {
public:
    using Clock = std::chrono::steady_clock;
    // (target name, bytes) in the owner's target order.
    using Contents = std::vector<std::pair<QString, QByteArray>>;

    explicit SelectionTransfer(QString selection);
    ~SelectionTransfer();
    SelectionTransfer(const SelectionTransfer&) = delete;
    SelectionTransfer& operator=(const SelectionTransfer&) = delete;

    // Whether a client owns the selection now; none when the display is out of reach.
    std::optional<bool> hasOwner();
    // The selection as items: none without an owner, else one with every data target and its
    // bytes (targets the owner refuses are left out). None when the owner leaves a request (or
    // a piece of a large one) unanswered for longer than the limit, or the display is out of reach.
    std::optional<std::vector<Contents>> readAll(Clock::duration answerLimit);
    // The text as UTF8_STRING, else STRING (Latin-1); none when refused, late or unowned.
    std::optional<QString> readText(Clock::duration answerLimit);

    // Targets that describe the selection or act on it instead of holding data.
    static bool isMetaTarget(const QString& name);

private:
    struct Reply {
        unsigned int type = 0;
        QByteArray bytes;
    };
    enum class Outcome { Data, Refused, Late };

    bool connect();
    void disconnect();
    unsigned int atom(const QString& name);
    QString atomName(unsigned int atom);
    Outcome convert(unsigned int target, Clock::duration answerLimit, Reply& reply);
    bool readProperty(Reply& reply);
    bool readIncrementally(Clock::duration answerLimit, Reply& reply);
    // The next event of the given type for our window, or nullptr at the deadline.
    void* waitFor(int type, Clock::time_point deadline);

    QString selectionName_;
    xcb_connection_t* conn_ = nullptr;
    unsigned int window_ = 0;
    unsigned int selection_ = 0;
    unsigned int property_ = 0;
    unsigned int incr_ = 0;
};

}  // namespace platform
