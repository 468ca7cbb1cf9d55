#pragma once

#include "core/storage/connection.h"
#include "core/storage/table.h"

#include <QObject>

namespace qvr {

// The data module: the one connection to the data folder and the tables every window
// shares. Created before the main window, freed by its exit sequence. Windows own
// further tables of their own, bound to AdsConnection1.
class TDM1 : public QObject {
    Q_OBJECT
public:
    explicit TDM1(QObject* parent = nullptr);
    ~TDM1() override;

    Connection AdsConnection1;

    Table* TblAccountGroups;
    Table* TblAccountCalc;
    Table* TblAuditTrail;
    Table* TblCarriers;
    Table* TblPayerGroups;
    Table* TblDenialTypes;
    Table* TblStatusType;
    Table* TblPLevels;
    Table* TblUsers;
    Table* TblMenu;
    Table* TblConfig;
    Table* TblLabels;
    Table* TblCategory;
    Table* TblLetters;
    Table* TblAnsiCLP02;
    Table* TblAnsiCAS02;
    Table* TblAnsiLQ02;
    Table* TblTransImport;
    Table* TblAdjClaim;
    Table* TblAdjSvc;
    Table* TblServices;

    // Every shared table, for closing them all (around backup and restore, at exit).
    QList<Table*> sharedTables() const;
    void closeSharedTables();
};

// The process's data module, set while one exists.
TDM1* DM1();

} // namespace qvr
