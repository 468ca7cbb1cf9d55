#include "accounts/ui/open_group.h"

#include "accounts/group_list_model.h"

#include "core/data_module.h"
#include "core/process_state.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

using namespace qvr;

TFrmOpenFile::TFrmOpenFile(Table& groups, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_groups(groups)
{
    setObjectName(QStringLiteral("FrmOpenFile"));
    setWindowTitle(QStringLiteral("Open Account Group"));

    m_model = new AccountGroupsModel(1, this);
    m_model->reload(groups);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    DBGrid1->setWordWrap(false);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setTabKeyNavigation(false);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmOpenFile::BtnOKClick);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnNew = new QPushButton(QStringLiteral("&New"), this);
    BtnNew->setObjectName(QStringLiteral("BtnNew"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    buttons->addSpacing(12);
    buttons->addWidget(BtnNew);
    buttons->addStretch(1);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmOpenFile::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnNew, &QPushButton::clicked, this, &TFrmOpenFile::BtnNewClick);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(360, 280);

    if (m_model->rowCount() > 0)
        DBGrid1->selectRow(0);
    DBGrid1->setFocus();
}

void TFrmOpenFile::setMoveMode()
{
    setWindowTitle(QStringLiteral("Select Group to Move Account to"));
    BtnNew->hide();
    BtnOK->setText(QStringLiteral("OK"));
}

void TFrmOpenFile::selectGroup(const QString& name)
{
    const int row = m_model->rowOfName(name);
    if (row >= 0) {
        DBGrid1->selectRow(row);
        DBGrid1->scrollTo(m_model->index(row, 0));
    }
}

void TFrmOpenFile::BtnOKClick()
{
    const QModelIndex current = DBGrid1->currentIndex();
    const qint64 rowId = m_model->rowIdAt(current.isValid() ? current.row() : -1);
    // A group deleted at another workstation since the list was read cannot be chosen.
    if (rowId == 0 || !m_groups.locateRowId(rowId)) {
        m_model->reload(m_groups);
        return;
    }
    m_name = m_groups["ACTGRPNAME"].asString();
    m_number = m_groups["ACTGRPORD"].asFloat();
    accept();
}

void TFrmOpenFile::BtnNewClick()
{
    done(NewGroupResult);
}

OpenGroupChoice RunOpenAccountGroup(Table& groups, QWidget* parent, QString* chosenName, double* chosenNo)
{
    TFrmOpenFile dialog(groups, parent);
    dialog.selectGroup(CurrentGroupName);
    const int result = dialog.exec();
    if (result == TFrmOpenFile::NewGroupResult)
        return OpenGroupChoice::NewGroup;
    if (result != QDialog::Accepted)
        return OpenGroupChoice::Cancelled;
    if (chosenName)
        *chosenName = dialog.groupName();
    if (chosenNo)
        *chosenNo = dialog.groupNo();
    return OpenGroupChoice::Chosen;
}

OpenGroupChoice RunOpenAccountGroup(QWidget* parent, QString* chosenName, double* chosenNo)
{
    TDM1* dm = DM1();
    if (!dm || !dm->TblAccountGroups->isOpen())
        return OpenGroupChoice::Cancelled;
    return RunOpenAccountGroup(*dm->TblAccountGroups, parent, chosenName, chosenNo);
}
