// qvrupd: checks the update site for a newer release, downloads it, waits for every user
// to sign out and installs it.  Usage: qvrupd USERNO [--data FOLDER]
#include "admin/secret_key_codec.h"
#include "core/services/message_service.h"
#include "ui/message_box_service.h"
#include "updates/ui/updater_main.h"
#include "updates/updater_session.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvane Software Updater"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The data folder to update."),
                                        QStringLiteral("folder"));
    parser.addOption(dataOption);
    parser.addPositionalArgument(QStringLiteral("user"), QStringLiteral("The signed-in user's number."));
    parser.process(app);

    MessageBoxService boxes;
    qvr::setMessageService(&boxes);

    const QStringList args = parser.positionalArguments();
    const QString dataFolder = parser.isSet(dataOption) ? QDir(parser.value(dataOption)).absolutePath() : QString();
    qvr::UpdaterSession session(QApplication::applicationDirPath(), args.value(0), dataFolder);
    if (!session.startFailure().isEmpty()) {
        qvr::warn(session.startFailure());
        return 1;
    }
    // Without a known user the updater ends without showing anything.
    if (!session.ok())
        return 1;
    session.removeLeftovers();

    qvr::KeyFileSecretCodec codec(qvr::KeyFileSecretCodec::defaultKeyFile());
    TFrmUpdaterMain window(session, codec);
    window.show();
    return app.exec();
}
