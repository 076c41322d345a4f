/*
 * Shows the version and the time of the last update check, and passes the user's choices straight
 * to the Updater. The date shown is a copy in lastCheck_: setLastCheck replaces it and rewrites
 * the status line through status(), which words it with relativeDate. That happens on
 * construction, when the tab is shown, when a window of the application gains focus and after a
 * press of the check button. Without an update controller the button and both checkboxes are
 * disabled and the status line says so.
 */
#include "settings/UpdatesTab.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QWindow>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include "onboarding/InfoWindowController.h"
#include "platform/Bundle.h"
#include "platform/Unicode.h"
#include "reading/Support.h"
#include "settings/Form.h"
#include "window_kit/Updater.h"

namespace {

// The state is set before the signal is connected, so building the box does not write the value
// back to the updater.
QCheckBox* toggle(bool on, std::function<void(bool)> write) {
    auto* box = new QCheckBox;
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, box, std::move(write));
    return box;
}

}  // namespace

QString UpdatesTab::relativeDate(const QDateTime& date, const QDateTime& now) {
    // Positive for a date in the past, negative for one still to come.
    const qint64 seconds = date.secsTo(now);
    // The largest unit that counts at least one, as the spoken "2 hours ago", "yesterday", "now".
    const struct {
        qint64 length;
        URelativeDateTimeUnit unit;
    } units[] = {{365 * 86400, UDAT_REL_UNIT_YEAR}, {30 * 86400, UDAT_REL_UNIT_MONTH}, {7 * 86400, UDAT_REL_UNIT_WEEK},
                 {86400, UDAT_REL_UNIT_DAY},        {3600, UDAT_REL_UNIT_HOUR},        {60, UDAT_REL_UNIT_MINUTE},
                 {1, UDAT_REL_UNIT_SECOND}};
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& u : units) {
        // Units run from longest to shortest and the first that fits wins, with the rest cut off:
        // 9000 seconds are too few for a day, and 9000 / 3600 gives 2, so the offset is -2 hours,
        // "2 hours ago". With 100000 seconds it is -1 day, "yesterday". At 0 seconds nothing fits
        // and the initial 0 seconds stand, "now".
        if (std::abs(seconds) >= u.length) {
            offset = -static_cast<double>(seconds / u.length);
            unit = u.unit;
            break;
        }
    }
    UErrorCode error = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, error);
    icu::UnicodeString text;
    if (U_SUCCESS(error)) formatter.format(offset, unit, text, error);
    // If ICU fails at either step, the plain ISO date is shown instead of words.
    return U_SUCCESS(error) ? platform::Unicode::toQString(text) : date.toString(Qt::ISODate);
}

// The updater is kept by reference and used by the handlers, so it must outlive the tab.
UpdatesTab::UpdatesTab(Updater& updater, QWidget* parent) : QWidget(parent), updater_(updater) {
    const bool controller = updater_.hasController();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    layout->addWidget(form);

    auto* about = new QWidget;
    auto* aboutLayout = new QHBoxLayout(about);
    aboutLayout->setContentsMargins(0, 4, 0, 4);
    aboutLayout->setSpacing(14);
    auto* icon = new QLabel;
    icon->setObjectName("appIcon");
    icon->setFixedSize(48, 48);
    icon->setPixmap(QIcon(platform::Bundle::resource("AppIcon", "svg")).pixmap(QSize(48, 48), devicePixelRatioF()));
    icon->setAccessibleName({});
    aboutLayout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto* name = new QLabel("Quorvane " + Support::version());
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    lines->addWidget(name);
    status_ = secondaryLabel({});
    lines->addWidget(status_);
    lines->addWidget(linkLabel("What's new", [] { WhatsNewWindowController::shared().show(); }), 0, Qt::AlignLeft);
    aboutLayout->addLayout(lines, 1);
    auto* checkNow = new QPushButton("Check now");
    checkNow->setEnabled(controller);
    // The line takes the time of the click at once, without asking the updater for its date.
    connect(checkNow, &QPushButton::clicked, this, [this] {
        updater_.checkForUpdates();
        setLastCheck(QDateTime::currentDateTime());
    });
    aboutLayout->addWidget(checkNow, 0, Qt::AlignVCenter);
    form->addSection()->addWide(about);

    FormSection* automatic = form->addSection("Automatic updates");
    // Made before the other box, whose handler switches this one on and off.
    QCheckBox* install = toggle(controller && updater_.automaticallyDownloadsUpdates(),
                                [this](bool on) { updater_.setAutomaticallyDownloadsUpdates(on); });
    QCheckBox* check = toggle(controller && updater_.automaticallyChecksForUpdates(), [this, install](bool on) {
        updater_.setAutomaticallyChecksForUpdates(on);
        install->setEnabled(on);
    });
    // The handler above runs only on later changes, so the starting state is set here.
    install->setEnabled(check->isChecked());
    automatic->addRow("Check for updates", {check}, "Once a day, quietly in the background.");
    automatic->addRow("Install updates for me", {install},
                      "Downloads quietly, then installs the next time Quorvane opens.");
    automatic->setEnabled(controller);
    layout->addStretch();

    // The window is null when the application loses focus; there is nothing to refresh then.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window) setLastCheck(updater_.lastUpdateCheckDate());
    });
    setLastCheck(updater_.lastUpdateCheckDate());
}

QString UpdatesTab::status() const {
    if (!updater_.hasController()) return "This test version does not check for updates.";
    if (!lastCheck_) return "Not checked yet.";
    return "Last checked " + relativeDate(*lastCheck_, QDateTime::currentDateTime()) + ".";
}

void UpdatesTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setLastCheck(updater_.lastUpdateCheckDate());
}

// The wording is worked out anew even for an unchanged date, so "5 minutes ago" moves on with the
// clock.
void UpdatesTab::setLastCheck(std::optional<QDateTime> date) {
    lastCheck_ = std::move(date);
    status_->setText(status());
}
