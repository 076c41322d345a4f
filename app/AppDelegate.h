#pragma once
// The hub of the application: it owns the voice engine, the player chip, the Bold view panel, the
// toast, the four global shortcuts and the tray icon, keeps the state of the read in progress,
// and turns every request (shortcut, link, D-Bus call) into calls on the reading core and the
// windows. Its members are spread over AppDelegate*.cpp by concern. Main thread only.
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "onboarding/Installer.h"
#include "platform/Dispatch.h"
#include "platform/Workspace.h"
#include "reading/AppActions.h"
#include "reading/ReadingHistory.h"
#include "reading/SelectionReader.h"
#include "reading/VoiceEngine.h"
#include "window_kit/HotKey.h"
#include "window_kit/ShortcutStore.h"

class BoldPanel;
class Installation;
class PlayerChip;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class Toast;
class Updater;
class Windows;
namespace platform {
class Accessibility;
class Pasteboard;
class Workspace;
}  // namespace platform

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // What the delegate reaches outside itself; tests hand in stand-ins where they must control
    // time or a fault.
    struct Services {
        std::shared_ptr<SpeechRuntime> speech;
        std::function<void(SelectionReader::Completion)> readSelection;
        platform::Accessibility* accessibility = nullptr;
        platform::Pasteboard* pasteboard = nullptr;      // the general one
        platform::Pasteboard* findPasteboard = nullptr;  // where "Copy words to find" also goes
        std::function<QPoint()> pointer;                 // the pointer's screen position
        // Another running copy to hand links to instead of launching, and where they go to it.
        std::function<std::optional<platform::RunningApplication>()> runningCopy;
        platform::Workspace* workspace = nullptr;
        Windows* windows = nullptr;  // the settings, welcome and What's New windows
        // Made when launch first asks for it, so that it starts with the application.
        std::function<Updater&()> updater;
        Installation* installation = nullptr;

        // The Kokoro voice, the system's capture, accessibility, pasteboards, pointer, copies,
        // the own windows, the updater and the installer.
        static Services shared();
    };

    enum class Activity { none, reading, following };

    struct Read {
        QString text;
        bool following = false;
        ReadingHistory::Source source;
    };
    struct StoppedRead {
        QString text;
        bool following = false;
        ReadingHistory::Source source;
        int at = 0;
    };

    explicit AppDelegate(Services services = Services::shared());
    ~AppDelegate() override;

    // ---- Launch (AppDelegateLaunch.cpp)
    void applicationDidFinishLaunching();
    // The main menu's "Settings…" (AppDelegateMenu.cpp).
    void openSettings();

    // ---- Reading control (AppDelegateReading.cpp)
    void readShortcut();
    void boldShortcut();
    void followShortcut();
    void continueShortcut();
    void withSelection(std::function<void()> nothing, std::function<void(const QString&)> action);
    void read(const QString& text, std::optional<int> index);
    void follow(const QString& text, std::optional<int> index);
    void showBold(const QString& text);
    void followFromPanel(int index);
    void continuePlace(const QString& id);
    void stop();
    void stopFollowing(bool closePanel);
    // The clipboard's text, handed on when it has any, else its notice. The owner of the data is
    // another program that may be slow, so the answer comes later.
    void clipboardText(std::function<void(const QString&)> then);

    // ---- Feedback (AppDelegateFeedback.cpp)
    void engineChanged(const VoiceEngine::State& state);
    QPoint playerPoint(QPoint point) const;
    void setVoice(const QString& id, bool preview);
    void setSpeed(double speed);
    void copyFindPhrase();
    void refreshIcon();

    // ---- Links and D-Bus services (AppDelegateLinks.cpp)
    // Links as they were written: the host is the command, matched with its letter case.
    void openURLs(const QStringList& links);
    // The three services take the text itself; an empty text does nothing.
    void readAloudService(const QString& text);
    void boldViewService(const QString& text);
    void followAlongService(const QString& text);

    // ---- Shortcuts, hooks and observers (AppDelegateActions.cpp)
    void registerShortcuts();
    void prefsChanged();
    // A second launch with no link: the installer's arrival when one waits, else the settings.
    void applicationShouldHandleReopen();
    // One of the own windows became the active one.
    void applicationDidBecomeActive();
    // Actions offered on the session bus only.
    void toggleShowPlayer();
    void toggleLoginItem();
    void openLogs();

    // ---- Notices (AppDelegateNotices.cpp)
    void watchForAccess();
    void openAccessibilitySettings();
    void checkIconRoom();
    bool iconIsHidden() const;

    // ---- Tray menu (AppDelegateMenu.cpp)
    // Fills the menu from the current state; runs each time it is about to show.
    void menuNeedsUpdate(QMenu* menu);
    // The menu key of a shortcut: its one letter or digit with the combination's modifiers, else none.
    static QKeySequence keyEquivalent(const HotKey::Combo& combo);

    // Views for tests.
    VoiceEngine& engine() { return engine_; }
    PlayerChip& chip();
    BoldPanel& panel();
    Toast& toast();
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    Activity activity() const { return activity_; }
    const std::optional<Read>& currentRead() const { return currentRead_; }
    const std::optional<StoppedRead>& lastStopped() const { return lastStopped_; }
    bool launched() const { return launched_; }
    const QStringList& waitingLinks() const { return waitingLinks_; }
    HotKey& hotKey(int number);
    // The percentage heard of a remembered read.
    static int percentage(const ReadingHistory::Place& place);
    // A remembered read's title without its page ending, cut to `limit` characters.
    static QString shortTitle(const QString& title, int limit);
    // The text, when it has more than `limit` characters, cut to its first `limit` - 1, trimmed
    // of spaces and tabs, with "…".
    static QString cut(const QString& text, int limit);

private:
    // Launch: finishLaunching and its steps, in their order (the shortcuts' and the hooks' steps
    // are under "Shortcuts, hooks and observers").
    void finishLaunching();
    // Hands the links that came in so far to the copy that holds the bus name, and quits; when
    // that copy does not answer, launch starts over, to take the name or hand over again.
    void deferTo(const platform::RunningApplication& copy);
    void serveBus();
    void takeVoiceSettings();
    void showStatusItem();
    void fillSlots();
    // The preference and focus observers, and the look they compare against.
    void observe();
    void warmUpVoice();
    void scheduleIconCheck();
    // Other copies of the program elsewhere quit, and the installer's disk goes.
    void tidyInstallation();
    // The update, Open at Login and arrival notices.
    void sayLaunchNotices();
    // The links that came before launch was over.
    void replayWaitingLinks();
    // The welcome window on a first run; else, without the Accessibility permission, its prompt
    // (once ever) and the poll.
    void welcomeOrPermission();
    QString lookSignature() const;

    // Reading control
    bool sameKeyStops() const;
    QString continueLabel() const;
    void hintNothingSelected();
    void sayResumed(const std::optional<ReadingHistory::Place>& place);
    void rememberStop();
    // What a start makes of its text.
    enum class Mode { read, follow, bold };
    // A text made ready to start: as it was given, tidied, and split.
    struct Prepared {
        QString text;
        QString tidied;
        std::vector<Sentence> sentences;
    };
    // The one way a read aloud, a Follow along or a Bold view starts on a text: the source is
    // taken, the text prepared, and then, unless a newer start or a stop came meanwhile, opened.
    void start(Mode mode, const QString& text, std::optional<int> index);
    static Prepared tidiedAndSplit(Mode mode, const QString& text);
    // Hands the prepared text on at once when it is short; a long one is prepared on a thread of
    // its own and handed on later, on the main thread.
    void prepare(Mode mode, const QString& text, std::function<void(const Prepared&)> then);
    // Shows a Bold view, or starts the read, or says that the text has no words.
    void open(Mode mode, const Prepared& prepared, std::optional<int> index, const ReadingHistory::Source& source,
              bool byContinue);
    // Starts the read on its split text: what runs of the other kind stops first, the read becomes
    // the current one, the remembered reads note it, and the voice reads from `index` or else from
    // the remembered place. `showPanel` puts a Follow along's text in the panel.
    void begin(Read read, const QString& tidied, const std::vector<Sentence>& sentences, std::optional<int> index,
               bool byContinue, const std::function<void()>& showPanel);
    void presentIn(Mode mode, const QString& tidied, const std::vector<Sentence>& sentences);
    void readAtPointer(const QString& text, std::optional<int> index = std::nullopt);
    // The one end of a read: where it stopped is remembered, and the voice stops.
    void endRead();
    // Ends a Follow along with its panel, else a read aloud.
    void stopReading();

    // Feedback
    void updateChip(const VoiceEngine::State& state);
    void sayAllSet();
    void sentenceHeard(int index);
    void readFinished();
    void readFrom(int index);
    void back();
    void forward();
    void readAgain();

    // Shortcuts, hooks and observers
    void setUpActions();
    // The Shortcuts tab's recorded combination, past its own checks: refused when the desktop or
    // another program holds it, else stored for the action.
    ShortcutAnswer tryShortcut(ShortcutAction action, const HotKey::Combo& combo);
    void pauseShortcuts();

    // Notices
    void sayIfUpdated();
    void sayIconHidden();
    void turnOnOpenAtLoginOnce();
    void say(Installer::Arrival arrival);
    // Once per run and kind: settings (or a read) could not be written.
    void sayNotSaved(bool settings);
    void sayWhenFree(const QString& text);

    // Tray menu
    void makeMenu();
    QAction* item(QMenu* menu, const QString& title, void (AppDelegate::*action)(),
                  std::optional<ShortcutAction> shortcut = std::nullopt);
    void addContinueListening(QMenu* menu);
    void addVoiceAndSpeed(QMenu* menu);
    void clearHistory();
    void pauseOrResume();
    void readSelectionFromMenu();
    void boldFromMenu();
    void followFromMenu();
    void stopFollowingFromMenu();
    void readClipboard();
    void boldClipboard();
    void followClipboard();
    void allowAccessFromMenu();
    void checkForUpdates();

    // Links
    void handle(const QString& link);
    // A link's command, by its host; the debug ones only while debug snapshots are on.
    using Command = void (*)(AppDelegate&, const QUrl&);
    static const QHash<QString, Command>& commands();
    static const QHash<QString, Command>& debugCommands();

    QPoint pointer() const { return services_.pointer(); }
    bool isTrusted() const;
    void notice(const QString& text, const QString& symbol, double seconds);
    // A notice whose button "Settings" opens the settings window on General.
    void settingsNotice(const QString& text, const QString& symbol, double seconds);

    Services services_;
    // The stored state, in the order the launch describes it.
    VoiceEngine engine_;
    std::unique_ptr<PlayerChip> chip_;
    std::unique_ptr<BoldPanel> panel_;
    std::unique_ptr<Toast> toast_;
    std::unique_ptr<HotKey> readKey_, boldKey_, followKey_, continueKey_;
    std::optional<Read> currentRead_;
    std::optional<StoppedRead> lastStopped_;
    bool startedByContinue_ = false;
    bool continuing_ = false;   // the continue shortcut is starting a read
    std::uint64_t starts_ = 0;  // counts every start and stop; a start goes on only while it is the last
    std::unique_ptr<platform::SerialQueue> preparer_;
    QSystemTrayIcon* statusItem_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    Activity activity_ = Activity::none;
    ReadingHistory& history_;
    ReadingHistory::Source nextSource_;
    ReadingHistory::Source boldSource_;
    QPoint chipPoint_;
    bool chipPending_ = false;
    bool userStopped_ = false;
    QTimer* accessTimer_ = nullptr;
    bool sayAllSetWhenReady_ = false;
    bool selectionPending_ = false;
    bool launched_ = false;
    qint64 deferredTo_ = 0;  // the copy this one last handed over to, so the line is logged once
    QStringList waitingLinks_;
    QString boldLook_;
    bool prefsPending_ = false;
    bool toldSettingsNotSaved_ = false;
    bool toldReadNotSaved_ = false;
};
