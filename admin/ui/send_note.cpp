/*
 * Collects a description, a note text, an optional patient and a recipient, and hands them to the
 * staff notes engine. The constructor builds the fields, opens the accounts and users tables and
 * copies them into the models behind the two drop-downs. What is sent are the numbers in those
 * models, not the names in the closed boxes: recipientNo and accountNo read them from the chosen
 * row. The dialog is accepted only after the engine reports the note as stored; until then it
 * stays open with its contents.
 */
#include "admin/ui/send_note.h"

#include "admin/reference_model.h"
#include "admin/session_user.h"
#include "admin/sign_in.h"
#include "admin/staff_notes_engine.h"

#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace qvr;

namespace {

// A drop-down whose list shows every column of its model with headers, the way the
// lookup lists of the program look; the closed box shows `shownColumn`.
QComboBox* makeLookup(QWidget* parent, ReferenceListModel* model, int shownColumn, int firstColumnWidth, int popupWidth)
{
    // Box and view share one model: the list shows its columns side by side, while setModelColumn
    // picks the one for the closed box.
    auto* box = new QComboBox(parent);
    auto* view = new QTableView(box);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setMinimumWidth(popupWidth);
    box->setModel(model);
    box->setView(view);
    // A reload resets the header's sections; the first column gets its width back each time.
    auto widen = [view, firstColumnWidth] { view->horizontalHeader()->resizeSection(0, firstColumnWidth); };
    QObject::connect(model, &QAbstractItemModel::modelReset, view, widen);
    // No reset has reached the connection yet, so the first width is set by hand, after setView
    // has given the view its model.
    widen();
    box->setModelColumn(shownColumn);
    box->setEditable(false);
    box->setMaxVisibleItems(15);
    return box;
}

} // namespace

// Both tables are bound to the connection here and opened at the end, once the models and boxes
// they fill exist. Failing to open one does not stop the dialog; it disables what depends on that
// table.
TFrmSendNote::TFrmSendNote(Connection& connection, QWidget* parent)
    : TQVRDialog(parent), m_connection(connection), TblUsers(&connection), TblAccounts(&connection)
{
    setObjectName(QStringLiteral("FrmSendNote"));
    setWindowTitle(QStringLiteral("Send a Note"));
    TblUsers.setObjectName(QStringLiteral("TblUsers"));
    TblAccounts.setObjectName(QStringLiteral("TblAccounts"));

    EdDescription = new QLineEdit(this);
    EdDescription->setObjectName(QStringLiteral("EdDescription"));
    EdDescription->setMaxLength(80);
    // Cancel is the default button; Enter in the one-line box must not throw the note away.
    EdDescription->installEventFilter(this);
    EdNote = new QPlainTextEdit(this);
    EdNote->setObjectName(QStringLiteral("EdNote"));
    // Tab leaves the note for the patient box instead of being typed into the text.
    EdNote->setTabChangesFocus(true);
    EdNote->setMinimumHeight(140);

    // The column order matters: the box shows the name in column 0, and accountNo takes the number
    // from column 1.
    m_accounts = new ReferenceListModel({{QStringLiteral("Patient Name"), QStringLiteral("PATNAME")},
                                         {QStringLiteral("Patient No"), QStringLiteral("ACTNUMBER")}},
                                        this);
    CmBxPatient = makeLookup(this, m_accounts, 0, 220, 380);
    CmBxPatient->setObjectName(QStringLiteral("CmBxPatient"));
    CmBxPatient->setPlaceholderText(QStringLiteral("(none)"));
    CmBxPatient->installEventFilter(this);
    // Here the order is reversed: recipientNo takes the staff number from column 0, and the closed
    // box shows the name in column 1.
    m_users = new ReferenceListModel(
        {{QStringLiteral("Staff"), QStringLiteral("EMPMSNUM")}, {QStringLiteral("Name"), QStringLiteral("EMPNAME")}},
        this);
    CmBxSendTo = makeLookup(this, m_users, 1, 60, 300);
    CmBxSendTo->setObjectName(QStringLiteral("CmBxSendTo"));

    auto* form = new QFormLayout;
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("&Description:"), EdDescription), EdDescription);
    form->addRow(label(QStringLiteral("&Note:"), EdNote), EdNote);
    form->addRow(label(QStringLiteral("&Patient:"), CmBxPatient), CmBxPatient);
    form->addRow(label(QStringLiteral("Send &To:"), CmBxSendTo), CmBxSendTo);

    auto* buttons = new QDialogButtonBox(this);
    BtnSend = buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    BtnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Otherwise Qt would make Send the default button whenever it gets the focus, and Enter would
    // send the note.
    BtnSend->setAutoDefault(false);
    BtnCancel->setDefault(true);
    connect(BtnSend, &QPushButton::clicked, this, &TFrmSendNote::BtnSendClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);
    // Follows the order of the form, with Send reached before Cancel.
    setTabOrder(EdDescription, EdNote);
    setTabOrder(EdNote, CmBxPatient);
    setTabOrder(CmBxPatient, CmBxSendTo);
    setTabOrder(CmBxSendTo, BtnSend);
    setTabOrder(BtnSend, BtnCancel);
    resize(460, 360);

    // The accounts of the open group in account-number order; without an open group
    // there is nothing to refer to.
    if (!CurrentGroupName.isEmpty()) {
        // Set before opening, so that the rows are read in this order.
        TblAccounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        if (OpenGroupTable(TblAccounts, GroupTable::Accounts, CurrentGroupNo))
            m_accounts->reload(TblAccounts);
    }
    // Done after the fill, so that no patient is preselected and the placeholder shows. A note
    // goes out without an account unless the user picks one.
    CmBxPatient->setCurrentIndex(-1);
    CmBxPatient->setEnabled(TblAccounts.isOpen());
    if (OpenUsersTable(TblUsers, QStringLiteral("EMPMSNUM"))) {
        m_users->reload(TblUsers);
        // The first user is preselected. In an empty list nothing is, and BtnSendClick then asks
        // for a recipient.
        CmBxSendTo->setCurrentIndex(m_users->rowCount() > 0 ? 0 : -1);
    }
    // Without the users table there is nobody to send to, so only Cancel is left.
    BtnSend->setEnabled(TblUsers.isOpen());
    EdDescription->setFocus();
}

// Reads the number from the model row, whichever column the box shows. Gives an empty string when
// nothing is chosen, which BtnSendClick tests for.
QString TFrmSendNote::recipientNo() const
{
    const int row = CmBxSendTo->currentIndex();
    return row >= 0 ? m_users->index(row, 0).data().toString() : QString();
}

// An empty string means that the note refers to no patient, which is allowed, so BtnSendClick
// passes it on unchecked.
QString TFrmSendNote::accountNo() const
{
    const int row = CmBxPatient->currentIndex();
    return row >= 0 ? m_accounts->index(row, 1).data().toString() : QString();
}

void TFrmSendNote::BtnSendClick()
{
    const QString recipient = recipientNo();
    if (recipient.isEmpty()) {
        inform(QStringLiteral("Please select the user to send the note to."));
        CmBxSendTo->setFocus();
        return;
    }
    // The engine shows why a note could not be stored; the dialog keeps what was typed.
    if (!SendStaffNote(m_connection, recipient, EdDescription->text(), EdNote->toPlainText(), CurrentGroupName,
                       accountNo(), SessionUser.UserNo))
        return;
    // Kept only for a stored note, and set before accept so that code reacting to the dialog's end
    // finds it filled.
    m_sentTo = recipient;
    accept();
}

// Sees the keys of the description and patient boxes before they do. Returning true uses the key
// up: Enter in the description moves on to the note and never reaches the default button, Cancel.
bool TFrmSendNote::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == EdDescription && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            EdNote->setFocus();
            return true;
        }
        // A chosen patient can be taken back: the note then refers to no account.
        if (watched == CmBxPatient && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
            // Back to the state the dialog opened with: the placeholder shows and accountNo
            // returns an empty string.
            CmBxPatient->setCurrentIndex(-1);
            return true;
        }
    }
    return TQVRDialog::eventFilter(watched, event);
}
