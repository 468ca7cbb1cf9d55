#pragma once

#include <QString>

namespace qvr {

// File and folder pickers go through this so that tests can answer them. An empty
// result means the user cancelled.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual QString openFile(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFile(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString chooseFolder(const QString& caption, const QString& dir) = 0;
    // An existing file, or the name of one to be made (no question about replacing it).
    virtual QString openOrNewFile(const QString& caption, const QString& dir, const QString& filter)
    {
        return saveFile(caption, dir, filter);
    }
};

// The service in force. Never null: the default answers every call with "cancelled".
FileDialogService& fileDialogService();
void setFileDialogService(FileDialogService* service); // not owned; nullptr restores the default

} // namespace qvr
