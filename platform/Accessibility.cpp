/*
 * Asks Linux applications through AT-SPI what they show, within one time limit per question. A
 * question goes from AtspiAccessibility through ask() to the AtspiClient thread, which walks from
 * the desktop to the application with the given pid, to its active window and, for selected text,
 * on to the focused element. The answer comes back through a promise that the caller waits on
 * until the deadline. The connection state is touched only on the client's thread, so it needs no
 * lock. Trust is read and set separately, by direct calls on the session bus.
 */
#include "platform/Accessibility.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <atspi/atspi.h>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// 0.4 s becomes 400 ms. The same figure bounds a D-Bus call, a libatspi call and a whole question.
constexpr int timeoutMs = static_cast<int>(Accessibility::messagingTimeout * 1000);
// Bounds the search for the focused element in very large trees.
constexpr int focusSearchLimit = 5000;

// A reference taken from libatspi, released when it goes out of scope.
template <typename T>
struct Ref {
    // Takes over the caller's reference without adding one, so it fits only calls that hand over a
    // full reference. Null is allowed.
    explicit Ref(T* p = nullptr) : ptr(p) {}
    ~Ref() {
        if (ptr) g_object_unref(ptr);
    }
    // Empties the source, so one reference is released once however often the Ref is passed along
    // or returned.
    Ref(Ref&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    T* ptr;
};
using Object = Ref<AtspiAccessible>;

// The state set is a reference of its own and goes on return. An object that gives no state set
// counts as lacking the state.
bool hasState(AtspiAccessible* object, AtspiStateType state) {
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

// libatspi on a thread of its own: it runs a GLib main context that no other loop touches, so
// the signals the accessibility bus sends are handled there (and do not pile up), and its
// calls never run on the main thread.
class AtspiClient {
public:
    // The context exists before the thread does, so a task invoked early waits in it until the
    // loop runs. The thread is detached and its loop is never quit, so the client must live as
    // long as the process.
    AtspiClient() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
        }).detach();
    }

    // Runs the task on the client's thread.
    void invoke(std::function<void()> task) {
        // GLib carries a single pointer, so the task is moved to the heap; the last function
        // deletes it once GLib is done with the source.
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) {
                (*static_cast<std::function<void()>*>(data))();
                // Makes the source run once instead of on each turn of the loop.
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(task)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // The questions, asked on the client's thread.
    std::optional<QString> selectedText(qint64 pid, Clock::time_point deadline) {
        Object focused = focusedElement(pid, deadline);
        if (!focused) return std::nullopt;
        Ref<AtspiText> text(atspi_accessible_get_text_iface(focused.get()));
        if (!text) return std::nullopt;
        // Zero means nothing is selected and a negative count means the call failed; both give no
        // answer.
        const gint count = atspi_text_get_n_selections(text.get(), nullptr);
        if (count <= 0) return std::nullopt;
        QString selected;
        // Several selections are joined with line breaks: "ab" and "cd" give "ab\ncd". One that
        // can't be read is left out.
        for (gint i = 0; i < count && Clock::now() < deadline; ++i) {
            AtspiRange* range = atspi_text_get_selection(text.get(), i, nullptr);
            if (!range) continue;
            gchar* part = atspi_text_get_text(text.get(), range->start_offset, range->end_offset, nullptr);
            g_free(range);
            if (!part) continue;
            if (!selected.isEmpty()) selected += '\n';
            selected += QString::fromUtf8(part);
            g_free(part);
        }
        // May be empty when the selected ranges hold no text, which differs from none. A loop cut
        // short by the deadline gives a partial text, but ask() stops waiting at that same moment.
        return selected;
    }

    // An empty title is still an answer; none means that no active window was found or its name
    // couldn't be read.
    std::optional<QString> windowTitle(qint64 pid, Clock::time_point deadline) {
        Object window = activeWindow(pid, deadline);
        if (!window) return std::nullopt;
        gchar* name = atspi_accessible_get_name(window.get(), nullptr);
        if (!name) return std::nullopt;
        const QString title = QString::fromUtf8(name);
        g_free(name);
        return title;
    }

private:
    // Connects on first use, so an application that never asks has no accessibility connection.
    bool start() {
        // Set before the attempt, so a failed start is not repeated and later questions get none
        // at once.
        if (!started_) {
            started_ = true;
            ready_ = atspi_init() == 0;
            if (ready_) {
                atspi_set_main_context(context_);
                // Limits each single call. The deadline is looked at only between calls, so
                // without this one silent application could hold the thread, and the questions
                // queued behind it, for longer.
                atspi_set_timeout(timeoutMs, timeoutMs);
            }
        }
        return ready_;
    }

    // The process id is answered by the bus, so a frozen application costs nothing here.
    Object application(qint64 pid, Clock::time_point deadline) {
        if (pid <= 0 || !start()) return Object();
        Object desktop(atspi_get_desktop(0));
        if (!desktop) return Object();
        const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
        // A failed count is negative, so the loop is skipped and the result is empty.
        for (gint i = 0; i < count && Clock::now() < deadline; ++i) {
            Object app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
            if (app && atspi_accessible_get_process_id(app.get(), nullptr) == pid) return app;
        }
        return Object();
    }

    // Looks only at the application's direct children and takes the first one in the active state.
    Object activeWindow(qint64 pid, Clock::time_point deadline) {
        Object app = application(pid, deadline);
        if (!app) return Object();
        const gint count = atspi_accessible_get_child_count(app.get(), nullptr);
        for (gint i = 0; i < count && Clock::now() < deadline; ++i) {
            Object window(atspi_accessible_get_child_at_index(app.get(), i, nullptr));
            if (window && hasState(window.get(), ATSPI_STATE_ACTIVE)) return window;
        }
        return Object();
    }

    Object focusedElement(qint64 pid, Clock::time_point deadline) {
        Object window = activeWindow(pid, deadline);
        if (!window) return Object();
        // One count for the whole search, shared by every level of the recursion.
        int visited = 0;
        return findFocused(std::move(window), deadline, visited);
    }

    // Searches depth first, a node before its children, and hands back the first focused one. The
    // node is owned by the call, so it is released as soon as its subtree has been searched.
    Object findFocused(Object node, Clock::time_point deadline, int& visited) {
        // The 5000th node is still examined; the 5001st ends the search with nothing found.
        if (++visited > focusSearchLimit || Clock::now() >= deadline) return Object();
        if (hasState(node.get(), ATSPI_STATE_FOCUSED)) return node;
        const gint count = atspi_accessible_get_child_count(node.get(), nullptr);
        for (gint i = 0; i < count; ++i) {
            Object child(atspi_accessible_get_child_at_index(node.get(), i, nullptr));
            if (!child) continue;
            if (Object found = findFocused(std::move(child), deadline, visited)) return found;
            // Without this stop each level above would go on fetching its remaining children after
            // the search had ended.
            if (visited > focusSearchLimit || Clock::now() >= deadline) break;
        }
        return Object();
    }

    GMainContext* context_;
    GMainLoop* loop_;
    bool started_ = false;
    bool ready_ = false;
};

class AtspiAccessibility final : public Accessibility {
public:
    // An error, a timeout or an empty reply all count as not trusted.
    bool isProcessTrusted() override {
        QDBusMessage get = statusCall("Get");
        get << QString("IsEnabled");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        // The properties interface wraps the value in a variant, which is taken off before the
        // bool is read.
        return reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }

    void promptForTrust() override {
        QDBusMessage set = statusCall("Set");
        set << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
        // The reply is not looked at; isProcessTrusted() tells whether the change took hold.
        QDBusConnection::sessionBus().call(set, QDBus::Block, timeoutMs);
    }

    std::optional<QString> focusedSelectedText() override {
        const std::optional<RunningApplication> front = Workspace::shared().frontmostApplication();
        if (!front) return std::nullopt;
        // The pid is captured by value, because the question can still be running after this call
        // has returned.
        return ask(front->pid, [pid = front->pid](AtspiClient& client, Clock::time_point deadline) {
            return client.selectedText(pid, deadline);
        });
    }

    std::optional<QString> focusedWindowTitle(const RunningApplication& app) override {
        return ask(app.pid, [pid = app.pid](AtspiClient& client, Clock::time_point deadline) {
            return client.windowTitle(pid, deadline);
        });
    }

private:
    // Get and Set both take the interface name first; callers append the property name and, for
    // Set, the value, in that order.
    static QDBusMessage statusCall(const char* method) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", method);
        call << QString("org.a11y.Status");
        return call;
    }

    // Runs the question on the client's thread and waits at most the messaging timeout for its
    // answer; a late answer is dropped when it comes. This process cannot answer questions
    // about itself while it waits, so those get none at once.
    template <typename Question>
    std::optional<QString> ask(qint64 pid, Question question) {
        if (pid == QCoreApplication::applicationPid()) return std::nullopt;
        // Fixed before the question is queued, so waiting behind another one counts: 150 ms in the
        // queue leaves 250 ms for the walk.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // Shared with the task, so a late answer still has a promise to go to after the caller has
        // left. std::function also needs captures that can be copied, which a promise can't.
        auto answer = std::make_shared<std::promise<std::optional<QString>>>();
        std::future<std::optional<QString>> future = answer->get_future();
        client_.invoke([this, question, answer, deadline] { answer->set_value(question(client_, deadline)); });
        if (future.wait_until(deadline) != std::future_status::ready) return std::nullopt;
        return future.get();
    }

    AtspiClient client_;
};

}  // namespace

Accessibility& Accessibility::shared() {
    // Never deleted, since the client's thread goes on using it until the process ends.
    static AtspiAccessibility* accessibility = new AtspiAccessibility;
    return *accessibility;
}

}  // namespace platform
