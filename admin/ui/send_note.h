#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ReferenceListModel;

// Send a Note: a description, the note's text, optionally an account of the open group,
// and the user it goes to. Send stores it (SendStaffNote) and closes the dialog; when the
// note cannot be stored the dialog stays open with everything as typed.
class TFrmSendNote : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmSendNote(qvr::Connection& connection, QWidget* parent = nullptr);

    // The user the last note went to (empty before one was sent).
    const QString& sentTo() const { return m_sentTo; }
    QString recipientNo() const;
    // The chosen account's number; empty when no patient is chosen.
    QString accountNo() const;

public Q_SLOTS:
    void BtnSendClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qvr::Connection& m_connection;
    qvr::Table TblUsers;
    qvr::Table TblAccounts;
    ReferenceListModel* m_users;
    ReferenceListModel* m_accounts;
    QLineEdit* EdDescription;
    QPlainTextEdit* EdNote;
    QComboBox* CmBxPatient;
    QComboBox* CmBxSendTo;
    QPushButton* BtnSend;
    QPushButton* BtnCancel;
    QString m_sentTo;
};
