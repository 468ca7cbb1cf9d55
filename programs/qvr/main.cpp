// qvr: one copy per desktop, the splash, the data module and the main window.
#include "app/about.h"
#include "app/main_form.h"
#include "app/single_instance.h"
#include "core/data_module.h"
#include "core/process_state.h"
#include "core/storage/share_check.h"
#include "ui/file_dialogs.h"
#include "ui/message_box_service.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QPointer>

#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kLockProbeOption) == 0)
        return qvr::RunLockProbe(QString::fromLocal8Bit(argv[2]));
    // The Resource Center's web engine shares the GUI's GL contexts and, run as root (as in
    // a container), must do without its process sandbox, which refuses to start for root.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
    // Ties the windows to the menu entry (quorvane.desktop) and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quorvane")));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption dataOption(QStringLiteral("data"),
                                  QStringLiteral("Use this data folder for this run (created when new)."),
                                  QStringLiteral("folder"));
    parser.addOption(dataOption);
    parser.process(app);

    SingleInstance instance;
    if (!instance.claim())
        return 0;

    MessageBoxService boxes;
    qvr::setMessageService(&boxes);
    FileDialogs dialogs;
    qvr::setFileDialogService(&dialogs);

    QPointer<TSplashForm> splash = new TSplashForm;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    int result = 0;
    {
        qvr::TDM1 dm;
        TMainFormQVR::StartOptions options;
        options.programFolder = QApplication::applicationDirPath();
        if (parser.isSet(dataOption))
            options.dataFolder = QDir(parser.value(dataOption)).absolutePath();
        options.sampleAccounts = true;
        TMainFormQVR form(options);
        QObject::connect(&instance, &SingleInstance::raiseRequested, &form, [&form] {
            form.setWindowState((form.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            form.show();
            form.raise();
            form.activateWindow();
        });
        QObject::connect(&instance, &SingleInstance::closeRequested, &form, &QWidget::close);
        if (qvr::OpenFailed) {
            delete splash;
            form.ExitSequence();
            return 1;
        }
        form.show();
        if (!qvr::OpenFailed || form.isVisible())
            result = app.exec();
        delete splash;
        result = qvr::OpenFailed ? 1 : result;
    }
    return result;
}
