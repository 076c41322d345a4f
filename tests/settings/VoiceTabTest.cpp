// The Voice tab under the test session: the voice and speed preferences it writes, the speed
// slider's steps, the sample it hands on and the pronunciation editor's rules, through its controls.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include "reading/AppActions.h"
#include "reading/Prefs.h"
#include "settings/SettingsWindowController.h"
#include "settings/VoiceTab.h"
#include "speech_text/PronunciationStore.h"
#include "support/EventLoop.h"
#include "support/ForgetPrefs.h"
#include "support/QtPrinters.h"
#include "support/Undo.h"

namespace {

// A fresh store for each test: no voice, speed or list left over from another.
class VoiceTabTest : public testing::Test {
protected:
    // Clearing on both sides keeps a test independent of what ran before it and leaves nothing for
    // the next.
    void SetUp() override { clear(); }
    void TearDown() override {
        clear();
        // Tests store lambdas here that capture their local lists by reference. The shared object
        // outlives the test body, so a lambda left in place would refer to a list that is gone.
        AppActions::shared().playSample = nullptr;
    }
    static void clear() { forgetPrefs({Prefs::voice, Prefs::speed, Prefs::pronunciations}); }

    // The tab in a shown, active window, so that focus and keys behave as for a user.
    static void showActive(VoiceTab& tab) {
        tab.show();
        tab.activateWindow();
        // A window is shown and activated asynchronously. windowHandle() comes first in the
        // condition because it is null until the native window exists.
        spinUntil([&] { return tab.windowHandle() && tab.windowHandle()->isExposed() && tab.isActiveWindow(); });
    }

    // Clicks and lets the queued rebuild run.
    static void click(QAbstractButton* button) {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(button);
        // QAbstractButton::click() does nothing on a disabled button, which the cancel test uses
        // to show that Save is inert. The rebuild may replace widgets, so look controls up again
        // after a click.
        button->click();
        QCoreApplication::processEvents();
    }

    // A real key press, through the X server, to the focused field.
    static void press(QLineEdit* field, const char* key) {
        ASSERT_TRUE(field);
        // xdotool sends the key to whatever has the focus, so the field must have it first.
        // execute() blocks until the tool exits without running this process's event loop; callers
        // therefore spin afterwards to see the effect.
        field->setFocus();
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
        ASSERT_EQ(QProcess::execute("xdotool", {"key", key}), 0);
    }

    // Searches the whole child tree for an exact text. The nullptr for no match is also how tests
    // check that a button is gone.
    static QPushButton* button(QWidget* root, const QString& text) {
        for (QPushButton* each : root->findChildren<QPushButton*>())
            if (each->text() == text) return each;
        return nullptr;
    }
    static QToolButton* iconButton(QWidget* root, const QString& name) {
        for (QToolButton* each : root->findChildren<QToolButton*>())
            if (each->accessibleName() == name) return each;
        return nullptr;
    }
    // The editor's fields exist only while it is open, so a nullptr from here means that it is
    // closed.
    static QLineEdit* field(QWidget* root, const QString& name) {
        for (QLineEdit* each : root->findChildren<QLineEdit*>())
            if (each->accessibleName() == name) return each;
        return nullptr;
    }
    static bool shows(QWidget* root, const QString& text) {
        for (const QLabel* label : root->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    }
    // Fills both fields without a null check, so the editor must be open. The text is set
    // directly, with no key events.
    static void type(QWidget* root, const QString& word, const QString& say) {
        field(root, "Word")->setText(word);
        field(root, "Say it like")->setText(say);
    }
    // Flattens the store to "word=respelling" in stored order, so comparisons check the order of
    // entries too, but not their ids.
    static QStringList stored() {
        QStringList entries;
        for (const Pronunciation& entry : PronunciationStore::all()) entries << entry.word + "=" + entry.sayAs;
        return entries;
    }
    static void store(const QStringList& entries) {
        QList<Pronunciation> list;
        // Splits at the first equals sign: "Veska=VESS-kah" gives the word "Veska" and the
        // respelling "VESS-kah", and further signs would stay in the respelling. Each entry gets a
        // new id.
        for (const QString& entry : entries)
            list.append({QUuid::createUuid(), entry.section('=', 0, 0), entry.section('=', 1)});
        PronunciationStore::setAll(list);
    }
};

}  // namespace

TEST_F(VoiceTabTest, SliderShowsTheStoredSpeedAndStoresItsStep) {
    // Positions count steps, not speed: 1.0 is step 1 and 1.2 is step 3. The stored 1.3 is no
    // step, so the slider rests at 1 while the text still says 1.3×.
    const struct {
        double stored;
        int position;
        const char* text;
    } cases[] = {{1.2, 3, "1.2×"},   {1.0, 1, "1×"}, {1.3, 1, "1.3×"},
                 {0.85, 0, "0.85×"}, {2.0, 7, "2×"}, {3.0, 9, "3×"}};
    VoiceTab tab;
    auto* slider = tab.findChild<QSlider*>();
    ASSERT_TRUE(slider);
    for (const auto& c : cases) {
        // Set behind the tab's back, after it was built, so the slider and labels must follow the
        // preference.
        Prefs::speed.set(c.stored);
        EXPECT_EQ(slider->value(), c.position) << c.stored;
        EXPECT_TRUE(shows(&tab, c.text)) << c.stored;
        EXPECT_EQ(slider->accessibleDescription(), c.text) << c.stored;
        // Moving the slider to show a speed must not count as choosing one, or the stored 1.3
        // would turn into 1.0.
        EXPECT_EQ(Prefs::speed(), c.stored) << "showing a speed leaves it as stored";
    }
    slider->setValue(6);
    EXPECT_EQ(Prefs::speed(), 1.75);
    EXPECT_TRUE(shows(&tab, "1.75×"));
    // QSlider clamps a value to its range, so 12 becomes the last position, 9, which stores 3.0.
    slider->setValue(12);
    EXPECT_EQ(Prefs::speed(), 3.0) << "the range keeps the position within the steps";
}

TEST_F(VoiceTabTest, VoicePickerStoresTheIdAndTheSampleNamesTheVoice) {
    QStringList heard;
    AppActions::shared().playSample = [&](const QString& text) { heard << text; };
    VoiceTab tab;
    auto* picker = tab.findChild<QComboBox*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentText(), "Heart  (American)");
    EXPECT_EQ(picker->itemText(2), "Nicole  (American, soft)");
    // findData() gives -1 for an unknown id, hence the check before the index is used.
    const int fable = picker->findData("bm_fable");
    ASSERT_GE(fable, 0);
    EXPECT_EQ(picker->itemText(fable), "Fable  (British)");
    // Emits the signal Qt sends for a user's choice. setCurrentIndex() would not send it, and the
    // emission alone does not change the current item.
    picker->activated(fable);
    EXPECT_EQ(Prefs::voice(), "bm_fable");
    click(button(&tab, "Play sample"));
    // An id that is not in the picker: the sample falls back to the id itself as the name.
    Prefs::voice.set("xx_unknown");
    click(button(&tab, "Play sample"));
    EXPECT_EQ(heard, QStringList({"Hi, I'm Fable. This is how I'll read to you.",
                                  "Hi, I'm xx_unknown. This is how I'll read to you."}));
    // With no handler set, the tab must test for one before calling it.
    AppActions::shared().playSample = nullptr;
    click(button(&tab, "Play sample"));  // nothing to call: nothing happens
}

TEST_F(VoiceTabTest, AddingAWordShowsTheEditorAndSavesItTrimmed) {
    VoiceTab tab;
    showActive(tab);
    EXPECT_TRUE(shows(&tab, "No words yet."));
    click(button(&tab, "Add a word"));
    EXPECT_FALSE(shows(&tab, "No words yet."));
    EXPECT_FALSE(button(&tab, "Add a word"));
    ASSERT_TRUE(field(&tab, "Word"));
    // Focus is only reported in an active window, which is why this test starts with showActive().
    EXPECT_TRUE(field(&tab, "Word")->hasFocus());
    QPushButton* save = button(&tab, "Save");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    type(&tab, "  Veska ", " \t");
    EXPECT_FALSE(save->isEnabled()) << "a respelling of only blanks";
    // Both fields now hold more than blanks. The outer spaces and the tab go on saving, the inner
    // hyphen stays.
    type(&tab, "  Veska ", " VESS-kah\t");
    EXPECT_TRUE(save->isEnabled());
    click(save);
    EXPECT_EQ(stored(), QStringList({"Veska=VESS-kah"}));
    EXPECT_TRUE(button(&tab, "Add a word"));
    EXPECT_FALSE(field(&tab, "Word"));
    // The editor opens empty again.
    click(button(&tab, "Add a word"));
    EXPECT_EQ(field(&tab, "Word")->text(), "");
    EXPECT_EQ(field(&tab, "Say it like")->text(), "");
}

// Words are matched without regard to case. The old "veska" at the front is dropped and the new
// entry is appended, so it ends up behind "Quorvane".
TEST_F(VoiceTabTest, SavingAWordInOtherCaseReplacesItAtTheEnd) {
    store({"veska=VESS-kah", "Quorvane=KWOR-vain"});
    VoiceTab tab;
    click(button(&tab, "Add a word"));
    type(&tab, "VESKA", "VESK-uh");
    click(button(&tab, "Save"));
    EXPECT_EQ(stored(), QStringList({"Quorvane=KWOR-vain", "VESKA=VESK-uh"}));
}

TEST_F(VoiceTabTest, EditingToAnotherEntrysWordLeavesOneEntryForIt) {
    store({"Veska=VESS-kah", "Quorvane=KWOR-vain", "Kokoro=koh-KOH-roh"});
    VoiceTab tab;
    click(iconButton(&tab, "Edit Veska"));
    EXPECT_EQ(field(&tab, "Word")->text(), "Veska");
    EXPECT_EQ(field(&tab, "Say it like")->text(), "VESS-kah");
    EXPECT_EQ(stored().size(), 3) << "the edited entry stays until Save";
    // Renames the Veska entry to a word that another entry already has in other case. Saving drops
    // both old entries and appends the new one, so three entries become two.
    type(&tab, "quorvane", "KWOR-vayn");
    click(button(&tab, "Save"));
    EXPECT_EQ(stored(), QStringList({"Kokoro=koh-KOH-roh", "quorvane=KWOR-vayn"}));
}

TEST_F(VoiceTabTest, CancelAfterEditLeavesTheListAndEmptiesTheFields) {
    store({"Veska=VESS-kah", "Quorvane=KWOR-vain"});
    const QList<Pronunciation> before = PronunciationStore::all();
    VoiceTab tab;
    click(iconButton(&tab, "Edit Veska"));
    // A second Edit with the editor still open switches to the other entry; no Cancel is needed
    // between them.
    click(iconButton(&tab, "Edit Quorvane"));
    EXPECT_EQ(field(&tab, "Word")->text(), "Quorvane") << "a second Edit refills the fields";
    type(&tab, "Other", "UH-ther");
    click(button(&tab, "Cancel"));
    EXPECT_EQ(PronunciationStore::all(), before);
    EXPECT_FALSE(field(&tab, "Word"));
    click(button(&tab, "Add a word"));
    EXPECT_EQ(field(&tab, "Word")->text(), "");
    click(button(&tab, "Save"));  // disabled: nothing saved
    EXPECT_EQ(PronunciationStore::all(), before);
}

TEST_F(VoiceTabTest, ReturnSavesAndEscapeCancels) {
    VoiceTab tab;
    showActive(tab);
    click(button(&tab, "Add a word"));
    press(field(&tab, "Word"), "Return");
    // A key that should do nothing leaves no change to wait for, so a condition that is never true
    // lets the wait run to its limit, giving the key time to arrive.
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(field(&tab, "Word")) << "Return does nothing while a field is empty";
    type(&tab, "Veska", "VESS-kah");
    press(field(&tab, "Say it like"), "Return");
    EXPECT_TRUE(spinUntil([&] { return !field(&tab, "Word"); }));
    EXPECT_EQ(stored(), QStringList({"Veska=VESS-kah"}));
    // The keyboard stays in the list when the editor goes, so the next key opens it again.
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == button(&tab, "Add a word"); }));
    // Sent without press(), which takes a line edit: here the focus is on the button, and a space
    // activates it.
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "space"}), 0);
    EXPECT_TRUE(spinUntil([&] { return field(&tab, "Word") && field(&tab, "Word")->hasFocus(); }));
    type(&tab, "Other", "UH-ther");
    press(field(&tab, "Word"), "Escape");
    EXPECT_TRUE(spinUntil([&] { return !field(&tab, "Word"); }));
    EXPECT_EQ(stored(), QStringList({"Veska=VESS-kah"}));
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == button(&tab, "Add a word"); }));
}

TEST_F(VoiceTabTest, HearAndRemoveActOnTheirEntry) {
    store({"Veska=VESS-kah", "Quorvane=KWOR-vain"});
    QStringList heard;
    AppActions::shared().playSample = [&](const QString& text) { heard << text; };
    VoiceTab tab;
    QToolButton* hear = iconButton(&tab, "Hear Quorvane");
    ASSERT_TRUE(hear);
    EXPECT_EQ(hear->toolTip(), "Hear it");
    EXPECT_EQ(iconButton(&tab, "Edit Veska")->toolTip(), "Edit");
    EXPECT_EQ(iconButton(&tab, "Remove Veska")->toolTip(), "Remove");
    click(hear);
    // The sample is the bare word with a full stop, not its respelling.
    EXPECT_EQ(heard, QStringList({"Quorvane."}));
    click(iconButton(&tab, "Remove Veska"));
    EXPECT_EQ(stored(), QStringList({"Quorvane=KWOR-vain"}));
    EXPECT_FALSE(iconButton(&tab, "Remove Veska"));
    click(iconButton(&tab, "Remove Quorvane"));
    EXPECT_EQ(stored(), QStringList());
    EXPECT_TRUE(shows(&tab, "No words yet."));
}

TEST_F(VoiceTabTest, WindowGrowsWithTheListSoNoRowIsCut) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.show("Voice");
    QWidget* window = controller.window();
    ASSERT_TRUE(spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    // The controller is shared and its window would stay open after the test, so closing it is
    // tied to the end of this scope.
    const Undo closed([&] { window->close(); });
    auto* tab = window->findChild<VoiceTab*>();
    ASSERT_TRUE(tab);
    // The height with an empty list, since SetUp() has cleared the words. Removing the three words
    // must bring back exactly this value.
    const int before = window->height();
    for (const char* word : {"Veska", "Quorvane", "Kokoro"}) {
        click(button(tab, "Add a word"));
        type(tab, word, "SAY-it");
        click(button(tab, "Save"));
    }
    EXPECT_TRUE(spinUntil([&] { return window->height() > before; }));
    // Both halves matter: the tab must end inside the window, and it must have the height its
    // layout asks for, or the rows could be squeezed instead of cut.
    EXPECT_TRUE(spinUntil(
        [&] { return tab->geometry().bottom() <= window->height() && tab->height() >= tab->sizeHint().height(); }));
    for (const char* word : {"Veska", "Quorvane", "Kokoro"}) click(iconButton(tab, QString("Remove ") + word));
    EXPECT_TRUE(spinUntil([&] { return window->height() == before; }));
}
