#pragma once
// Controls bound to one preference of the application's store: they start from its value (or the
// default when it is absent), write each change at once and follow changes made elsewhere.
#include <QCheckBox>
#include <QComboBox>
#include <QString>

namespace Bindings {

void bind(QCheckBox* box, const QString& key, bool fallback);
// The choices' item data are the values written.
void bind(QComboBox* picker, const QString& key, const QString& fallback);

}  // namespace Bindings
