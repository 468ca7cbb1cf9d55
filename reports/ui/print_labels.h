#pragma once

#include "core/storage/connection.h"
#include "core/storage/table.h"
#include "reports/labels.h"
#include "ui/qvr_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPagedPaintDevice;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

// Print Labels & Envelopes: the shared label queue, the user's label, envelope and paper
// settings, and printing the ticked entries as labels or envelopes.
class TFrmPrintLabels : public TQVRDialog {
    Q_OBJECT
public:
    TFrmPrintLabels(qvr::Connection& connection, const QString& userNo, QWidget* parent = nullptr);

    bool isReady() const { return m_queue.isOpen(); }
    QTableWidget* grid() const { return m_grid; }
    QTabWidget* tabs() const { return m_tabs; }
    void markAll(bool include);
    void removeAll();
    void editLabel();
    // Prints what the showing tab chooses (labels or envelopes) to a device whose paper
    // the caller set (paperSize() tells which); saves the settings. The pages painted,
    // 0 when nothing is ticked, -1 on failure (already told to the user).
    int printTo(QPagedPaintDevice* device);
    // The page size of the paper choice in force (the Height × Width boxes for a custom page).
    QPageSize paperSize() const;
    bool landscape() const;
    void print();

private:
    void reload();
    void updateButtons();
    void chooseStock(const QString& name);
    void choosePaper(const QString& name);
    void setWide(bool wide);
    void saveSettings();
    bool checkEnvelopeBox(QLineEdit* box);
    void chooseFont(QFont* font);

    qvr::Connection& m_connection;
    QString m_userNo;
    qvr::Table m_queue;
    QList<qint64> m_rowIds;
    QTableWidget* m_grid;
    QPushButton* m_markAll;
    QPushButton* m_unmarkAll;
    QPushButton* m_removeAll;
    QTabWidget* m_tabs;
    QComboBox* m_stock;
    QLineEdit *m_marginTop, *m_marginLeft, *m_spacingV, *m_spacingH, *m_columns, *m_rows;
    QLineEdit *m_delTop, *m_delLeft, *m_retTop, *m_retLeft;
    QCheckBox* m_dontPrintReturn;
    QComboBox* m_paper;
    QLineEdit *m_height, *m_width;
    QRadioButton *m_tall, *m_wide;
    QFont m_labelFont, m_deliveryFont, m_returnFont;
    double m_labelWidth = 2.625;
    double m_labelHeight = 1;
    bool m_wideNow = false;
};

// Add Label to Print Queue: the patient's and the account's payers' addresses, each
// queued when ticked.
class TFrmAddLabel : public TQVRDialog {
    Q_OBJECT
public:
    // `account` is positioned on the account whose addresses are offered.
    TFrmAddLabel(qvr::Connection& connection, qvr::Table& account, QWidget* parent = nullptr);

    struct Group {
        QLineEdit* contact;
        QLineEdit* name;
        class QPlainTextEdit* address;
        QCheckBox* add;
    };
    const QList<Group>& groups() const { return m_groups; }

private:
    void save();

    qvr::Connection& m_connection;
    QList<Group> m_groups;
};
