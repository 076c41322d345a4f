#pragma once
// Tables of (input, expected output) for text passes.
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "Print.h"

struct Case {
    QString in;
    QString out;
};

inline void expectAll(const std::vector<Case>& cases, const std::function<QString(const QString&)>& step) {
    for (const Case& c : cases) EXPECT_EQ(step(c.in), c.out) << "input: " << c.in.toStdString();
}
