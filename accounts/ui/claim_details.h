#pragma once

#include "ui/qvr_dialog.h"

#include "core/storage/table.h"

#include <QHash>

class QLabel;
class QPushButton;
class QTableView;

namespace qvr {
class DetailListModel;
}

// Claim Details: what the remittances said about the claim of the current account (its
// amounts, status, claim-level adjustments, service lines and each line's adjustments),
// read-only. An account that no remittance made shows empty grids.
class TFrmViewClaim : public TQVRDialog {
    Q_OBJECT
public:
    // `account` is on the account to show; its group is the one whose details are read.
    explicit TFrmViewClaim(qvr::Table& account, QWidget* parent = nullptr);
    ~TFrmViewClaim() override;

    // False when a table of the window could not be opened (the opener has said why).
    bool tablesOpen() const { return m_tablesOpen; }

    void done(int result) override;

public Q_SLOTS:
    void BtnMoreDetailsClick();
    void GrdServicesDblClick();

public:
    QLabel* LblTotalChgs;
    QLabel* LblTotalPatient;
    QLabel* LblTotalAdj;
    QLabel* LblTotalPaid;
    QLabel* LblClaimNumber;
    QLabel* LblDRG;
    QLabel* LblStatus;
    QPushButton* BtnMoreDetails;
    QTableView* GrdAdjClaim;
    QTableView* GrdServices;
    QTableView* GrdAdjSvc;

private:
    QTableView* makeGrid(const char* name, const QString& accessibleName, qvr::DetailListModel* model);
    // The service adjustments of the service line now current.
    void followServiceLine();
    void showMemo(const QString& text);
    QString userSettingsFile() const;

    qvr::Table m_adjClaim;
    qvr::Table m_services;
    qvr::Table m_adjSvc;
    QHash<QString, QString> m_reasons;
    qvr::DetailListModel* m_adjClaimModel;
    qvr::DetailListModel* m_servicesModel;
    qvr::DetailListModel* m_adjSvcModel;
    QString m_claimMemo;
    QString m_claimNumber;
    QString m_dataFolder;
    double m_groupNo = 0;
    bool m_tablesOpen = false;
};
