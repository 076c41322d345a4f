/*
 * Ties a check box or combo box to one stored preference in both directions. follow() reads the
 * value once and again on each change signal that carries the key's name, while a second
 * connection writes what the user picks. The control's signals are blocked during a read, so
 * showing a value never writes it back.
 */
#include "settings/Bindings.h"

#include <QSignalBlocker>

namespace Bindings {
namespace {

template <typename Control, typename Read>
void follow(Control* control, const Prefs::Name& key, Read read) {
    read();
    QObject::connect(&platform::Defaults::shared(), &platform::Defaults::changed, control,
                     [name = key.name, read](const QString& changed) {
                         if (changed == name) read();
                     });
}

}  // namespace

void bind(QCheckBox* box, const Prefs::Key<bool>& key) {
    follow(box, key, [box, key] {
        const QSignalBlocker quiet(box);
        box->setChecked(key());
    });
    QObject::connect(box, &QCheckBox::toggled, box, [key](bool on) { key.set(on); });
}

void bind(QComboBox* picker, const Prefs::Key<QString>& key) {
    follow(picker, key, [picker, key] {
        const QSignalBlocker quiet(picker);
        const int index = picker->findData(key());
        // A stored value that matches no choice shows the fallback's choice; the preference itself
        // is left as it is.
        picker->setCurrentIndex(index >= 0 ? index : picker->findData(key.fallback));
    });
    QObject::connect(picker, &QComboBox::activated, picker,
                     [picker, key](int index) { key.set(picker->itemData(index).toString()); });
}

}  // namespace Bindings
