// The reading panel's keys, taken from every widget of the panel before they handle them.
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

#include "bold_view/BoldPanel.h"

namespace {
const QString closeReasonKeys = QStringLiteral("Esc or Ctrl+W");
}  // namespace

// The filter sits on the application, so it sees the events of every window in this thread;
// eventFilter has to sort out the panel's own. The flag makes repeated calls harmless.
void BoldPanel::startWatching() {
    if (watching_) return;
    qApp->installEventFilter(this);
    watching_ = true;
}

void BoldPanel::stopWatching() {
    if (!watching_) return;
    qApp->removeEventFilter(this);
    watching_ = false;
}

// Returning true swallows the key, false lets it go on to its widget. An open pop-up list is a
// window of its own, so its keys fail the window test and stay with it.
bool BoldPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    return handleKey(static_cast<QKeyEvent*>(event));
}

bool BoldPanel::handleKey(QKeyEvent* key) {
    // Ctrl stands where the Mac has Command; Meta (Super) where it has Control.
    const Qt::KeyboardModifiers considered =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Other flags are masked off, above all the keypad's: otherwise Ctrl with the keypad's plus
    // would not equal plain Ctrl below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & considered;
    const int code = key->key();
    const bool moving = code == Qt::Key_Space || code == Qt::Key_Left || code == Qt::Key_Right || code == Qt::Key_Up ||
                        code == Qt::Key_Down;
    // A focused button or pop-up keeps its own Space and arrows, and so does a held modifier.
    if (moving && (QApplication::focusWidget() != textView_ || modifiers != Qt::NoModifier)) return false;
    // Tested before the modifiers, so Esc closes the panel even with Shift or Ctrl held.
    if (code == Qt::Key_Escape) {
        close(true, closeReasonKeys);
        return true;
    }
    if (moving) {
        // Outside follow mode the text view keeps these keys for itself.
        if (mode_ != Mode::follow) return false;
        if (code == Qt::Key_Space)
            tapPlay();
        else if (code == Qt::Key_Left || code == Qt::Key_Up)
            tapBack();
        else
            tapForward();
        return true;
    }
    // On many keyboards plus is Shift with the equals key, so Ctrl++ arrives with Shift held too.
    // A plus without Shift is taken in the switch below.
    const bool plus = code == Qt::Key_Plus || code == Qt::Key_Equal;
    if (plus && modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        step(+1);
        return true;
    }
    if (modifiers != Qt::ControlModifier) return false;
    switch (code) {
    case Qt::Key_W: close(true, closeReasonKeys); return true;
    case Qt::Key_C: textView_->copy(); return true;
    case Qt::Key_A: textView_->selectAll(); return true;
    case Qt::Key_Equal:
    case Qt::Key_Plus: step(+1); return true;
    case Qt::Key_Minus: step(-1); return true;
    default: return false;
    }
}

void BoldPanel::step(int delta) {
    const auto found = std::find(BoldText::sizes.begin(), BoldText::sizes.end(), size_);
    // A size that is not in the list counts as index 1, so the next step lands on index 0 or 2.
    const int current = found == BoldText::sizes.end() ? 1 : static_cast<int>(found - BoldText::sizes.begin());
    const int next = current + delta;
    // At either end it only beeps: size_ stays, and neither the layout nor the listener is
    // troubled.
    if (next < 0 || next >= static_cast<int>(BoldText::sizes.size())) {
        QApplication::beep();
        return;
    }
    size_ = BoldText::sizes[next];
    relayout();
    if (onSizeChange) onSizeChange(size_);
}
