#pragma once

#include "core/storage/connection.h"

#include <QWidget>

class QPushButton;
class QTabWidget;
class QTableWidget;
class TQVRPlace;

// The Report Center: the standard and the memorized reports, each in a grid of names;
// Select opens a report's settings, Delete removes a memorized one.
class TFrmReportCenter : public QWidget {
    Q_OBJECT
public:
    TFrmReportCenter(qvr::Connection& connection, const QString& userNo, QWidget* parent = nullptr);

    void refresh();
    // Opens the settings window of the current report of the shown tab (modal).
    void selectReport();
    void deleteReport();
    QTableWidget* grid(bool memorized) const { return memorized ? m_memorized : m_standard; }
    QTabWidget* tabs() const { return m_tabs; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fill(QTableWidget* grid, const QString& type);
    void updateButtons();

    qvr::Connection& m_connection;
    QString m_userNo;
    QTabWidget* m_tabs;
    QTableWidget* m_standard;
    QTableWidget* m_memorized;
    QPushButton* m_select;
    QPushButton* m_delete;
    TQVRPlace* m_place;
    bool m_placed = false;
};
