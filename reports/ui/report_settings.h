#pragma once

#include "reports/report_engine.h"
#include "ui/qvr_dialog.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

// The report settings window: a definition's display, selections and ranges, and the
// commands that preview, print, export or memorize it. The definition is edited in the
// user's working copy; closing offers to keep changes as the Report Center's rules say.
class TFrmReportSettings : public TQVRDialog {
    Q_OBJECT
public:
    TFrmReportSettings(qvr::Connection& connection, const qvr::ReportDefinition& def, const QString& userNo,
                       QWidget* parent = nullptr);
    ~TFrmReportSettings() override;

    // The window's controls written into the definition (and the working copy).
    qvr::ReportDefinition storeWindow();
    const qvr::ReportDefinition& definition() const { return m_def; }

    // The commands, for the buttons and for tests. Each returns false when refused or
    // cancelled.
    bool preview();
    bool print();
    bool exportText();
    bool memorize();
    // The printer as Print... hands it to the print dialog: the definition's copies and
    // orientation set (stored after storeWindow).
    QPrinter& preparePrinter();
    // Where the last preview was written (in a private temporary folder).
    QString previewFile() const { return m_previewPath; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildDisplayTab(QTabWidget* tabs);
    void buildSelectsTab(QTabWidget* tabs);
    void buildRangesTab(QTabWidget* tabs);
    void loadWindow();
    void updateEnabled();
    void setColumnWidth();
    void moveColumn(int by);
    // The checks and the context of a run; false when refused.
    bool readyToRun(qvr::ReportContext* ctx);
    bool saveAs(bool asNew);
    bool closeQuestions();

    qvr::Connection& m_connection;
    qvr::ReportDefinition m_def;
    QString m_userNo;
    QPrinter m_printer;
    QTemporaryDir m_temp;
    QString m_previewPath;
    bool m_closed = false;

    QLineEdit* EdtSubtitle = nullptr;
    QListWidget* LstColumns = nullptr;
    QPushButton* BtnFont = nullptr;
    QSpinBox* SpnCopies = nullptr;
    QComboBox* CmbSortBy = nullptr;
    QCheckBox* ChkSubtotal = nullptr;
    QCheckBox* ChkSummary = nullptr;
    QDoubleSpinBox* SpnMargins[4] = {};
    QRadioButton* RbOpenGroup = nullptr;
    QRadioButton* RbAllGroups = nullptr;
    QRadioButton* RbSelectedGroups = nullptr;
    QListWidget* LstGroups = nullptr;
    QRadioButton* RbPortrait = nullptr;
    QRadioButton* RbLandscape = nullptr;
    QCheckBox* ChkPrintUDT = nullptr;

    QRadioButton* RbOnePriority = nullptr;
    QComboBox* CmbPriority = nullptr;
    QRadioButton* RbOneUser = nullptr;
    QTreeWidget* LstUsers = nullptr;
    QButtonGroup* GrpPayers = nullptr;
    QTreeWidget* LstPayers = nullptr;
    QRadioButton* RbOneDenial = nullptr;
    QComboBox* CmbDenial = nullptr;
    QListWidget* LstStatus = nullptr;
    QListWidget* LstPayerGroups = nullptr;
    QCheckBox* ChkActiveOnly = nullptr;
    QCheckBox* ChkFiltered = nullptr;

    QRadioButton* RbFollowUpRange = nullptr;
    QDateEdit* DateFollowUp[2] = {};
    QRadioButton* RbTreatRange = nullptr;
    QDateEdit* DateTreat[2] = {};
    QDoubleSpinBox* SpnBalance[2] = {};

    QFont m_font;
};
