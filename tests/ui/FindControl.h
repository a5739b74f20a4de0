// Finding a window's control by its objectName in widget tests.
#pragma once

#include <QApplication>
#include <QPalette>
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

/// The caption colour of a greyed box: the theme's disabled text colour.
inline QColor greyText() {
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}
/// The theme's own colour of captions and of field text.
inline QColor plainText(QPalette::ColorRole role = QPalette::WindowText) {
    return QApplication::palette().color(QPalette::Active, role);
}

} // namespace orvane::test
