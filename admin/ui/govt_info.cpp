/*
 * Shows and edits the agencies' rich text, with the combo box, the table's current row and the
 * text view kept on one agency. m_shown holds the combo index of the text in view, and the view's
 * modified flag tells whether there is anything to save. saveInfo writes into the table's current
 * row, so it has to run before showAgency moves the table to another agency. Choosing an agency,
 * leaving edit mode and closing all go through saveInfo; a failure stops the first two, and
 * closing then asks the user.
 */
#include "admin/ui/govt_info.h"

#include "admin/link_shortcut.h"
#include "admin/session_user.h"

#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "richtext/ui/rich_text_box.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

TFrmGovtInfo::TFrmGovtInfo(Connection& connection, QWidget* parent) : QWidget(parent), TblAgencies(&connection)
{
    setObjectName(QStringLiteral("FrmGovtInfo"));
    setWindowTitle(QStringLiteral("Government Agency Information"));
    setMinimumSize(365, 200);
    // Closing destroys the window, so the destructor runs after closeEvent has done its saving.
    setAttribute(Qt::WA_DeleteOnClose);
    TblAgencies.setObjectName(QStringLiteral("TblAgencies"));
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(UserSettings::filePath(connection.dataFolder(), SessionSettingsNo()));
    Placement1->setEntry(QStringLiteral("FrmGovtInfo"));

    LblEntity = new QLabel(QStringLiteral("&Entity Name:"), this);
    LblEntity->setObjectName(QStringLiteral("LblEntity"));
    CmBxEntity = new QComboBox(this);
    CmBxEntity->setObjectName(QStringLiteral("CmBxEntity"));
    CmBxEntity->setEditable(false);
    CmBxEntity->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    LblEntity->setBuddy(CmBxEntity);
    EdInfo = new RichTextBox(this);
    EdInfo->setObjectName(QStringLiteral("EdInfo"));
    EdInfo->setFormatBarVisible(false);
    EdInfo->setEditable(false);
    EdInfo->textArea()->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(LblEntity);
    top->addWidget(CmBxEntity, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(EdInfo, 1);
    setTabOrder(CmBxEntity, EdInfo->textArea());

    connect(EdInfo, &RichTextBox::linkActivated, this, &TFrmGovtInfo::EdInfoLinkActivated);

    TblAgencies.setIndexName(QStringLiteral("AGENCY"));
    if (OpenAgencies(TblAgencies)) {
        fillEntities();
        // Connected after filling, so that adding the names does not call the slot; fillEntities
        // shows the first agency itself.
        connect(CmBxEntity, &QComboBox::currentIndexChanged, this, &TFrmGovtInfo::CmBxEntityChange);
    }
}

// After a normal close the modified flag is already clear, so saveInfo returns at once and edits
// the user chose to lose are not written after all.
TFrmGovtInfo::~TFrmGovtInfo()
{
    // Reached without a close only when the owner is torn down; keep what can be kept.
    saveInfo(true);
    Placement1->SavePlacement();
}

bool TFrmGovtInfo::isEditing() const
{
    return EdInfo->isEditable();
}

void TFrmGovtInfo::fillEntities()
{
    QStringList names;
    for (bool more = TblAgencies.first(); more && !TblAgencies.eof(); more = TblAgencies.next())
        names << TblAgencies["AGENCY"].asString();
    CmBxEntity->addItems(names);
    if (!names.isEmpty()) {
        CmBxEntity->setCurrentIndex(0);
        showAgency(0);
    }
}

// Looks the agency up by its name through the AGENCY index and shows its text. INFO holds the RTF
// as a string, converted here to UTF-8 bytes and back again in saveInfo.
void TFrmGovtInfo::showAgency(int index)
{
    m_shown = index;
    if (index >= 0 && TblAgencies.findKey({CmBxEntity->itemText(index)}))
        EdInfo->setRtf(TblAgencies["INFO"].asString().toUtf8());
    else
        EdInfo->setRtf(QByteArray());
}

bool TFrmGovtInfo::saveInfo(bool quiet)
{
    if (!TblAgencies.isOpen() || m_shown < 0 || !EdInfo->isModified())
        return true;
    // A failed post leaves the table in edit state, so that saving again (after a change
    // at another workstation) goes through.
    if (TblAgencies.state() != Table::State::Edit && !TblAgencies.edit()) {
        if (!quiet)
            error(TblAgencies.lastError());
        return false;
    }
    // A refused value skips the post. The modified flag is cleared only after a successful post,
    // so after a failure the next call tries again.
    if (!TblAgencies["INFO"].setString(QString::fromUtf8(EdInfo->rtf())) || !TblAgencies.post()) {
        if (!quiet)
            error(TblAgencies.lastError());
        return false;
    }
    EdInfo->setModified(false);
    return true;
}

void TFrmGovtInfo::CmBxEntityChange(int index)
{
    if (index == m_shown)
        return;
    if (!saveInfo()) {
        // Puts the combo back on the agency still in view: with index 2 shown and 5 chosen, a
        // failed save returns it to 2. The blocker keeps this change from calling the slot again.
        const QSignalBlocker block(CmBxEntity);
        CmBxEntity->setCurrentIndex(m_shown);
        return;
    }
    showAgency(index);
}

void TFrmGovtInfo::ToggleEditing()
{
    if (!TblAgencies.isOpen())
        return;
    const bool editing = !isEditing();
    // Leaving edit mode saves first; if that fails, editing stays on and the text remains in view.
    if (!editing && !saveInfo())
        return;
    EdInfo->setFormatBarVisible(editing);
    EdInfo->setEditable(editing);
    EdInfo->textArea()->setFocus();
}

void TFrmGovtInfo::EdInfoLinkActivated(const QString& url)
{
    FollowLink(TblAgencies.connection()->dataFolder(), url);
}

void TFrmGovtInfo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        ToggleEditing();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFrmGovtInfo::eventFilter(QObject* watched, QEvent* event)
{
    // The text area would take F2 for itself in edit mode.
    if (watched == EdInfo->textArea() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            ToggleEditing();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmGovtInfo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!TblAgencies.isOpen()) {
        // The table did not open. The close waits for the event loop, so that the window is not
        // closed inside its own show event.
        QTimer::singleShot(0, this, [this] { closeWindow(); });
        return;
    }
    // Show events can come again, for example after the window was hidden; placing it once keeps
    // the position the user has since chosen.
    if (!m_placed) {
        m_placed = true;
        Placement1->PlaceOnOpen();
    }
}

void TFrmGovtInfo::closeEvent(QCloseEvent* event)
{
    if (ClosingDown) {
        // Nobody is there to answer a message: keep what can be kept and go.
        saveInfo(true);
    } else if (!saveInfo()) {
        const QString agency = CmBxEntity->itemText(m_shown);
        if (confirm(
                QStringLiteral("The changes to %1 could not be saved. Close the window and lose them?").arg(agency)) !=
            MsgAnswer::Yes) {
            event->ignore();
            return;
        }
    }
    // Drops an edit left pending by a failed post. Clearing the flag keeps the destructor from
    // saving the discarded text.
    TblAgencies.cancel();
    EdInfo->setModified(false);
    Placement1->SavePlacement();
    QWidget::closeEvent(event);
}

void TFrmGovtInfo::closeWindow()
{
    CloseMdiChild(this);
}
