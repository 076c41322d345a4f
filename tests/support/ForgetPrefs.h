#pragma once
// Takes the stored values of the given preferences away, as for someone who never changed them.
#include <initializer_list>

#include "reading/Prefs.h"

inline void forgetPrefs(std::initializer_list<Prefs::Name> keys) {
    for (const Prefs::Name& key : keys) key.remove();
}
