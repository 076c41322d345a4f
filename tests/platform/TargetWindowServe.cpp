// The helper process's part of the capture tests (see TargetWindow.h).
#include <gtest/gtest.h>

#include "platform/TargetWindow.h"

TEST(TargetWindow, Serve) {
    if (!target::asked()) GTEST_SKIP() << "runs only as the helper window of the capture tests";
    target::serve();
}
