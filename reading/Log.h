#pragma once
// The application's plain-text log: one time-stamped line per call, appended off the caller's thread.
// It also takes, from the start of the program, the warnings of the "quorvane." logging categories
// and every line written to std::clog.
#include <QString>

namespace Log {

// The log folder (created when first asked for).
const QString& dir();
// Returns at once; the line carries the time of this call and is written later, in call order.
void write(const QString& message);
// Waits until every line handed over so far is in the file (at quit, and in tests).
void flush();

}  // namespace Log
