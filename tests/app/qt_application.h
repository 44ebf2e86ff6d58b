#pragma once
// GoogleTest's main makes no QApplication; widget tests share one, made at first use on the
// offscreen platform and kept for the life of the process.
#include <QApplication>
#include <cstdlib>

namespace serwer::test {

inline QApplication& TestApplication() {
    static QApplication* application = []() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

}  // namespace serwer::test
