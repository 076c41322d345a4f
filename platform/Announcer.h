#pragma once
// Spoken announcements for screen readers: an AT-SPI "Announcement" event sent for a widget.
//
// Qt 6.4 has no announcement event of its own (QAccessibleAnnouncementEvent arrived in 6.8) and
// its AT-SPI bridge drops QAccessible::Alert, so the event is sent on the bridge's own bus
// connection, from the object path under which the bridge exposes the widget. A screen reader
// therefore sees it come from our application's accessible. The priority becomes the
// announcement's politeness.
#include <QString>
#include <QWidget>

namespace platform {

struct Announcer {
    enum class Priority { low = 10, medium = 50, high = 90 };

    // AT-SPI politeness of a priority: polite for low and medium, assertive for high.
    static int politeness(Priority priority);
    // Sends the announcement; returns false when no accessibility bus is in use.
    static bool announce(QWidget* source, const QString& text, Priority priority);
};

}  // namespace platform
