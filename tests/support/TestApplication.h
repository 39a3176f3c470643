// The headless GUI application of a test program, made at its first use.
#pragma once

#include <QApplication>

// Never destroyed: Qt's exit routines crash when the application goes with the statics.
inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "brovane_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
