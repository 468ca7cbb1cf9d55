#pragma once

#include "letters/batch_letters.h"
#include "ui/qvr_dialog.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;
class DateEdit;

// The batch's choice in the Select Letter dialog.
struct BatchLetterChoice {
    QString description;
    bool blank = false;
    QString letterName;
    QString letterRtf;
    int payer = 1;
};

// The accounts of one group (or the batch's new patients) as the patient selection lists
// them: "Include", number, name and, for accounts, the follow-up date. Rows are read a
// screenful at a time in the order of the table's index; a click on "Include" posts the
// mark at once through `toggle`.
class BatchPatientsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColInclude, ColNumber, ColName, ColFollowUp, ColumnCount };
    BatchPatientsModel(qvr::Table& table, bool withFollowUp, QObject* parent = nullptr);
    // Reads the table again from its first row.
    void reload();
    // Posts the opposite of the row's mark; false (the user was told) when it failed.
    std::function<bool(const QString& accountNo, bool marked)> toggle;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Line {
        qint64 rowId;
        QString number;
        QString name;
        QDate followUp;
        bool include;
    };
    qvr::Table& m_table;
    bool m_withFollowUp;
    std::vector<Line> m_lines;
    qvr::Table::Row m_last;
    bool m_atEnd = false;
};

// "Quick Add New Patients": a record form over the batch's new patients.
class TFrmQuickAddPatients : public TQVRDialog {
    Q_OBJECT
public:
    TFrmQuickAddPatients(qvr::Table& patients, QWidget* parent = nullptr);

    QLineEdit* EdAccountNumber;
    QLineEdit* EdAccountName;
    QLineEdit* EdPatientName;
    QLineEdit* EdPolicyNumber;
    QLineEdit* EdResponsible;
    DateEdit* EdAdmitDate;
    DateEdit* EdDischargeDate;
    QLineEdit* EdTotalCharges;
    QLineEdit* EdPolicyCarrier;
    QPushButton* BtnInsert;
    QPushButton* BtnDelete;
    QPushButton* BtnPost;
    QPushButton* BtnCancelEdit;
    QPushButton* BtnPrior;
    QPushButton* BtnNext;

    // Writes the boxes into the current record and posts it; false (told) when refused.
    bool postRecord();

protected:
    void done(int result) override;

private:
    void showRecord();
    bool modified() const;
    qvr::Table& m_patients;
    bool m_inserting = false;
};

// "Select Patients for Batch Letters".
class TFrmSelectPatients : public TQVRDialog {
    Q_OBJECT
public:
    TFrmSelectPatients(qvr::BatchLetters& batch, qvr::Connection& connection, QWidget* parent = nullptr);
    bool isReady() const { return m_ready; }

    QComboBox* LupActGroup;
    QTableView* GridPatients;
    QTableView* GridNewPatients;
    QPushButton* BtnAdd;

private:
    void showGroup();
    void sortBy(const QString& index);
    qvr::BatchLetters& m_batch;
    qvr::Connection& m_connection;
    qvr::Table m_accounts;
    qvr::Table m_groups;
    BatchPatientsModel* m_accountsModel = nullptr;
    BatchPatientsModel* m_newModel = nullptr;
    bool m_ready = false;
};

// "Process Batch Letters": one letter for many accounts of a group, step by step.
class TFrmBatchLetters : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmBatchLetters(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmBatchLetters() override;
    // False when the working tables could not be made; the window is not to be shown.
    bool isReady() const { return m_ready; }

    // The Select Letter dialog; tests put a function here that answers at once.
    using SelectLetterFunction = std::function<std::optional<BatchLetterChoice>(QWidget* parent)>;
    static SelectLetterFunction SelectLetter;
    // The print dialog; true when confirmed. Tests print to a file instead.
    using PrintDialogFunction = bool (*)(QPrinter& printer, QWidget* parent);
    static PrintDialogFunction PrintDialog;

    QLabel* LblLetterName;
    QLabel* LblPatientsSelected;
    QPushButton* BtnSelectLetter;
    QPushButton* BtnEditLetter;
    QPushButton* BtnSelectPatients;
    QPushButton* BtnGenerate;
    QPushButton* BtnPrint;
    QPushButton* BtnFinalize;
    QPushButton* BtnCancel;

    void SelectLetterClick();
    void EditLetterClick();
    void SelectPatientsClick();
    void GenerateClick();
    void PrintClick();
    void FinalizeClick();

    qvr::BatchLetters& batch() { return m_batch; }
    bool printed() const { return m_printed; }
    bool finalised() const { return m_finalised; }

    void done(int result) override;

private:
    void lettersOutdated();
    qvr::Connection& m_connection;
    qvr::BatchLetters m_batch;
    QString m_description;
    QString m_templateName;
    bool m_printed = false;
    bool m_finalised = false;
    bool m_ready = false;
};
