// Account Center figures on a group of 1,000,000 accounts:
//   opening the window until the list shows its first page (first open on a fresh
//   connection, and again with the file handles warm), changing the sort column, a
//   type-ahead jump, switching the view to "Active Accounts", reopening the list on
//   activation while the current account is near the end, the time until the scroll bar
//   has its full length and the time the idle walk of the checkpoints takes; resident memory after the first page
//   and after scrolling through the list to its end. Then the selective views: "Your
//   Accounts" of clerks owning 0, 300 and about 20,000 accounts and custom filters that
//   match 0 and about 500, each with the first page, a page down, a type-ahead jump, the
//   count and every other sort order.
// Usage: account_center_bench [work folder [runs]]   (default /tmp/qvr_center_bench; the filled
// data folder is kept there between runs)
#include "accounts/account_filter.h"
#include "accounts/account_model.h"
#include "accounts/ui/account_center.h"
#include "bench/bench_sql.h"
#include "admin/session_user.h"
#include "core/process_state.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "core/storage/table_schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include <sqlite3.h>

using namespace qvr;

namespace {

constexpr int kAccounts = 1000000;
constexpr double kGroup = 1;

const char* const kLast[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS", "RODRIGUEZ",
                             "MARTINEZ", "HERNANDEZ", "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON", "THOMAS", "TAYLOR",
                             "MOORE", "JACKSON", "MARTIN", "LEE", "PEREZ", "THOMPSON", "WHITE", "HARRIS", "SANCHEZ",
                             "CLARK", "RAMIREZ", "LEWIS", "ROBINSON", "WALKER", "YOUNG", "ALLEN", "KING", "WRIGHT"};
const char* const kFirst[] = {"JAMES", "MARY", "ROBERT", "PATRICIA", "JOHN", "JENNIFER", "MICHAEL", "LINDA", "DAVID",
                              "ELIZABETH", "WILLIAM", "BARBARA", "RICHARD", "SUSAN", "JOSEPH", "JESSICA", "THOMAS"};

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}


// Makes the tables from their templates, then fills Accounts.ADT with raw prepared
// inserts (indexes dropped during the fill and built afterwards, as a restore would).
bool fillDataFolder(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Users"));
    Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
    {
        Table accounts(&conn);
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        if (!OpenGroupTable(accounts, GroupTable::Accounts, kGroup))
            return false;
        Table users(&conn);
        Table payers(&conn);
        if (!OpenUsers(users) || !OpenCarriers(payers))
            return false;
        for (int u = 1; u <= 50; ++u) {
            users.append();
            users["EMPMSNUM"].setValue(QStringLiteral("%1").arg(u, 3, 10, QChar(u'0')));
            users["EMPNAME"].setValue(QStringLiteral("User %1").arg(u));
            users.post();
        }
        for (int p = 0; p < 300; ++p) {
            payers.append();
            payers["CARRIER"].setValue(QStringLiteral("PAYER%1").arg(p));
            payers["NAME"].setValue(QStringLiteral("Payer Number %1").arg(p));
            payers["ADDRESS"].setValue(QStringLiteral("%1 Main Street").arg(p));
            payers.post();
        }
        for (auto* t : {&accounts, &users, &payers})
            t->close();
        for (bool (*opener)(Table&) : {OpenStatusTypes, OpenPriorityLevels, OpenDenialTypes, OpenAnsiCLP02, OpenConfig}) {
            Table t(&conn);
            opener(t);
        }
        for (GroupTable g : {GroupTable::Letters, GroupTable::Notes, GroupTable::Links, GroupTable::Fields}) {
            Table t(&conn);
            t.setIndexName(QStringLiteral("ORDACTNUMBER"));
            OpenGroupTable(t, g, kGroup);
        }
        conn.release(conn.resolveDataPath(QStringLiteral("Accounts.ADT")));
    }
    const QString path = conn.resolveDataPath(QStringLiteral("Accounts.ADT"));
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const QList<QByteArray> indexSql = bench::DropIndexes(db);
    bench::Exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; PRAGMA cache_size=-200000; BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Accounts (ACTGRPORD, ACTNUMBER, PATNAME, PATADDRESS, PATSSN, TOTALCHGS, DISCGDATE, "
                       "POLICY1CAR, FUDATE, USER, STATTYPE, PRIORITY, DENIALTYPE, ACTIVE, CLAIMNUMBER, PLACEDATE) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &ins, nullptr);
    const QDate base(2025, 1, 1);
    for (int i = 0; i < kAccounts; ++i) {
        const quint32 r = quint32(i) * 2654435761u;
        const QByteArray number = QByteArray::number(10000000 + i);
        const QByteArray name = QByteArray(kLast[r % std::size(kLast)]) + ", " + kFirst[(r / 64) % std::size(kFirst)]
                                + ' ' + char('A' + (r / 4096) % 26);
        const QByteArray address = QByteArray::number(r % 9999) + " Elm Street\r\nSpringfield, IL 62701";
        const QByteArray ssn = QByteArray::number(100000000 + r % 899999999);
        const QByteArray disc = base.addDays(r % 700).toString(Qt::ISODate).toLatin1();
        const QByteArray fu = base.addDays(400 + r % 365).toString(Qt::ISODate).toLatin1();
        const QByteArray payer = "PAYER" + QByteArray::number(r % 300);
        const QByteArray user = QByteArray::number(1001 + r % 50).right(3);
        const QByteArray claim = "CLM" + QByteArray::number(r);
        int p = 1;
        sqlite3_bind_double(ins, p++, kGroup);
        sqlite3_bind_text(ins, p++, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, address.constData(), int(address.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, ssn.constData(), int(ssn.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, p++, qint64(r % 2500000) * 100); // money in 1/10000
        sqlite3_bind_text(ins, p++, disc.constData(), int(disc.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, payer.constData(), int(payer.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, fu.constData(), int(fu.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, p++, 1 + r % 12);
        sqlite3_bind_int64(ins, p++, 1 + r % 5);
        sqlite3_bind_int64(ins, p++, 1 + r % 4);
        sqlite3_bind_int64(ins, p++, (r % 10) < 7 ? 1 : 0);
        sqlite3_bind_text(ins, p++, claim.constData(), int(claim.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, disc.constData(), int(disc.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    bool ok = bench::Exec(db, "COMMIT");
    ok = ok && bench::RebuildIndexes(db, indexSql);
    sqlite3_close(db);
    return ok;
}

void paint(QTableView* grid)
{
    grid->viewport()->repaint();
}

// Gives clerk 052 300 accounts spread through the group (and clerk 051 none), once.
bool prepareClerks(const QString& folder)
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/Accounts.ADT"));
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db, 5000);
    const bool ok = bench::Exec(db, "UPDATE Accounts SET USER = '052' WHERE _ROWID % 3333 = 0 AND USER <> '052'");
    sqlite3_close(db);
    return ok;
}

struct ViewFigures {
    std::vector<double> firstPage, pageDown, jump, fullLength, count, otherSorts, otherSortsWalked;
    int rows = 0;
};

// Opens the Account Center on the view the settings name, as a clerk would, and times it.
void measureView(Connection& conn, ViewFigures* f)
{
    QElapsedTimer t;
    t.start();
    auto* w = new TFrmPatientCenter(conn, CurrentGroupName, kGroup);
    w->resize(1000, 700);
    w->show();
    QTableView* grid = w->accountGrid();
    paint(grid);
    f->firstPage.push_back(t.nsecsElapsed() / 1e6);
    AccountGridModel* model = w->accountModel();
    // The scroll bar has its full length when the last rows are added to the list.
    double lastGrowth = f->firstPage.back();
    const auto growth = QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                                         [&] { lastGrowth = t.nsecsElapsed() / 1e6; });
    while (!model->isCountComplete())
        QCoreApplication::processEvents();
    QObject::disconnect(growth);
    f->fullLength.push_back(lastGrowth - f->firstPage.back());
    f->count.push_back(t.nsecsElapsed() / 1e6);
    f->rows = model->rowCount();
    grid->setFocus();
    t.restart();
    QTest::keyClick(grid, Qt::Key_PageDown);
    paint(grid);
    f->pageDown.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    QTest::keyClick(grid, Qt::Key_S);
    paint(grid);
    f->jump.push_back(t.nsecsElapsed() / 1e6);
    double slowest = 0, slowestWalk = 0;
    for (int column = 0; column < AccountGridModel::ColumnCount; ++column) {
        if (column == AccountGridModel::PatientName)
            continue;
        t.restart();
        w->GridPatientsTitleButtonClick(column);
        paint(grid);
        while (model->rowCount() < f->rows && !model->isCountComplete())
            QCoreApplication::processEvents();
        slowest = std::max(slowest, t.nsecsElapsed() / 1e6);
        while (!model->isCountComplete())
            QCoreApplication::processEvents();
        slowestWalk = std::max(slowestWalk, t.nsecsElapsed() / 1e6);
    }
    f->otherSortsWalked.push_back(slowestWalk);
    f->otherSorts.push_back(slowest);
    w->close();
    delete w;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qvr_center_bench");
    const QString marker = folder + QStringLiteral("/filled.txt");
    if (!QFile::exists(marker)) {
        QDir(folder).removeRecursively();
        QElapsedTimer fill;
        fill.start();
        if (!fillDataFolder(folder)) {
            std::fprintf(stderr, "filling %s failed\n", qPrintable(folder));
            return 1;
        }
        QFile(marker).open(QIODevice::WriteOnly);
        std::printf("filled %d accounts in %.1f s\n", kAccounts, fill.elapsed() / 1000.0);
    }
    SessionUser.UserNo = QStringLiteral("001");
    CurrentGroupName = QStringLiteral("Bench");
    CurrentGroupNo = kGroup;
    {
        UserSettings settings(folder, SessionUser.UserNo);
        settings.set(userkey::FilterType, 0);
        settings.set(userkey::AccountIndex, QStringLiteral("ORDACTNUMBER"));
    }
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    std::vector<double> openCold, openWarm, sort, jump, jumpEarly, active, activation, activationChanged, fullBar,
        counted;
    double rssFirstPage = 0, rssAtEnd = 0;
    int pagesAtEnd = 0;
    for (int run = 0; run < runs; ++run) {
        Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
        for (std::vector<double>* figure : {&openCold, &openWarm}) {
            QElapsedTimer t;
            t.start();
            auto* w = new TFrmPatientCenter(conn, CurrentGroupName, kGroup);
            w->resize(1000, 700);
            w->show();
            paint(w->accountGrid());
            figure->push_back(t.nsecsElapsed() / 1e6);
            AccountGridModel* model = w->accountModel();
            double lastGrowth = figure->back();
            const auto growth = QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                                                 [&] { lastGrowth = t.nsecsElapsed() / 1e6; });
            if (figure == &openWarm) {
                // A jump before the idle count got there counts up to the target itself.
                t.restart();
                QTest::keyClick(w->accountGrid(), Qt::Key_7);
                paint(w->accountGrid());
                jumpEarly.push_back(t.nsecsElapsed() / 1e6);
                w->accountGrid()->setCurrentIndex(model->index(0, 0));
            }
            QElapsedTimer walk;
            walk.start();
            while (!model->isCountComplete())
                QCoreApplication::processEvents();
            QObject::disconnect(growth);
            if (figure == &openCold) {
                fullBar.push_back(lastGrowth - figure->back());
                counted.push_back(walk.nsecsElapsed() / 1e6);
            }
            if (figure == &openWarm && run == runs - 1) {
                QTest::qWait(100); // the view takes the full row count into its scroll bar
                rssFirstPage = residentMb();
                QTableView* grid = w->accountGrid();
                QScrollBar* bar = grid->verticalScrollBar();
                std::printf("scrolling through %d rows\n", bar->maximum());
                for (int step = 0; step <= 400; ++step) {
                    bar->setValue(int(qint64(bar->maximum()) * step / 400));
                    paint(grid);
                    pagesAtEnd = std::max(pagesAtEnd, model->cachedPages());
                }
                grid->scrollToBottom();
                QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
                paint(grid);
                rssAtEnd = residentMb();
                std::printf("last row shown: %s\n",
                            qPrintable(model->data(model->index(grid->rowAt(grid->viewport()->height() - 2), 0), Qt::DisplayRole).toString()));
            }
            if (figure == &openWarm) {
                QTableView* grid = w->accountGrid();
                for (int column : {AccountGridModel::PatientName, AccountGridModel::TotalCharges}) {
                    t.restart();
                    w->GridPatientsTitleButtonClick(column);
                    paint(grid);
                    sort.push_back(t.nsecsElapsed() / 1e6);
                }
                w->GridPatientsTitleButtonClick(AccountGridModel::PatientName);
                while (!model->isCountComplete())
                    QCoreApplication::processEvents();
                for (Qt::Key key : {Qt::Key_S, Qt::Key_W}) {
                    t.restart();
                    QTest::keyClick(grid, key);
                    paint(grid);
                    jump.push_back(t.nsecsElapsed() / 1e6);
                    QTest::qWait(1600);
                }
                t.restart();
                w->CmBxFilterTypeChange(1);
                paint(grid);
                active.push_back(t.nsecsElapsed() / 1e6);
                w->CmBxFilterTypeChange(0);
                while (!model->isCountComplete())
                    QCoreApplication::processEvents();
                QTest::keyClick(grid, Qt::Key_Y);
                t.restart();
                w->FormActivate();
                paint(grid);
                activation.push_back(t.nsecsElapsed() / 1e6);
                {
                    // Another workstation adds an account, then the window is activated.
                    Connection other(folder, QStringLiteral(QVR_PROGRAM_DIR));
                    Table accounts(&other);
                    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
                    OpenGroupTable(accounts, GroupTable::Accounts, kGroup);
                    accounts.append();
                    accounts["ACTGRPORD"].setValue(kGroup);
                    accounts["ACTNUMBER"].setValue(QStringLiteral("B%1").arg(run));
                    accounts["PATNAME"].setValue(QStringLiteral("ZZ BENCH %1").arg(run));
                    accounts.post();
                }
                t.restart();
                w->FormActivate();
                paint(grid);
                activationChanged.push_back(t.nsecsElapsed() / 1e6);
                w->GridPatientsTitleButtonClick(AccountGridModel::AccountNumber);
            }
            w->close();
            delete w;
        }
    }
    if (!prepareClerks(folder)) {
        std::fprintf(stderr, "preparing the clerks' accounts failed\n");
        return 1;
    }
    struct Selective {
        const char* label;
        const char* user;
        int filterType;
        const char* payer;
        const char* balance;
        ViewFigures figures;
    };
    Selective views[] = {
        {"Your Accounts, a new clerk (none)", "051", 2, "", "", {}},
        {"Your Accounts, 300 spread out", "052", 2, "", "", {}},
        {"Your Accounts, about 20,000", "001", 2, "", "", {}},
        {"custom: a payer, balance >= $30,000 (none)", "001", 3, "Payer Number 7", "$30,000.00", {}},
        {"custom: a payer, balance >= $21,250 (~500)", "001", 3, "Payer Number 7", "$21,250.00", {}},
        {"Active Accounts (70%)", "001", 1, "", "", {}},
        {"All Accounts", "001", 0, "", "", {}},
    };
    for (int run = 0; run < runs; ++run) {
        Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
        for (Selective& v : views) {
            SessionUser.UserNo = QString::fromLatin1(v.user);
            UserSettings settings(folder, SessionUser.UserNo);
            settings.set(userkey::FilterType, v.filterType);
            settings.set(userkey::AccountIndex, QStringLiteral("ORDPATNAME"));
            AccountFilterChoices choices;
            choices.balance = QString::fromLatin1(v.balance);
            choices.useCarrier = v.filterType == 3;
            choices.carrierName = QString::fromLatin1(v.payer);
            choices.write(settings);
            measureView(conn, &v.figures);
        }
    }
    SessionUser.UserNo = QStringLiteral("001");

    std::printf("Account Center over %d accounts in one group (median of %d runs, ms)\n", kAccounts, runs);
    std::printf("  open until the first page shows, fresh connection   %8.2f\n", median(openCold));
    std::printf("  open until the first page shows, handles warm       %8.2f\n", median(openWarm));
    std::printf("  change the sort column (name, charges)              %8.2f\n", median(sort));
    std::printf("  type-ahead jump on the name (count done)            %8.2f\n", median(jump));
    std::printf("  type-ahead jump right after opening (count running) %8.2f\n", median(jumpEarly));
    std::printf("  view \"Active Accounts\"                              %8.2f\n", median(active));
    std::printf("  activation, nothing changed (name order, near end)  %8.2f\n", median(activation));
    std::printf("  activation after another workstation added a row   %8.2f\n", median(activationChanged));
    std::printf("  count for the scroll bar, after the first page       %8.2f\n", median(fullBar));
    std::printf("  idle walk of the checkpoints (in slices)            %8.2f\n", median(counted));
    std::printf("views in name order (median ms): first page, page down, type-ahead jump, count for the scroll bar (from\n"
                "the first page to full length), "
                "checkpoints done (idle, from opening); the slowest of the other sort orders until its scroll bar has full length,\n"
                "and until its checkpoints are done\n");
    for (const Selective& v : views) {
        std::printf("  %-44s %7d rows %8.2f %8.2f %8.2f %8.2f %8.2f   %8.2f %8.2f\n", v.label, v.figures.rows,
                    median(v.figures.firstPage), median(v.figures.pageDown), median(v.figures.jump),
                    median(v.figures.fullLength), median(v.figures.count), median(v.figures.otherSorts),
                    median(v.figures.otherSortsWalked));
    }
    std::printf("resident memory: after the first page %.1f MB, after scrolling to the end %.1f MB (at most %d pages held)\n",
                rssFirstPage, rssAtEnd, pagesAtEnd);
    return 0;
}
