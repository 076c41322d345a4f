#pragma once
// Controls bound to one preference: they start from its value (or its default when it holds
// none), write each change at once and follow changes made elsewhere.
#include <QCheckBox>
#include <QComboBox>

#include "reading/Prefs.h"

namespace Bindings {

void bind(QCheckBox* box, const Prefs::Key<bool>& key);
// The choices' item data are the values written.
void bind(QComboBox* picker, const Prefs::Key<QString>& key);

}  // namespace Bindings
