// Finding a window's control by its objectName in widget tests.
#pragma once

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvane::test {

/// The control of type T named `name` inside `w`; a missing control ends the test program.
template <class T> T *get(QWidget &w, const char *name) {
    T *c = w.findChild<T *>(name);
    if (!c) {
        ADD_FAILURE() << "no control " << name;
        std::abort();
    }
    return c;
}

} // namespace orvane::test
