#pragma once

#include "core/services/file_dialog_service.h"

// The program's file and folder pickers. Filters may be given in Qt's form
// ("Backup (*.zip);;All Files (*)") or as description|pattern pairs
// ("Quorvane Backup File|*.zip|All Files|*.*"), which are converted.
class FileDialogs final : public qvr::FileDialogService {
public:
    QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& dir, const QString& filter) override;
    QString chooseFolder(const QString& caption, const QString& dir) override;
    QString openOrNewFile(const QString& caption, const QString& dir, const QString& filter) override;

    static QString qtFilter(const QString& filter);
};
