#include "ui/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

QString FileDialogs::qtFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        // "*.*" meant every file; here it would skip names without a dot.
        for (QString& pattern : patterns) {
            if (pattern.trimmed() == u"*.*")
                pattern = QStringLiteral("*");
        }
        entries.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' ')));
    }
    return entries.join(QStringLiteral(";;"));
}

QString FileDialogs::openFile(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, qtFilter(filter));
}

QString FileDialogs::saveFile(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, qtFilter(filter));
}

QString FileDialogs::chooseFolder(const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
}

QString FileDialogs::openOrNewFile(const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dialog(QApplication::activeWindow(), caption, dir, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}
