#pragma once

#include "core/storage/connection.h"
#include "reports/dashboard.h"
#include "ui/qvr_dialog.h"

#include <QWidget>

class QButtonGroup;
class QChart;
class QChartView;
class QLabel;
class QListWidget;
class QTimer;
class TQVRPlace;

// The Denial Dashboard: the summary of denials and recoveries of the chosen account groups
// and four charts. The figures come from the dashboard engine; this window only shows them.
class TFrmDashboard : public QWidget {
    Q_OBJECT
public:
    TFrmDashboard(qvr::Connection& connection, const QString& userNo, QWidget* parent = nullptr);
    ~TFrmDashboard() override;

    // Recalculates and shows the figures (also 50 ms after the window is first shown).
    void calculate();
    // Opens Dashboard Settings; recalculates after OK.
    void configure();
    const qvr::DashboardFigures& figures() const { return m_figures; }
    QChart* chart(const char* name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFigures(const qvr::DashboardFigures& f);
    void layoutParts();

    qvr::Connection& m_connection;
    QString m_userNo;
    qvr::DashboardFigures m_figures;
    TQVRPlace* m_place;
    bool m_shown = false;
    QWidget* m_summary;
    QLabel* LblHeading;
    QLabel* m_counts[3];
    QLabel* m_amounts[3];
    QLabel* m_refresh;
    QLabel* m_configure;
    QChartView* m_aging;
    QChartView* m_payerGroups;
    QChartView* m_denialTypes;
    QChartView* m_payers;
};

// Dashboard Settings: which account groups the dashboard sums.
class TFrmDashboardCfg : public TQVRDialog {
    Q_OBJECT
public:
    TFrmDashboardCfg(qvr::Connection& connection, const QString& userNo, const QString& openGroupName,
                     QWidget* parent = nullptr);

    QListWidget* groups() const { return m_groups; }
    QButtonGroup* choice() const { return m_choice; }

private:
    void save();

    QString m_dataFolder;
    QString m_userNo;
    QButtonGroup* m_choice;
    QListWidget* m_groups;
};
