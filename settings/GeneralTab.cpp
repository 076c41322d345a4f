/*
 * Builds the general settings page and keeps it in step with state that can change outside it.
 * Plain preferences are tied to their controls by Bindings. The login item, the accessibility
 * permission and the saved reads have no such tie, so refresh() reads them again when the page is
 * shown and when a window of the application gains focus. The setters use the member widgets
 * without a check, so the constructor calls them last.
 */
#include "settings/GeneralTab.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QWindow>

#include "onboarding/InfoWindowController.h"
#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "platform/LoginItem.h"
#include "platform/Symbols.h"
#include "reading/AppActions.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "reading/ReadingHistory.h"
#include "reading/Support.h"
#include "settings/Bindings.h"
#include "settings/Form.h"

namespace {

bool loginItemEnabled() { return platform::LoginItem::status() == platform::LoginItem::Status::enabled; }

// The parent is also the context of the connection: once it is destroyed the action can't run, so
// an action may capture the parent.
QPushButton* button(const QString& title, QWidget* parent, std::function<void()> action) {
    auto* button = new QPushButton(title, parent);
    QObject::connect(button, &QPushButton::clicked, parent, std::move(action));
    return button;
}

// Packs several controls into one widget, which becomes their parent. The box itself takes no
// focus, so a form row passes its label on to the parts inside.
QWidget* side(std::initializer_list<QWidget*> parts, int spacing) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) layout->addWidget(part, 0, Qt::AlignVCenter);
    return box;
}

}  // namespace

QUrl GeneralTab::supportMail() {
    // The subject is encoded before it joins the address, so a space becomes %20 and a character
    // such as & can't end the subject early.
    return QUrl(QStringLiteral("mailto:" QUORVANE_SUPPORT_MAIL "?subject=") +
                QString::fromUtf8(QUrl::toPercentEncoding("Quorvane " + Support::version())));
}

GeneralTab::GeneralTab(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    layout->addWidget(form);

    FormSection* start = form->addSection();
    openAtLogin_ = new QCheckBox;
    openAtLogin_->setChecked(loginItemEnabled());
    // Connected after the first setChecked(), so showing the present state doesn't count as a
    // request to change it.
    connect(openAtLogin_, &QCheckBox::toggled, this, &GeneralTab::changeOpenAtLogin);
    start->addRow("Open Quorvane when you log in", {openAtLogin_});
    auto* showPlayer = new QCheckBox;
    Bindings::bind(showPlayer, Prefs::showPlayer);
    start->addRow("Show the player while reading aloud", {showPlayer});
    auto* place = new QComboBox;
    place->addItem("Next to the pointer", "pointer");
    place->addItem("Top of the screen", "top");
    Bindings::bind(place, Prefs::playerPlace);
    // bind() set the box with its signals blocked, so the connection below hasn't heard the
    // starting value and it must be applied here.
    place->setEnabled(showPlayer->isChecked());
    connect(showPlayer, &QCheckBox::toggled, place, &QComboBox::setEnabled);
    start->addRow("Where the player appears", {place});

    FormSection* reads = form->addSection("Continue listening");
    auto* remember = new QCheckBox;
    Bindings::bind(remember, Prefs::rememberPlace);
    // bind() connected its own write first and Qt calls slots in the order of connection, so the
    // preference is already off when the reads are cleared.
    connect(remember, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) clearReads();
    });
    reads->addRow("Remember where I stop in long reads", {remember},
                  "Keeps your last 10 long reads on this computer for 30 days. Turning this off clears them.");
    savedReads_ = secondaryLabel({});
    // secondaryLabel() turns wrapping on; the count is to stay on one line beside its button.
    savedReads_->setWordWrap(false);
    clear_ = button("Clear", this, [this] { clearReads(); });
    reads->addRow("Saved reads", {side({savedReads_, clear_}, 10)});

    FormSection* permission = form->addSection("Permission");
    auto* check = new platform::SymbolView;
    check->setSymbol("checkmark.circle.fill", 13, QFont::Normal, QColor(0x34, 0xc7, 0x59));
    allowedMark_ = side({check, new QLabel("Allowed")}, 4);
    openSettings_ = button("Open System Settings", this, [] { AppActions::shared().openAccessibility(); });
    // Both go into the same row, and setAllowed() shows one of them at a time.
    permission->addRow("See the text you select", {allowedMark_, openSettings_});
    permissionHint_ = secondaryLabel(
        "Turn on assistive technologies in your desktop's accessibility settings. Until then, copy text and use "
        "Clipboard in the Quorvane menu.",
        true);
    permission->setFooter(permissionHint_);

    FormSection* help = form->addSection("Help");
    help->addRow("Show the welcome window again", {button("Show", this, [] { AppActions::shared().showWelcome(); })});
    help->addRow("Something not working?",
                 {button("Show logs", this, [] { AppActions::shared().showLogs(); }),
                  button("Email us", this, [] { QDesktopServices::openUrl(supportMail()); })},
                 "Logs never include the text you read.");
    QLabel* acknowledgements = linkLabel("Acknowledgements", [] { AcknowledgementsWindowController::shared().show(); });
    auto* openSource = new QWidget;
    auto* openSourceLayout = new QHBoxLayout(openSource);
    openSourceLayout->setContentsMargins(0, 0, 0, 0);
    openSourceLayout->addWidget(secondaryLabel("Quorvane uses open-source software."), 1);
    openSourceLayout->addWidget(acknowledgements);
    help->addWide(openSource);
    auto* about = new QWidget;
    auto* aboutLayout = new QHBoxLayout(about);
    aboutLayout->setContentsMargins(0, 0, 0, 0);
    aboutLayout->addWidget(
        secondaryLabel("Quorvane " + Support::version() + ". Your text never leaves your computer.", true), 1);
    QLabel* privacy = linkLabel("Privacy policy", [] { QDesktopServices::openUrl(Support::privacyURL()); });
    aboutLayout->addWidget(privacy);
    help->setFooter(about);
    layout->addStretch();

    // Coming back from the desktop's settings brings the permission and login state up to date.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // The window is null when the focus leaves the application; only a gain of focus calls for
        // a new reading.
        if (window) refresh();
    });
    // This has to wait until the rows hold the widgets: setVisible(true) on a widget without a
    // parent would open it as a window of its own.
    setAllowed(platform::Accessibility::shared().isProcessTrusted());
    setSavedReads(static_cast<int>(ReadingHistory::shared().places().size()));
}

void GeneralTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void GeneralTab::refresh() {
    setAllowed(platform::Accessibility::shared().isProcessTrusted());
    {
        // Without the blocker, a login item changed elsewhere would reach changeOpenAtLogin() as
        // if the user had clicked the box.
        const QSignalBlocker quiet(openAtLogin_);
        openAtLogin_->setChecked(loginItemEnabled());
    }
    setSavedReads(static_cast<int>(ReadingHistory::shared().places().size()));
}

void GeneralTab::setSavedReads(int count) {
    savedReads_->setText(QString::number(count));
    clear_->setEnabled(count > 0);
}

void GeneralTab::setAllowed(bool allowed) {
    allowedMark_->setVisible(allowed);
    openSettings_->setVisible(!allowed);
    permissionHint_->setVisible(!allowed);
}

// Asks the system to add or remove the login item. A box that already agrees with the system
// returns at once, before the preference below is touched.
void GeneralTab::changeOpenAtLogin(bool on) {
    if (on == loginItemEnabled()) return;
    // Set before the attempt, so it holds even when the attempt fails.
    Prefs::openAtLoginSettled.set(true);
    const std::optional<QString> failure =
        on ? platform::LoginItem::registerBundle(platform::Bundle::path()) : platform::LoginItem::unregister();
    // The box goes back to what the system reports: if turning it on fails and the item is still
    // off, the box is unchecked again. The blocker keeps that correction from starting a second
    // attempt.
    if (failure) {
        Log::write(QString("open at login: couldn't turn ") + (on ? "on: " : "off: ") + *failure);
        const QSignalBlocker quiet(openAtLogin_);
        openAtLogin_->setChecked(loginItemEnabled());
    }
}

// Runs for the Clear button and when remembering is turned off. The count is set to 0 directly,
// which also disables the button.
void GeneralTab::clearReads() {
    ReadingHistory::shared().clear();
    setSavedReads(0);
}
