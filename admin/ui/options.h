#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

#include <QList>
#include <QStringList>

#include <array>
#include <utility>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TSamplePage;

// Configuration Options: the installation's provider address, default letter margins,
// user-field labels, status types, priority levels and HIPAA settings. Edits the data
// module's shared config row and its own status-type and priority-level rows; OK saves
// the three rows together and the "QVRGlobal.cfg" keys and puts the HIPAA settings in
// force at once; Cancel discards everything. When its tables cannot be opened (the
// storage layer has said why) the dialog closes as cancelled as soon as it is shown.
class TFrmOptions : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmOptions(QWidget* parent = nullptr);
    ~TFrmOptions() override;

    bool tablesOpen() const { return m_tablesOpen; }
    // Display1 to Display3 as they will be written on OK.
    const QStringList& displayFields() const { return m_display; }

public Q_SLOTS:
    void BtnOKClick();
    void BtnUserFieldsClick();
    void EdMaxInactiveTimeExit();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createProviderPage();
    QWidget* createLettersPage();
    QWidget* createUserFieldsPage();
    QWidget* createNumberedPage(const QString& text, const char* boxPrefix, std::array<QLineEdit*, 20>& boxes);
    QWidget* createHipaaPage();
    QLineEdit* configBox(const char* name, const char* field, int maxLength = 0);
    void loadValues();
    void updateSamplePage();
    bool marginValue(QLineEdit* box, double* value) const;
    void showProblem(QWidget* page, QWidget* box);
    void cancelEdits();
    void editLetterDetail(const QString& field, const QString& statusText);

    qvr::Table* m_config = nullptr;
    qvr::Table m_statTypes;
    qvr::Table m_levels;
    bool m_tablesOpen = false;
    QStringList m_display;
    QList<std::pair<QString, QLineEdit*>> m_configBoxes; // text fields of config.adt

    QTabWidget* PageControl1;
    QWidget* TabProvider;
    QWidget* TabLetters;
    QWidget* TabUserFields;
    QWidget* TabStatusTypes;
    QWidget* TabPriorityLevels;
    QWidget* TabHipaa;

    QLineEdit* EdMarginTop;
    QLineEdit* EdMarginLeft;
    QLineEdit* EdMarginRight;
    QLineEdit* EdMarginBottom;
    TSamplePage* SamplePage;
    QPushButton* BtnHeaderDetail;
    QPushButton* BtnFooterDetail;
    QPushButton* BtnUserFields;

    std::array<QLineEdit*, 20> EdStatType{};
    std::array<QLineEdit*, 20> EdLevel{};

    QCheckBox* CkBxAutoTerminate;
    QLineEdit* EdMaxInactiveTime;
    QCheckBox* CkBxAuditTrail;
    QCheckBox* CkBxWarnStatus;
    QLineEdit* EdWarnSize;
};
