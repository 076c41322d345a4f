#include "platform/Accessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <atspi/atspi.h>
#include <chrono>
#include <future>
#include <memory>

#include "platform/Dispatch.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int timeoutMs = static_cast<int>(Accessibility::messagingTimeout * 1000);
// Bounds the search for the focused element in very large trees.
constexpr int focusSearchLimit = 5000;

// A reference taken from libatspi, released when it goes out of scope.
template <typename T>
struct Ref {
    explicit Ref(T* p = nullptr) : ptr(p) {}
    ~Ref() {
        if (ptr) g_object_unref(ptr);
    }
    Ref(Ref&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    T* ptr;
};
using Object = Ref<AtspiAccessible>;

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

// Everything libatspi does happens on this one thread, with a main context of its own that no
// other loop runs, so replies and signals are handled only inside its own calls.
class AtspiClient {
public:
    // Runs on the worker thread.
    std::optional<QString> selectedText(qint64 pid, Clock::time_point deadline) {
        Object focused = focusedElement(pid, deadline);
        if (!focused) return std::nullopt;
        Ref<AtspiText> text(atspi_accessible_get_text_iface(focused.get()));
        if (!text) return std::nullopt;
        const gint count = atspi_text_get_n_selections(text.get(), nullptr);
        if (count <= 0) return std::nullopt;
        QString selected;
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
        return selected;
    }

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
    bool start() {
        if (!started_) {
            started_ = true;
            context_ = g_main_context_new();
            ready_ = atspi_init() == 0;
            if (ready_) {
                atspi_set_main_context(context_);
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
        for (gint i = 0; i < count && Clock::now() < deadline; ++i) {
            Object app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
            if (app && atspi_accessible_get_process_id(app.get(), nullptr) == pid) return app;
        }
        return Object();
    }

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
        int visited = 0;
        return findFocused(std::move(window), deadline, visited);
    }

    Object findFocused(Object node, Clock::time_point deadline, int& visited) {
        if (++visited > focusSearchLimit || Clock::now() >= deadline) return Object();
        if (hasState(node.get(), ATSPI_STATE_FOCUSED)) return node;
        const gint count = atspi_accessible_get_child_count(node.get(), nullptr);
        for (gint i = 0; i < count; ++i) {
            Object child(atspi_accessible_get_child_at_index(node.get(), i, nullptr));
            if (!child) continue;
            if (Object found = findFocused(std::move(child), deadline, visited)) return found;
            if (visited > focusSearchLimit || Clock::now() >= deadline) break;
        }
        return Object();
    }

    bool started_ = false;
    bool ready_ = false;
    GMainContext* context_ = nullptr;
};

class AtspiAccessibility final : public Accessibility {
public:
    bool isProcessTrusted() override {
        QDBusMessage get = statusCall("Get");
        get << QString("IsEnabled");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        return reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }

    void promptForTrust() override {
        QDBusMessage set = statusCall("Set");
        set << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
        QDBusConnection::sessionBus().call(set, QDBus::Block, timeoutMs);
    }

    std::optional<QString> focusedSelectedText() override {
        const std::optional<RunningApplication> front = Workspace::shared().frontmostApplication();
        if (!front) return std::nullopt;
        return ask([pid = front->pid](AtspiClient& client, Clock::time_point deadline) {
            return client.selectedText(pid, deadline);
        });
    }

    std::optional<QString> focusedWindowTitle(const RunningApplication& app) override {
        return ask([pid = app.pid](AtspiClient& client, Clock::time_point deadline) {
            return client.windowTitle(pid, deadline);
        });
    }

private:
    static QDBusMessage statusCall(const char* method) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                           "org.freedesktop.DBus.Properties", method);
        call << QString("org.a11y.Status");
        return call;
    }

    // Runs the question on the worker and waits at most the messaging timeout for its answer; a
    // late answer is dropped when it comes.
    template <typename Question>
    std::optional<QString> ask(Question question) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        auto answer = std::make_shared<std::promise<std::optional<QString>>>();
        std::future<std::optional<QString>> future = answer->get_future();
        queue_.async([this, question, answer, deadline] { answer->set_value(question(client_, deadline)); });
        if (future.wait_until(deadline) != std::future_status::ready) return std::nullopt;
        return future.get();
    }

    SerialQueue queue_{"quorvane.accessibility"};
    AtspiClient client_;  // used on the queue only
};

}  // namespace

Accessibility& Accessibility::system() {
    static AtspiAccessibility* accessibility = new AtspiAccessibility;
    return *accessibility;
}

}  // namespace platform
