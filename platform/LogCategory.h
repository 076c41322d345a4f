#pragma once
// The platform layer's logging category, "quorvane.platform". Its warnings go to the standard
// error and, through the application's log, to "app.log"; they never carry the user's text.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
