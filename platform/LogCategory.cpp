/*
 * Holds the definition behind the logging category its header declares.
 */
#include "platform/LogCategory.h"

Q_LOGGING_CATEGORY(lcPlatform, "quorvane.platform")
