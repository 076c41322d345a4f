/*
 * Builds the one shared set of callbacks on first use.
 */
#include "reading/AppActions.h"

AppActions& AppActions::shared() {
    static AppActions instance;
    return instance;
}
