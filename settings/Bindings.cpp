/*
 * Ties a check box or picker to a stored preference with one read step, run at once and again when
 * the store reports that key changed, and one signal that writes the user's choice back.
 */
#include "settings/Bindings.h"

#include <QSignalBlocker>

#include "reading/Prefs.h"

namespace Bindings {

void bind(QCheckBox* box, const QString& key, bool fallback) {
    auto read = [box, key, fallback] {
        // Without this, setChecked would emit toggled and write the value just read, even a mere
        // fallback, into the store.
        const QSignalBlocker quiet(box);
        box->setChecked(Prefs::store().boolean(key).value_or(fallback));
    };
    read();
    QObject::connect(box, &QCheckBox::toggled, box, [key](bool on) { Prefs::store().set(key, on); });
    QObject::connect(&Prefs::store(), &platform::Defaults::changed, box, [key, read](const QString& changed) {
        if (changed == key) read();
    });
}

void bind(QComboBox* picker, const QString& key, const QString& fallback) {
    auto read = [picker, key, fallback] {
        const QSignalBlocker quiet(picker);
        const int index = picker->findData(Prefs::store().text(key).value_or(fallback));
        // A stored value that is not among the choices shows the fallback but stays in the store.
        picker->setCurrentIndex(index >= 0 ? index : picker->findData(fallback));
    };
    read();
    QObject::connect(picker, &QComboBox::activated, picker,
                     [picker, key](int index) { Prefs::store().set(key, picker->itemData(index).toString()); });
    QObject::connect(&Prefs::store(), &platform::Defaults::changed, picker, [key, read](const QString& changed) {
        if (changed == key) read();
    });
}

}  // namespace Bindings
