// Shared main() of the test programs: a QApplication (offscreen in CI) for the window
// tests, a QGuiApplication for the engines' tests (which link no widgets), and a child
// mode in which a test program re-runs itself as a second workstation:
// "<program> --child <name> <args...>" runs the registered child routine.
#include "support/child_process.h"

#ifdef QT_WIDGETS_LIB
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        return qvr::test::runChild(argv[2], QCoreApplication::arguments().mid(3));
    }
    qputenv("TZ", "America/Chicago");
    // Headless unless a run asks for a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
