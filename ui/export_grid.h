#pragma once

#include "core/helpers/grid_export.h"
#include "ui/qvr_dialog.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

// Export Grid Data: the kind of file and its name, asked before a grid window exports its
// grid, and whether the file is opened afterwards.
class TFrmExportGrid : public TQVRDialog {
    Q_OBJECT
public:
    // `startFolder` is where the file dialog begins while no name is chosen (the data
    // folder's ImportExport folder).
    explicit TFrmExportGrid(const QString& startFolder, QWidget* parent = nullptr);

    qvr::GridExportType type() const;
    QString fileName() const;
    bool openAfterExport() const;
    void browse();

private:
    QString m_startFolder;
    QButtonGroup* RdType;
    QLineEdit* EdFileName;
    QCheckBox* CkBxRun;
};
