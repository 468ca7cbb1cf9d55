/*
 * Lets the user set the criteria of the account filter and hands them back as one
 * AccountFilterChoices value. The constructor builds the boxes, fills their lists from the lookups
 * and the carrier table, and then puts the given choices into them. OK closes the dialog when the
 * dates and the balance hold up, and the caller then reads choices(). The dialog itself stores
 * nothing and filters nothing.
 */
#include "accounts/ui/account_filter_dialog.h"

#include "accounts/account_detail_model.h"
#include "accounts/account_lookups.h"

#include "core/helpers/date_helpers.h"
#include "core/services/message_service.h"
#include "core/storage/money.h"
#include "core/storage/table_files.h"
#include "ui/date_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace qvr;

namespace {

// Picks `text` in the combo; the first entry when it is not there.
void selectText(QComboBox* box, const QString& text)
{
    // MatchFixedString by itself ignores case, so the second flag is needed for an exact match.
    // "Smith" must not pick an entry "SMITH".
    const int i = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // An index of -1 means no choice and is left for an empty list.
    box->setCurrentIndex(i >= 0 ? i : (box->count() > 0 ? 0 : -1));
}

// Builds one framed row of the dialog. With a tick box the caption becomes the tick box's own
// text; with a null `tick` a label carries it, as for the balance. Adding the widgets to the
// layout also makes the group box their parent instead of the dialog.
QGroupBox* criterion(QWidget* parent, const QString& title, QCheckBox* tick, const QString& caption, QWidget* value)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(box);
    if (tick) {
        tick->setText(caption);
        layout->addWidget(tick);
    } else {
        auto* label = new QLabel(caption, box);
        label->setBuddy(value);
        layout->addWidget(label);
    }
    layout->addWidget(value, 1);
    return box;
}

} // namespace

TFrmAccountFilter::TFrmAccountFilter(Connection& connection, const AccountLookups& lookups,
                                     const AccountFilterChoices& choices, QWidget* parent)
    : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmAccountFilter"));
    setWindowTitle(QStringLiteral("Patient Account Filter"));

    ChkbxFUDate = tickBox("ChkbxFUDate");
    DtFUDate = new DateEdit(this);
    DtFUDate->setObjectName(QStringLiteral("DtFUDate"));
    const QDate fu = ParseShortDate(choices.followUpDate);
    // A stored date that is blank or cannot be read shows as today. This does not tick the
    // criterion; the tick comes from the stored choices further down.
    DtFUDate->setValue(fu.isValid() ? fu : Today());

    EdBalance = new QLineEdit(this);
    EdBalance->setObjectName(QStringLiteral("EdBalance"));
    EdBalance->setText(choices.balance);

    ChkbxUsers = tickBox("ChkbxUsers");
    LupUsers = new QComboBox(this);
    LupUsers->setObjectName(QStringLiteral("LupUsers"));
    LupUsers->addItems(lookups.userNames());

    ChkbxCarriers = tickBox("ChkbxCarriers");
    LupCarriers = new QComboBox(this);
    LupCarriers->setObjectName(QStringLiteral("LupCarriers"));
    {
        const auto columns = PayerDropDownColumns(QStringLiteral("Carrier Name"), QStringLiteral("Unique Key"));
        auto* model = new QStandardItemModel(0, int(columns.size()), LupCarriers);
        QStringList headers;
        for (const auto& c : columns)
            headers << c.header;
        model->setHorizontalHeaderLabels(headers);
        Table payers(&connection);
        payers.setIndexName(QStringLiteral("NAME"));
        // If the carrier table does not open, the model keeps its headers but no rows,
        // selectText() then sets no choice, and the rest of the dialog still works.
        if (OpenCarriers(payers)) {
            for (bool ok = payers.first(); ok; ok = payers.next()) {
                QList<QStandardItem*> row;
                for (const auto& c : columns)
                    row << new QStandardItem(payers[c.field].asString());
                model->appendRow(row);
            }
        }
        auto* view = new QTableView(LupCarriers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        view->setMinimumWidth(520);
        LupCarriers->setModel(model);
        LupCarriers->setView(view);
        // The box takes its text from column 0, and choices() returns that text as the carrier
        // name. Changing the column order would change what is stored.
        LupCarriers->setModelColumn(0);
    }

    ChkbxStatus = tickBox("ChkbxStatus");
    CmbxStatus = new QComboBox(this);
    CmbxStatus->setObjectName(QStringLiteral("CmbxStatus"));
    for (int i = 0; i < lookups.statusNames().size(); ++i) {
        // Blank names are left out, but the number kept with an entry still counts them. With the
        // names "New", "" and "Closed", "Closed" is the second entry in the box and carries the
        // number 3. choices() returns the name, not this number.
        if (!lookups.statusNames()[i].isEmpty())
            CmbxStatus->addItem(lookups.statusNames()[i], i + 1);
    }

    ChkbxPLevel = tickBox("ChkbxPLevel");
    CmBxPLevel = new QComboBox(this);
    CmBxPLevel->setObjectName(QStringLiteral("CmBxPLevel"));
    for (int i = 0; i < lookups.priorityNames().size(); ++i) {
        if (!lookups.priorityNames()[i].isEmpty())
            CmBxPLevel->addItem(lookups.priorityNames()[i], i + 1);
    }

    ChkbxDenial = tickBox("ChkbxDenial");
    LupDenial = new QComboBox(this);
    LupDenial->setObjectName(QStringLiteral("LupDenial"));
    LupDenial->addItems(lookups.denialDescriptions());

    // The stored ticks are set straight from the choices, before the signals below are connected.
    ChkbxFUDate->setChecked(choices.useFollowUp);
    ChkbxUsers->setChecked(choices.useUser);
    ChkbxCarriers->setChecked(choices.useCarrier);
    ChkbxStatus->setChecked(choices.useStatus);
    ChkbxPLevel->setChecked(choices.usePriority);
    ChkbxDenial->setChecked(choices.useDenial);
    selectText(LupUsers, choices.userName);
    selectText(LupCarriers, choices.carrierName);
    selectText(CmbxStatus, choices.statusName);
    selectText(CmBxPLevel, choices.priorityName);
    selectText(LupDenial, choices.denialDescription);

    // Choosing a value is choosing the criterion.
    const auto ticks = [this](QComboBox* box, QCheckBox* tick) {
        // QComboBox sends activated when the user picks an entry, even the one already shown, but
        // not when code changes the index. Filling in stored values therefore leaves the ticks as
        // they were.
        connect(box, &QComboBox::activated, tick, [tick] { tick->setChecked(true); });
    };
    ticks(LupUsers, ChkbxUsers);
    ticks(LupCarriers, ChkbxCarriers);
    ticks(CmbxStatus, ChkbxStatus);
    ticks(CmBxPLevel, ChkbxPLevel);
    ticks(LupDenial, ChkbxDenial);
    connect(DtFUDate, &DateEdit::valueEdited, ChkbxFUDate, [this] { ChkbxFUDate->setChecked(true); });

    auto* layout = new QVBoxLayout(this);
    const QString only = QStringLiteral("Only show records for");
    layout->addWidget(criterion(this, QStringLiteral("  Follow-up Date  "), ChkbxFUDate,
                                QStringLiteral("Only show records for follow-up dates before"), DtFUDate));
    layout->addWidget(criterion(this, QStringLiteral("  Account Balance  "), nullptr,
                                QStringLiteral("Only show accounts with balance greater than"), EdBalance));
    layout->addWidget(criterion(this, QStringLiteral("  Assigned User  "), ChkbxUsers, only, LupUsers));
    layout->addWidget(criterion(this, QStringLiteral("  Insurance Carriers  "), ChkbxCarriers, only, LupCarriers));
    layout->addWidget(criterion(this, QStringLiteral("  Account Status  "), ChkbxStatus, only, CmbxStatus));
    layout->addWidget(criterion(this, QStringLiteral("  Priority Level  "), ChkbxPLevel, only, CmBxPLevel));
    layout->addWidget(criterion(this, QStringLiteral("  Denial Type  "), ChkbxDenial, only, LupDenial));
    layout->addWidget(okCancelButtons(this, [this] { BtnOKClick(); }));
    setMinimumWidth(520);
}

QCheckBox* TFrmAccountFilter::tickBox(const char* name)
{
    auto* box = new QCheckBox(this);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Returns the values of unticked criteria as well, so the box contents can be kept while the
// criterion is off. Whether a value counts is told by its `use...` flag alone.
AccountFilterChoices TFrmAccountFilter::choices() const
{
    AccountFilterChoices c;
    c.useFollowUp = ChkbxFUDate->isChecked();
    // Kept in the user's settings in the locale's own short form, as it always was.
    const QDate fu = DtFUDate->value();
    // An empty or invalid date becomes an empty string, which the constructor would show as today
    // the next time.
    c.followUpDate = fu.isValid() ? QLocale().toString(fu, QLocale::ShortFormat) : QString();
    c.balance = EdBalance->text();
    c.useUser = ChkbxUsers->isChecked();
    c.userName = LupUsers->currentText();
    c.useCarrier = ChkbxCarriers->isChecked();
    c.carrierName = LupCarriers->currentText();
    c.useStatus = ChkbxStatus->isChecked();
    c.statusName = CmbxStatus->currentText();
    c.usePriority = ChkbxPLevel->isChecked();
    c.priorityName = CmBxPLevel->currentText();
    c.useDenial = ChkbxDenial->isChecked();
    c.denialDescription = LupDenial->currentText();
    return c;
}

void TFrmAccountFilter::BtnOKClick()
{
    // The date text has to pass before value() and isEmpty() are relied on below. A false result
    // keeps the dialog open.
    if (!DateEdit::checkAll(this))
        return;
    // A missing date matters just when its criterion is ticked; otherwise OK goes through without
    // one.
    if (ChkbxFUDate->isChecked() && DtFUDate->isEmpty()) {
        inform(QStringLiteral("Type the date the follow-up dates must be before, or clear Follow-up Date."));
        DtFUDate->setFocus();
        return;
    }
    Money amount;
    // Checked on each OK because the balance has no tick box to switch it off. The parsed amount
    // is dropped: choices() hands back the text as typed, so whoever applies the filter has to
    // parse it again.
    if (!ParseBalance(EdBalance->text(), &amount)) {
        inform(QStringLiteral("The balance must be an amount, for example $1,500.00."));
        EdBalance->setFocus();
        EdBalance->selectAll();
        return;
    }
    accept();
}
