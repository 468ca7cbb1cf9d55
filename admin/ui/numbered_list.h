#pragma once

#include "admin/ui/reference_window.h"

// A fixed, numbered list (payer groups, denial types): entries are renamed, never added
// or deleted.
class TFrmNumberedList : public TReferenceListWindow {
    Q_OBJECT
public:
    struct List {
        Setup window;
        bool (*opener)(qvr::Table&);
        QString indexName;
        QString descField;
        QString dialogCaption;
        QString dialogLabel;
    };

public Q_SLOTS:
    void BtnPropertiesClick() override;

protected:
    TFrmNumberedList(qvr::Connection& connection, const List& list, QWidget* parent);

private:
    QString m_descField;
    QString m_dialogCaption;
    QString m_dialogLabel;
};

// Payer Groups: GROUPNO and GROUPDESC of PayerGroups.ADT.
class TFrmPayorGroups : public TFrmNumberedList {
    Q_OBJECT
public:
    explicit TFrmPayorGroups(qvr::Connection& connection, QWidget* parent = nullptr);
};

// Denial Types: DENIALNO and DENIALDESC of DenialTypes.adt.
class TFrmDenialTypes : public TFrmNumberedList {
    Q_OBJECT
public:
    explicit TFrmDenialTypes(qvr::Connection& connection, QWidget* parent = nullptr);
};
