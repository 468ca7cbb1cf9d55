#pragma once

#include "imports/config_set.h"
#include "ui/qvr_dialog.h"

#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QHeaderView;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFrmFieldPosition;

// Import Configuration Set: which fields a kind of text file holds, in which order or at
// which columns, with a preview of what the sample file's first data line gives each field.
// The window edits its lists only; the set file named by setSetPath() is read when the
// window is shown and when the record kind changes, and written by the caller on OK.
class TFrmConfigSet : public TQVRDialog {
    Q_OBJECT
public:
    // `settingsFile` keeps the file viewer's place.
    explicit TFrmConfigSet(const QString& settingsFile, QWidget* parent = nullptr);

    void setSetPath(const QString& path) { m_setPath = path; }
    QString setPath() const { return m_setPath; }
    // The import wizard's file: where the file picker starts, and where a chosen file goes too.
    void setWizardFile(std::function<QString()> get, std::function<void(const QString&)> set);

    // The set's record kind, structure, separator, qualifier, header flag and file into the boxes.
    void loadSettings(const qvr::ConfigSet& set);
    // The boxes' choices into `set` (the keys this window shows); the rest is left alone.
    void applySettings(qvr::ConfigSet* set) const;
    bool notes() const;
    bool fixed() const;
    // The selected fields in list order, as field entries.
    QStringList selectedEntries() const;
    // The sample lines read from the chosen file (at most two).
    const QStringList& sampleLines() const { return m_sample; }
    TFrmFieldPosition* fieldPosition() const { return m_fieldPosition; }
    // What a selected entry shows under "Selected Field Listing", "Start", "End" and "Your
    // Data": positions mean nothing in a delimited file, so they read "N/A" there.
    static QStringList columnTexts(const QString& entry, bool fixed);

public Q_SLOTS:
    void FormShow();
    void CmBxDatabaseChange();
    void CmBxStructureChange();
    void BtnRightClick();
    void BtnLeftClick();
    void BtnUpClick();
    void BtnDownClick();
    void BtnEditClick();
    void BtnSelectClick();
    void BtnViewClick();
    // Fills the selected list from the set file, keeping only names of the record kind, each once.
    void LoadSelectedList();
    void RefreshYourData();
    void SetButtons();
    // The first two lines of `path` as the sample; false when it cannot be read.
    bool readSample(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

public:
    QLineEdit* ImportFileSet;
    QPushButton* BtnSelect;
    QPushButton* BtnView;
    QCheckBox* CkBxHeader;
    QComboBox* CmBxDatabase;
    QComboBox* CmBxStructure;
    QComboBox* CmBxQualifier;
    QComboBox* CmBxDelimiter;
    QListWidget* LBAvailable;
    QListWidget* LBSelected;
    QHeaderView* HeaderSelected;
    QPushButton* BtnRight;
    QPushButton* BtnLeft;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* BtnDelete;
    QPushButton* BtnEdit;

private:
    void fillAvailable();
    void addAvailable(const QString& name);
    void moveSelected(int from, int to);

    QString m_settingsFile;
    QString m_setPath;
    QStringList m_sample;
    QStringList m_vocabulary; // the available names of the record kind, in list order
    std::function<QString()> m_getWizardFile;
    std::function<void(const QString&)> m_setWizardFile;
    TFrmFieldPosition* m_fieldPosition;
};
