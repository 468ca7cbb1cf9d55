/*
 * Shows the signed-in user's notes in a grid with the current note's text below it, and marks a
 * note read as it is shown. The model loads its rows from TblStaffNotes, while showNote() finds
 * the single note in TblNote by row id and remembers that id in m_shownRowId, which delete and
 * refresh work from. While m_reloading is set the grid's row-change signal is ignored, so code
 * that reloads or moves the selection calls showNote() itself, through selectRow(). Activating the
 * window, switching the filter or sending oneself a note ends in FormActivate(), which rereads the
 * list.
 */
#include "admin/ui/staff_notes.h"

#include "admin/session_user.h"
#include "admin/staff_notes_engine.h"
#include "admin/staff_notes_model.h"
#include "admin/ui/send_note.h"

#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "richtext/rtf_reader.h"
#include "richtext/ui/rich_text_box.h"
#include "ui/grid_layout.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

namespace {

// Used for both restoring and saving the grid layout, so the two agree on which field stands for
// which column.
QStringList columnFields()
{
    QStringList fields;
    for (int c = 0; c < StaffNotesModel::ColumnCount; ++c)
        fields << StaffNotesModel::fieldOf(c);
    return fields;
}

// Notes typed in Send a Note are plain text, whatever line ends the sender's system used.
QByteArray noteBody(const QString& stored)
{
    // RTF is returned untouched; only plain text has its line ends changed below.
    const QByteArray bytes = stored.toUtf8();
    if (looksLikeRtf(bytes))
        return bytes;
    QString text = stored;
    // The pair has to be replaced first, or each "\r\n" would turn into two line breaks.
    // "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text.toUtf8();
}

} // namespace

// The user number is copied here and used for both tables, so the window stays with that user for
// its whole life.
TFrmStaffNotes::TFrmStaffNotes(Connection& connection, QWidget* parent)
    : QWidget(parent), m_connection(connection), m_userNo(SessionUser.UserNo), TblStaffNotes(&connection),
      TblNote(&connection)
{
    setObjectName(QStringLiteral("FrmStaffNotes"));
    setWindowTitle(QStringLiteral("Staff Notes"));
    setMinimumSize(420, 260);
    // Closing also destroys the window, so the layout can be saved from closeEvent() and again
    // from the destructor; m_layoutSaved keeps it to one write.
    setAttribute(Qt::WA_DeleteOnClose);
    TblStaffNotes.setObjectName(QStringLiteral("TblStaffNotes"));
    TblNote.setObjectName(QStringLiteral("TblNote"));
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(UserSettings::filePath(connection.dataFolder(), SessionSettingsNo()));
    Placement1->setEntry(QStringLiteral("StaffNotes"));

    m_model = new StaffNotesModel(this);
    GridStaffNotes = new QTableView(this);
    GridStaffNotes->setObjectName(QStringLiteral("GridStaffNotes"));
    // Tab moves on to the next control; the arrow keys move within the list.
    GridStaffNotes->setTabKeyNavigation(false);
    GridStaffNotes->setModel(m_model);
    GridStaffNotes->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridStaffNotes->setSelectionMode(QAbstractItemView::SingleSelection);
    GridStaffNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridStaffNotes->setAlternatingRowColors(true);
    GridStaffNotes->setWordWrap(false);
    GridStaffNotes->verticalHeader()->hide();
    GridStaffNotes->verticalHeader()->setDefaultSectionSize(GridStaffNotes->fontMetrics().height() + 6);
    QHeaderView* header = GridStaffNotes->horizontalHeader();
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    // Starting widths in pixels, one per model column. A column added to the model without a width
    // here would get 0 and not be seen. The saved layout is restored later and so is applied over
    // these.
    const int widths[StaffNotesModel::ColumnCount] = {80, 240, 60, 130, 110, 40};
    for (int c = 0; c < StaffNotesModel::ColumnCount; ++c)
        header->resizeSection(c, widths[c]);

    EdNote = new RichTextBox(this);
    EdNote->setObjectName(QStringLiteral("EdNote"));
    EdNote->setFormatBarVisible(false);
    EdNote->setEditable(false);

    CkBxUnread = new QCheckBox(QStringLiteral("Show Unread Notes Only"), this);
    CkBxUnread->setObjectName(QStringLiteral("CkBxUnread"));
    BtnSend = new QPushButton(QStringLiteral("&Send a Note..."), this);
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    BtnDelete = new QPushButton(QStringLiteral("&Delete..."), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnClose = new QPushButton(QStringLiteral("&Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    for (QPushButton* b : {BtnSend, BtnDelete, BtnClose})
        b->setAutoDefault(false);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(GridStaffNotes);
    splitter->addWidget(EdNote);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CkBxUnread);
    buttons->addStretch(1);
    buttons->addWidget(BtnSend);
    buttons->addWidget(BtnDelete);
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    setTabOrder(GridStaffNotes, EdNote->textArea());
    setTabOrder(EdNote->textArea(), CkBxUnread);
    setTabOrder(CkBxUnread, BtnSend);
    setTabOrder(BtnSend, BtnDelete);
    setTabOrder(BtnDelete, BtnClose);

    // Must come after setModel(), which gives the view a new selection model; a connection to the
    // earlier one would never fire.
    connect(GridStaffNotes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_reloading)
                    showNote(current.row());
            });
    connect(CkBxUnread, &QCheckBox::toggled, this, &TFrmStaffNotes::CkBxUnreadClick);
    connect(BtnSend, &QPushButton::clicked, this, &TFrmStaffNotes::BtnSendClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmStaffNotes::BtnDeleteClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmStaffNotes::closeWindow);

    // Both cursors or neither: the opener shows why when it fails, and the window then
    // closes itself once shown.
    if (OpenStaffNotesTable(TblStaffNotes, m_userNo) && OpenStaffNotesTable(TblNote, m_userNo)) {
        RestoreGridLayout(header, columnFields(), UserSettings(connection.dataFolder(), SessionSettingsNo()).ini(),
                          QString::fromLatin1(gridsection::GridStaffNotes));
        // The signal is muted while the rows are filled. selectRow(0) then shows the first note,
        // which also marks it read, or blanks the text when the list is empty.
        m_reloading = true;
        m_model->reload(TblStaffNotes);
        m_reloading = false;
        selectRow(0);
    } else {
        // The first table may have opened although the second did not. Closing it lets
        // TblStaffNotes.isOpen() stand for both in the rest of the class.
        TblStaffNotes.close();
    }
    updateButtons();
}

TFrmStaffNotes::~TFrmStaffNotes()
{
    // Reached without a close only when the owner is torn down; keep the layout anyway.
    if (!m_layoutSaved)
        Placement1->SavePlacement();
    // The grid is a child widget and is deleted by the base class after this body, so its header
    // can still be read here.
    saveLayout();
}

bool TFrmStaffNotes::isTableOpen() const
{
    return TblStaffNotes.isOpen();
}

// A row past the end is moved to the last one: with 4 rows, 7 becomes 3. An empty list gives -1,
// which clears the text.
void TFrmStaffNotes::selectRow(int row)
{
    if (row >= m_model->rowCount())
        row = m_model->rowCount() - 1;
    if (row < 0) {
        showNote(-1);
        return;
    }
    // Compared before the selection moves. When the same note stays current, showNote() is
    // skipped, so its text is not loaded again and the reader keeps the place in it.
    const bool same = m_model->rowIdAt(row) == m_shownRowId;
    m_reloading = true;
    GridStaffNotes->setCurrentIndex(m_model->index(row, 0));
    GridStaffNotes->selectRow(row);
    GridStaffNotes->scrollTo(m_model->index(row, 0));
    m_reloading = false;
    if (!same)
        showNote(row);
}

void TFrmStaffNotes::showNote(int row)
{
    const qint64 rowId = m_model->rowIdAt(row);
    // Stored even if the note cannot be found below. Delete then stays enabled, and
    // BtnDeleteClick() meets the same failed lookup and refreshes the list.
    m_shownRowId = rowId;
    if (rowId == 0 || !TblNote.locateRowId(rowId)) {
        EdNote->setRtf(QByteArray());
        updateButtons();
        return;
    }
    EdNote->setRtf(noteBody(TblNote["NOTE"].asString()));
    // Seeing a note is what makes it read. A mark that cannot be stored (the note was
    // deleted elsewhere, the file is read-only) leaves it unread, without a message on
    // every move through the grid.
    if (MarkStaffNoteRead(TblNote))
        m_model->setReadAt(row);
    updateButtons();
}

void TFrmStaffNotes::FormActivate()
{
    if (!TblStaffNotes.isOpen())
        return;
    // Both keys are taken before the reload, because row positions can change with it. The row id
    // tells whether the same note is still there; the note number finds its place if it is not.
    const qint64 keepRowId = m_shownRowId;
    const qint64 keepNoteNo = m_model->noteNoAt(GridStaffNotes->currentIndex().row());
    m_reloading = true;
    m_model->reload(TblStaffNotes);
    // The note shown before, or the one that now follows it when it left the list.
    int row = keepRowId != 0 ? m_model->rowAtOrAfter(keepNoteNo) : 0;
    // No note at or after the old one: use the last row, or -1 when the list is empty, which
    // selectRow() turns into a blank text.
    if (row < 0)
        row = m_model->rowCount() - 1;
    m_reloading = false;
    if (keepRowId != 0 && m_model->rowIdAt(row) != keepRowId)
        m_shownRowId = 0; // gone: whichever note takes its place is newly viewed
    selectRow(row);
    updateButtons();
}

void TFrmStaffNotes::CkBxUnreadClick()
{
    if (!TblStaffNotes.isOpen())
        return;
    // An empty Filter lists everything again. As viewing marks a note read, switching the filter
    // on normally drops the current note, and the one after it is shown and marked in turn.
    TblStaffNotes.setFilter(CkBxUnread->isChecked() ? Filter::equal(QStringLiteral("READ"), false) : Filter());
    FormActivate();
}

void TFrmStaffNotes::BtnDeleteClick()
{
    if (!TblNote.isOpen() || m_shownRowId == 0)
        return;
    if (confirm(QStringLiteral("Delete selected note?"), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    const int row = GridStaffNotes->currentIndex().row();
    if (!TblNote.locateRowId(m_shownRowId)) {
        // Deleted elsewhere already: nothing left to do but show what is there now.
        FormActivate();
        return;
    }
    if (!TblNote.deleteRecord()) {
        error(TblNote.lastError());
        return;
    }
    // The row is taken out of the model directly instead of rereading the table. The model loads
    // in portions, so if the last loaded row is gone, more are fetched before the list is treated
    // as empty.
    m_reloading = true;
    m_model->removeRowAt(row);
    if (m_model->rowCount() == 0 && m_model->canFetchMore({}))
        m_model->fetchMore({});
    m_reloading = false;
    // Forgets the deleted id before the next selection. Deleting row 2 of 5 selects the new row 2;
    // deleting row 4 gives min(4, 3) = 3; deleting the only note gives -1 and clears the text.
    m_shownRowId = 0;
    // The note that takes the deleted one's place becomes the current note.
    selectRow(qMin(row, m_model->rowCount() - 1));
}

void TFrmStaffNotes::BtnSendClick()
{
    TFrmSendNote dialog(m_connection, window());
    // Only a note sent to oneself can add to this list, so other recipients need no refresh.
    if (dialog.exec() == QDialog::Accepted && dialog.sentTo() == m_userNo)
        FormActivate();
}

void TFrmStaffNotes::updateButtons()
{
    BtnDelete->setEnabled(TblNote.isOpen() && m_shownRowId != 0);
    BtnSend->setEnabled(TblStaffNotes.isOpen());
    CkBxUnread->setEnabled(TblStaffNotes.isOpen());
}

// The zero timer lets Qt finish the activation before the table is read, and the call is dropped
// if the window is destroyed first.
bool TFrmStaffNotes::event(QEvent* event)
{
    // Inside the main window the sub-window's activation counts (see showEvent); on its
    // own the window's activation does.
    if (event->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow*>(parentWidget()))
        QTimer::singleShot(0, this, &TFrmStaffNotes::FormActivate);
    return QWidget::event(event);
}

void TFrmStaffNotes::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!TblStaffNotes.isOpen()) {
        // Closing is put off until the show event is done, since the window deletes itself on
        // close.
        QTimer::singleShot(0, this, [this] { closeWindow(); });
        return;
    }
    // Linked here and not in the constructor, because the sub-window becomes the parent only after
    // construction. A window can be shown repeatedly, so the flag prevents a second connection and
    // a double refresh.
    if (!m_mdiLinked) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            m_mdiLinked = true;
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates before, Qt::WindowStates now) {
                        if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                            FormActivate();
                    });
        }
    }
    if (!m_placed) {
        m_placed = true;
        Placement1->PlaceOnOpen();
    }
}

void TFrmStaffNotes::closeEvent(QCloseEvent* event)
{
    Placement1->SavePlacement();
    saveLayout();
    QWidget::closeEvent(event);
}

// Skipped when the tables never opened: the saved layout was not restored then, and writing the
// default widths would overwrite it.
void TFrmStaffNotes::saveLayout()
{
    if (m_layoutSaved || !TblStaffNotes.isOpen())
        return;
    m_layoutSaved = true;
    UserSettings settings(m_connection.dataFolder(), SessionSettingsNo());
    SaveGridLayout(GridStaffNotes->horizontalHeader(), columnFields(), settings.ini(),
                   QString::fromLatin1(gridsection::GridStaffNotes));
}

void TFrmStaffNotes::closeWindow()
{
    CloseMdiChild(this);
}
