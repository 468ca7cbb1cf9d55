/*
 * Creates the application's shared tables on one connection, gives each its object name and
 * starting index, and makes the module reachable through DM1(). The constructor itself opens none
 * of them. DM1() returns null until a module has been built and again once that module is
 * destroyed.
 */
#include "core/data_module.h"

namespace qvr {
namespace {
TDM1* g_dm1 = nullptr;
}

TDM1* DM1() { return g_dm1; }

TDM1::TDM1(QObject* parent) : QObject(parent)
{
    const auto make = [this](const char* name, const char* index) {
        auto* t = new Table(&AdsConnection1, this);
        t->setObjectName(QString::fromLatin1(name));
        t->setIndexName(QString::fromLatin1(index));
        return t;
    };
    TblAccountGroups = make("TblAccountGroups", "ACTGRPNAME");
    TblAccountCalc = make("TblAccountCalc", "ORDACTNUMBER");
    TblAuditTrail = make("TblAuditTrail", "TRUSER");
    TblCarriers = make("TblCarriers", "CARRIER");
    TblPayerGroups = make("TblPayerGroups", "GROUPNO");
    TblDenialTypes = make("TblDenialTypes", "DENIALNO");
    TblStatusType = make("TblStatusType", "");
    TblPLevels = make("TblPLevels", "");
    TblUsers = make("TblUsers", "EMPMSNUM");
    TblMenu = make("TblMenu", "KEY");
    TblConfig = make("TblConfig", "");
    TblLabels = make("TblLabels", "");
    TblCategory = make("TblCategory", "CATIDENT");
    TblLetters = make("TblLetters", "CATSUBLET");
    TblAnsiCLP02 = make("TblAnsiCLP02", "CODE");
    TblAnsiCAS02 = make("TblAnsiCAS02", "CODE");
    TblAnsiLQ02 = make("TblAnsiLQ02", "CODE");
    TblTransImport = make("TblTransImport", "");
    TblAdjClaim = make("TblAdjClaim", "ORDCLAIMNUMBER");
    TblAdjSvc = make("TblAdjSvc", "ORDCLAIMNUMBER");
    TblServices = make("TblServices", "ORDCLAIMNUMBER");
    // Set last, so DM1() does not hand out a module whose tables are still missing.
    g_dm1 = this;
}

TDM1::~TDM1()
{
    // QObject deletes the child tables after this class's own members are gone, so they are closed
    // while AdsConnection1 still exists.
    closeSharedTables();
    // A module built later may have taken over the pointer, which then must stay.
    if (g_dm1 == this)
        g_dm1 = nullptr;
}

// A table added in the constructor must be listed here too, or closeSharedTables() passes it by.
QList<Table*> TDM1::sharedTables() const
{
    return {TblAccountGroups, TblAccountCalc, TblAuditTrail, TblCarriers, TblPayerGroups, TblDenialTypes, TblStatusType,
            TblPLevels,       TblUsers,       TblMenu,       TblConfig,   TblLabels,      TblCategory,    TblLetters,
            TblAnsiCLP02,     TblAnsiCAS02,   TblAnsiLQ02,   TblTransImport, TblAdjClaim, TblAdjSvc,      TblServices};
}

void TDM1::closeSharedTables()
{
    for (Table* t : sharedTables())
        t->close();
}

} // namespace qvr
