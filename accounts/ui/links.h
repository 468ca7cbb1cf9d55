#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

class QLineEdit;
class QPushButton;

// Account Document Attachments: the description and document path of the attachment row
// that the caller has put into insert or edit state. OK writes and posts it (a storage
// failure is shown and the dialog stays); Cancel leaves the row to the caller.
class TFrmLinks : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmLinks(qvr::Table& links, QWidget* parent = nullptr);

public Q_SLOTS:
    void BtnOKClick();
    void BtnBrowseClick();

private:
    qvr::Table& m_links;
    QLineEdit* EdDesc;
    QLineEdit* EdLink;
    QPushButton* BtnBrowse;
};

// Runs the dialog over the attachment row in insert or edit state; true when posted,
// otherwise the row is cancelled.
bool RunLinkDialog(qvr::Table& links, QWidget* parent);
