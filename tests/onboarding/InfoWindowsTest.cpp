// The What's New and Acknowledgements windows under the test session, with the bundle's real files.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>

#include "onboarding/InfoWindowController.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/ScreenReader.h"

namespace {

// `isVisibleTo` asks whether a label would show if `root` were shown, so this also works on views
// that are never put on screen, and it leaves out the text of closed rows.
QStringList labelTexts(QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root)) texts.append(label->text());
    return texts;
}

// What a screen reader hears of the first push button named `name` in this process: its name,
// whether it is collapsed, and its description, read over the AT-SPI bus by another process.
QString readOverAtspi(const QString& name) {
    QProcess reader;
    // With `-c`, the arguments after the script become `sys.argv[1]` and `sys.argv[2]`: the
    // process id, which picks this application out of the desktop's list, and the name to look
    // for.
    reader.start("/usr/bin/python3", {"-c", R"py(
import sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
pid, name = int(sys.argv[1]), sys.argv[2]
def walk(node, depth=0):
    if node is None or depth > 30: return None
    if node.get_name() == name: return node
    for i in range(node.get_child_count()):
        found = walk(node.get_child_at_index(i), depth + 1)
        if found: return found
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app and app.get_process_id() == pid:
        node = walk(app)
        if node:
            states = node.get_state_set()
            print(node.get_name(), '|', 'Collapsed' if states.contains(Atspi.StateType.COLLAPSED) else
                  'Expanded' if states.contains(Atspi.StateType.EXPANDED) else '-', '|', node.get_description())
)py",
                                      QString::number(QCoreApplication::applicationPid()), name});
    // This process answers the reader's questions from its event loop meanwhile.
    spinUntil([&] { return reader.state() == QProcess::NotRunning; }, 20000);
    // If no element has that name the script prints nothing, so the result is an empty string and
    // the caller's comparison fails.
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}

// Counts top-level widgets to see when the window is created. The counts hold only if nothing
// earlier in the process has called `shared()`.
TEST(WhatsNewWindow, ShowsTheBundlesNotesAndIsMadeOnce) {
    const qsizetype windows = QApplication::topLevelWidgets().size();
    WhatsNewWindowController::closeIfMade();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "not made just to be closed";
    WhatsNewWindowController& controller = WhatsNewWindowController::shared();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows + 1);
    EXPECT_EQ(&controller, &WhatsNewWindowController::shared());
    controller.show();
    // Showing a window takes effect through the event loop. The handle is tested first because it
    // is null until the native window exists.
    ASSERT_TRUE(spinUntil(
        [&] { return controller.window()->windowHandle() && controller.window()->windowHandle()->isExposed(); }));
    EXPECT_EQ(controller.window()->windowTitle(), "What's new in Quorvane");
    const auto& notes = controller.view()->notes();
    ASSERT_FALSE(notes.isEmpty());
    const QStringList texts = labelTexts(controller.window());
    EXPECT_TRUE(texts.contains("Version " + notes.first().version));
    EXPECT_TRUE(texts.contains(notes.first().items.first()));
    WhatsNewWindowController::closeIfMade();
    EXPECT_TRUE(spinUntil([&] { return !controller.window()->isVisible(); }));
    // Closing hides the window but does not destroy the controller, so the next caller gets the
    // same one.
    EXPECT_EQ(&controller, &WhatsNewWindowController::shared());
}

TEST(WhatsNewWindow, WithoutNotesAsksToDownloadAgain) {
    WhatsNewView view({});
    // The host is a string literal joined to its neighbours when the code is compiled.
    EXPECT_TRUE(labelTexts(&view).contains(
        "The list couldn't be loaded. Download Quorvane again from https://" QUORVANE_WEB_HOST "."));
}

TEST(AcknowledgementsWindow, RowsOpenOneAtATimeAndReadAsNameAndLicence) {
    AcknowledgementsWindowController& controller = AcknowledgementsWindowController::shared();
    EXPECT_EQ(&controller, &AcknowledgementsWindowController::shared());
    controller.show();
    ASSERT_TRUE(spinUntil(
        [&] { return controller.window()->windowHandle() && controller.window()->windowHandle()->isExposed(); }));
    EXPECT_EQ(controller.window()->windowTitle(), "Acknowledgements");
    const auto rows = controller.view()->rows();
    ASSERT_GE(rows.size(), 2);
    // Uses the second row, so that the first can show that opening one row leaves another closed.
    AcknowledgementPartView* row = rows[1];
    const QString name = row->part().name + ", " + row->part().license;
    // Read from outside the process, as a real screen reader would; the later states are read
    // through Qt's own accessibility interface.
    EXPECT_EQ(readOverAtspi(name), name + " | Collapsed | Shows the license text");

    row->button()->click();
    EXPECT_TRUE(row->open());
    EXPECT_FALSE(rows[0]->open());
    EXPECT_TRUE(labelTexts(row).contains(row->part().notices.first()));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row->button());
    EXPECT_EQ(accessible->text(QAccessible::Value), "Expanded");
    EXPECT_EQ(accessible->text(QAccessible::Description), "Hides the license text");

    // The controller is shared with the next test, so the row is closed again before the window
    // is.
    row->button()->click();
    EXPECT_FALSE(row->open());
    EXPECT_FALSE(labelTexts(row).contains(row->part().notices.first()));
    controller.window()->close();
}

TEST(AcknowledgementsWindow, TheKeysGoFromRowToRowWithARingAndSpaceOpensOne) {
    AcknowledgementsWindowController& controller = AcknowledgementsWindowController::shared();
    controller.show();
    QWidget* window = controller.window();
    // `xdotool` sends its keys to whichever window has the focus, so this window must be active
    // before the first one is sent.
    ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow(); }, 3000));
    const auto rows = controller.view()->rows();
    ASSERT_GE(rows.size(), 2);
    // The first key after the window opens goes to a row, not to the area around the rows.
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == rows[0]->button(); }, 3000));
    // Taken while the row has the focus, to be compared with the same button once the focus has
    // moved on.
    const QImage focused = rows[0]->button()->grab().toImage();
    // `execute` waits for `xdotool` to end but does not run this process's event loop, so the key
    // takes effect only in the `spinUntil` that follows.
    QProcess::execute("xdotool", {"key", "Tab"});
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == rows[1]->button(); }, 3000));
    EXPECT_NE(rows[0]->button()->grab().toImage(), focused) << "the row with the keyboard shows it";
    QProcess::execute("xdotool", {"key", "space"});
    EXPECT_TRUE(spinUntil([&] { return rows[1]->open(); }, 3000));
    // A second press closes the row, which also leaves the shared window as it was found.
    QProcess::execute("xdotool", {"key", "space"});
    EXPECT_TRUE(spinUntil([&] { return !rows[1]->open(); }, 3000));
    window->close();
}

TEST(AcknowledgementsWindow, WithoutPartsShowsTheHeaderAndAsksToDownloadAgain) {
    AcknowledgementsView view({});
    EXPECT_TRUE(view.rows().isEmpty());
    // Comparing the full list shows that these two texts are the only visible labels and that they
    // come in this order.
    EXPECT_EQ(labelTexts(&view),
              QStringList({"Quorvane is built with open-source software. Thank you to the people who made it.",
                           "The notices couldn't be loaded. Download Quorvane again from https://" QUORVANE_WEB_HOST
                           " to get them back."}));
    // With no rows there must be no dividing lines left over either.
    for (const QFrame* frame : view.widget()->findChildren<QFrame*>()) EXPECT_NE(frame->frameShape(), QFrame::HLine);
}

}  // namespace

TEST(WhatsNewWindow, EachHeadingIsOneElementThatSaysItsDateOnce) {
    // One note has a date and the other none, so both forms of heading are covered: "Version 1.4,
    // 12 May 2025" and "Version 1.3" without a trailing comma.
    WhatsNewView view({ReleaseNote{"1.4", "12 May 2025", {"Faster start."}}, ReleaseNote{"1.3", "", {"New voice."}}});
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
    const std::vector<AccessibleElement> elements = screenReaderView();
    int saidWithDate = 0;
    // Each match adds 1. If the date were exposed as an element of its own beside the heading, the
    // count would be 2.
    for (const AccessibleElement& e : elements) saidWithDate += e.name.contains("12 May 2025");
    EXPECT_EQ(saidWithDate, 1);
    for (const QString& heading : {QString("Version 1.4, 12 May 2025"), QString("Version 1.3")}) {
        const auto found = named(elements, heading);
        ASSERT_EQ(found.size(), 1u) << heading.toStdString();
        EXPECT_EQ(found.front().role, "heading");
    }
    EXPECT_EQ(named(elements, "Faster start.").size(), 1u);
}
