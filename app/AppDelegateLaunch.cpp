// The delegate's construction and the launch: the tray icon, the callback slots, the shortcuts,
// the observers, the voice's warm-up and the replay of links that came in early.
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include "app/AppDelegate.h"
#include "app/Installation.h"
#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "app/Windows.h"
#include "bold_view/BoldPanel.h"
#include "onboarding/Installer.h"
#include "platform/Accessibility.h"
#include "platform/AppBus.h"
#include "platform/Bundle.h"
#include "platform/DesktopEntry.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "window_kit/Updater.h"

AppDelegate::Services AppDelegate::Services::shared() {
    return {kokoroSpeech(),
            [](SelectionReader::Completion completion) { SelectionReader::readSelection(std::move(completion)); },
            &platform::Accessibility::shared(),
            &platform::Pasteboard::general(),
            &platform::Pasteboard::find(),
            [] { return QCursor::pos(); },
            [] { return Installer::runningCopyToDeferTo(); },
            &platform::Workspace::shared(),
            &Windows::shared(),
            []() -> Updater& { return Updater::shared(); },
            &Installation::shared()};
}

// services_ is declared before engine_ and so is filled first; with the two swapped in the class,
// the engine would take its speech from a member not yet constructed. history_ refers to the
// shared history and is not owned.
AppDelegate::AppDelegate(Services services)
    : services_(std::move(services)), engine_(services_.speech), history_(ReadingHistory::shared()) {}

// Defined here because the header only forward-declares the chip, the panel, the toast and the
// menu, and their unique_ptr members need the complete types to delete them.
AppDelegate::~AppDelegate() = default;

// Made on first use, like the panel and the toast below. Code that must not create one as a side
// effect tests the member itself, as the toast's avoid slot does.
PlayerChip& AppDelegate::chip() {
    if (!chip_) chip_ = std::make_unique<PlayerChip>();
    return *chip_;
}

BoldPanel& AppDelegate::panel() {
    if (!panel_) panel_ = std::make_unique<BoldPanel>();
    return *panel_;
}

Toast& AppDelegate::toast() {
    if (!toast_) toast_ = std::make_unique<Toast>();
    return *toast_;
}

// Numbers run from 1 to 4 and are not checked. Both arrays must keep the order of the
// ShortcutAction values, since callers pass the action's value plus one. A key is made once and
// kept; registering and unregistering only switch it on and off.
HotKey& AppDelegate::hotKey(int number) {
    std::unique_ptr<HotKey>* keys[] = {&readKey_, &boldKey_, &followKey_, &continueKey_};
    void (AppDelegate::*handlers[])() = {&AppDelegate::readShortcut, &AppDelegate::boldShortcut,
                                         &AppDelegate::followShortcut, &AppDelegate::continueShortcut};
    std::unique_ptr<HotKey>& key = *keys[number - 1];
    if (!key) {
        QPointer<AppDelegate> self(this);
        const auto handler = handlers[number - 1];
        key = std::make_unique<HotKey>(static_cast<std::uint32_t>(number), [self, handler] {
            if (self) (self.data()->*handler)();
        });
    }
    return *key;
}

void AppDelegate::applicationDidFinishLaunching() {
    Prefs::registerDefaults();
    QPointer<AppDelegate> self(this);
    services_.installation->checkLocation(
        [self](const std::optional<QString>& text) {
            if (!self) return;
            Toast& toast = self->toast();
            if (text) {
                toast.show(*text, "arrow.down.app", std::nullopt, 30);
                return;
            }
            if (toast.hideWork) toast.hideWork->cancel();
            toast.orderOut();
        },
        [self] { return self ? self->waitingLinks_ : QStringList{}; },
        [self] {
            if (self) self->finishLaunching();
        });
}

void AppDelegate::finishLaunching() {
    // First: a copy that hands over to another must not show an icon or take the shortcuts.
    if (const std::optional<platform::RunningApplication> copy = services_.runningCopy()) {
        deferTo(*copy);
        return;
    }
    // The check took the bus name; the calls it brings are answered from now on, and links among
    // them wait in waitingLinks_ until launch is over.
    serveBus();
    launched_ = true;
    takeVoiceSettings();
    showStatusItem();
    fillSlots();
    // After the slots: a press or a hook from the settings starts a read that reports through them.
    registerShortcuts();
    setUpActions();
    observe();
    // Only the copy that stays points the desktop's entry and link handler at itself.
    platform::DesktopEntry::registerBundle(platform::Bundle::path());
    warmUpVoice();
    scheduleIconCheck();
    services_.updater();
    tidyInstallation();
    sayLaunchNotices();
    replayWaitingLinks();
    welcomeOrPermission();
}

// Before the warm-up, which loads this voice.
void AppDelegate::takeVoiceSettings() {
    engine_.voice = Prefs::voice();
    engine_.speed = Prefs::speed();
}

// The first thing the person sees of the launch; before the slots, so that every state change
// from the warm-up on redraws the icon.
void AppDelegate::showStatusItem() {
    statusItem_ = new QSystemTrayIcon(this);
    statusItem_->setToolTip("Quorvane");
    refreshIcon();
    makeMenu();
    statusItem_->show();
}

void AppDelegate::observe() {
    connect(&platform::Defaults::shared(), &platform::Defaults::changed, this, [this] {
        if (std::exchange(prefsPending_, true)) return;
        QPointer<AppDelegate> self(this);
        platform::Dispatch::post([self] {
            if (!self) return;
            self->prefsPending_ = false;
            self->prefsChanged();
        });
    });
    // Qt's application state stays active after the focused window closes, so it misses the
    // next return; any window of ours taking the focus counts, and the step only takes what waits.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window) applicationDidBecomeActive();
    });
    // The look as launch found it: a later change that leaves it alone does not restyle the panel.
    boldLook_ = lookSignature();
}

// After the slots, so that its states reach the icon; the launch line follows, as the voice's
// loading has begun.
void AppDelegate::warmUpVoice() {
    engine_.setKeepReadyMinutes(Prefs::voiceKeepReadyMinutes());
    engine_.warmUp();
    Log::write(QString("Quorvane launched, accessibility trusted: ") + (isTrusted() ? "true" : "false"));
}

// The tray takes the icon in its own time.
void AppDelegate::scheduleIconCheck() {
    QPointer<AppDelegate> self(this);
    platform::Dispatch::after(2, [self] {
        if (self) self->checkIconRoom();
    });
}

void AppDelegate::tidyInstallation() {
    if (services_.installation->isInApplications()) services_.installation->quitCopiesElsewhere();
    services_.installation->closeInstallerDisk();
}

// The update notice before the arrival is taken: it keeps quiet while an arrival waits, and
// taking the arrival clears it.
void AppDelegate::sayLaunchNotices() {
    sayIfUpdated();
    turnOnOpenAtLoginOnce();
    // Consumed at every launch; it is announced only to someone who saw the welcome before.
    const bool welcomeShown = Prefs::welcomeShown();
    if (const std::optional<Installer::Arrival> arrival = services_.installation->takeArrival();
        arrival && welcomeShown)
        say(*arrival);
}

// Posted before the welcome window, so that what was asked for during the launch comes first.
void AppDelegate::replayWaitingLinks() {
    if (waitingLinks_.isEmpty()) return;
    QPointer<AppDelegate> self(this);
    platform::Dispatch::post([self, links = std::exchange(waitingLinks_, {})] {
        if (self) self->openURLs(links);
    });
}

// Last: the welcome window or the permission prompt comes over whatever launch showed before it.
void AppDelegate::welcomeOrPermission() {
    if (!Prefs::welcomeShown()) {
        // After the queued links, which were posted first.
        platform::Dispatch::post([windows = services_.windows] { windows->showWelcome(); });
        return;
    }
    if (isTrusted()) return;
    if (!Prefs::askedForAccess()) {
        Prefs::askedForAccess.set(true);
        services_.accessibility->promptForTrust();
    }
    watchForAccess();
}

void AppDelegate::deferTo(const platform::RunningApplication& copy) {
    if (std::exchange(deferredTo_, copy.pid) != copy.pid)
        Log::write("another Quorvane is already open at " +
                   (copy.bundlePath.isEmpty() ? QString("?") : copy.bundlePath) + ", so this copy quits");
    if (copy.bundlePath.isEmpty()) {
        QCoreApplication::quit();
        return;
    }
    // With no links the copy is asked to reopen, as a second launch of it does.
    QPointer<AppDelegate> self(this);
    services_.workspace->open(waitingLinks_, copy.bundlePath, [self](bool handed) {
        if (!self) return;
        if (handed) {
            QCoreApplication::quit();
            return;
        }
        platform::Dispatch::after(0.25, [self] {
            if (self) self->finishLaunching();
        });
    });
}

void AppDelegate::serveBus() {
    platform::AppBus& bus = platform::AppBus::shared();
    QPointer<AppDelegate> self(this);
    bus.onOpenURLs = [self](const QStringList& links) {
        if (!self) return;
        if (links.isEmpty())
            self->applicationShouldHandleReopen();
        else
            self->openURLs(links);
    };
    bus.onReadAloud = [self](const QString& text) {
        if (self) self->readAloudService(text);
    };
    bus.onBoldView = [self](const QString& text) {
        if (self) self->boldViewService(text);
    };
    bus.onFollowAlong = [self](const QString& text) {
        if (self) self->followAlongService(text);
    };
    bus.onToggleShowPlayer = [self] {
        if (self) self->toggleShowPlayer();
    };
    bus.onToggleLoginItem = [self] {
        if (self) self->toggleLoginItem();
    };
    bus.onOpenLogs = [self] {
        if (self) self->openLogs();
    };
    bus.start(services_.installation->isInApplications());
}

void AppDelegate::fillSlots() {
    QPointer<AppDelegate> self(this);
    const auto weakly = [self](auto step) {
        return [self, step](auto&&... args) {
            if (self) (self.data()->*step)(std::forward<decltype(args)>(args)...);
        };
    };
    engine_.onStateChange = weakly(&AppDelegate::engineChanged);
    engine_.onSentence = weakly(&AppDelegate::sentenceHeard);
    history_.onFirstSave = [self] {
        if (self)
            self->settingsNotice(
                "Quorvane remembers where you stop in long reads, on this computer only. Find them "
                "under Continue Listening.",
                "bookmark", 8);
    };
    history_.onSaveFailed = [self] {
        if (self) self->sayNotSaved(false);
    };
    connect(&platform::Defaults::shared(), &platform::Defaults::saveFailed, this, [this] { sayNotSaved(true); });
    engine_.onFinished = weakly(&AppDelegate::readFinished);
    toast().avoid = [self]() -> std::optional<QRect> {
        if (!self || !self->chip_ || !self->chip_->isVisible() || self->chip_->alpha() <= 0.01) return std::nullopt;
        return self->chip_->frameGeometry();
    };

    PlayerChip& c = chip();
    c.onPauseResume = [self] {
        if (self) self->engine_.pauseOrResume();
    };
    c.onBack = weakly(&AppDelegate::back);
    c.onStop = weakly(&AppDelegate::stop);
    c.onVoice = [self](const QString& id) {
        if (self) self->setVoice(id, false);
    };
    c.onSpeed = weakly(&AppDelegate::setSpeed);

    BoldPanel& p = panel();
    p.onFollow = weakly(&AppDelegate::followFromPanel);
    p.onPauseResume = [self] {
        if (self) self->engine_.pauseOrResume();
    };
    p.onBack = weakly(&AppDelegate::back);
    p.onForward = weakly(&AppDelegate::forward);
    p.onReadAgain = weakly(&AppDelegate::readAgain);
    p.onFind = weakly(&AppDelegate::copyFindPhrase);
    p.onJump = weakly(&AppDelegate::readFrom);
    p.onSpeed = weakly(&AppDelegate::setSpeed);
    p.onClose = [self] {  // the panel has closed itself
        if (self) self->stopFollowing(false);
    };
    p.onAmountChange = [](double value) { Prefs::boldAmount.set(value); };
    p.onSizeChange = [](double value) { Prefs::boldSize.set(value); };
}

QString AppDelegate::lookSignature() const {
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    return QStringList{number(Prefs::boldAmount()), number(Prefs::boldSize()), number(Prefs::boldSpacing()),
                       Prefs::boldTheme(), Prefs::boldFont()}
        .join('|');
}

bool AppDelegate::isTrusted() const { return services_.accessibility->isProcessTrusted(); }

void AppDelegate::notice(const QString& text, const QString& symbol, double seconds) {
    toast().show(text, symbol, std::nullopt, seconds);
}

void AppDelegate::settingsNotice(const QString& text, const QString& symbol, double seconds) {
    toast().show(text, symbol, QString("Settings"), seconds,
                 [windows = services_.windows] { windows->showSettings("General"); });
}
