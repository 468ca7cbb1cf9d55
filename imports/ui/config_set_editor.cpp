/*
 * Lets the user describe an import format: the sample file, its structure, and which fields are
 * imported in which order. A field moves between two lists; the right one keeps whole entries
 * (name, start, end, sample) as item text, painted as columns, so the list itself is the data.
 * loadSettings() fills the controls, showing the window fills the lists from the set file, and
 * applySettings() with selectedEntries() gives the result back. Changes of format or order end in
 * RefreshYourData(), which cuts a sample line kept in memory anew. fillAvailable() has to run
 * before LoadSelectedList(), which takes names out of the list.
 */
#include "imports/ui/config_set_editor.h"

#include "imports/field_vocabulary.h"
#include "imports/text_reader.h"
#include "imports/ui/field_position.h"

#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"
#include "core/settings/ini_file.h"
#include "richtext/ui/text_detail.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

using namespace qvr;

namespace {

const QString kFileFilter = QStringLiteral("ASCII Text Files|*.TXT|Medisoft Data|*.ADT|All Files|*.*");

// Rows as high as a line of text, so that long field lists show many at once.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is replaced, by that of the item's own font; the style's padding above and
    // below the text goes with it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(QFontMetrics(option.font).height());
        return size;
    }
};

// A selected field drawn in the four columns of the heading above the list, at the widths
// the user dragged them to.
class SelectedFieldDelegate : public RowDelegate {
public:
    // The list becomes the delegate's parent and so deletes it. The three pointers are only
    // borrowed, and paint() uses them all, so they have to live as long as the list is painted.
    SelectedFieldDelegate(TFrmConfigSet* editor, QHeaderView* header, QListWidget* list)
        : RowDelegate(list), m_editor(editor), m_header(header), m_list(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The style paints only the background, selection and focus. With the text left in, the
        // raw entry would show beneath the columns.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QStringList texts = TFrmConfigSet::columnTexts(index.data(Qt::DisplayRole).toString(), m_editor->fixed());
        // Disabled wins over active, so a row in a disabled list is grey even in the active
        // window.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        painter->save();
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                      : QPalette::Text));
        // The heading and the list's viewport do not start at the same x.
        const int shift = m_header->mapToGlobal(QPoint(0, 0)).x() - m_list->viewport()->mapToGlobal(QPoint(0, 0)).x();
        for (int i = 0; i < 4; ++i) {
            const int indent = i == 3 ? 8 : 3;
            // Text starts 3 pixels into its column (8 in the last) and stops 3 before its end: a
            // 44 pixel column leaves 38 for the text. The x comes from the heading and not from
            // the item's rectangle, so the columns line up with their captions.
            const QRect cell(shift + m_header->sectionViewportPosition(i) + indent, opt.rect.top(),
                             m_header->sectionSize(i) - indent - 3, opt.rect.height());
            if (cell.width() <= 0)
                continue;
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                              opt.fontMetrics.elidedText(texts[i], Qt::ElideRight, cell.width()));
        }
        painter->restore();
    }

private:
    TFrmConfigSet* m_editor;
    QHeaderView* m_header;
    QListWidget* m_list;
};

QComboBox* pickList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// The label is created in the buddy's parent, so the buddy needs one already. The & in the text
// then gives a shortcut that moves the focus to the buddy.
QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

} // namespace

TFrmConfigSet::TFrmConfigSet(const QString& settingsFile, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_settingsFile(settingsFile)
{
    setObjectName(QStringLiteral("FrmConfigSet"));
    setWindowTitle(QStringLiteral("Import Configuration Set"));

    ImportFileSet = new QLineEdit(this);
    ImportFileSet->setObjectName(QStringLiteral("ImportFileSet"));
    BtnSelect = new QPushButton(QStringLiteral("Select..."), this);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    BtnView = new QPushButton(QStringLiteral("View..."), this);
    BtnView->setObjectName(QStringLiteral("BtnView"));
    CkBxHeader = new QCheckBox(QStringLiteral("Contains &Header Record"), this);
    CkBxHeader->setObjectName(QStringLiteral("CkBxHeader"));
    // The positions carry meaning: notes() and fixed() test for index 1, and loadSettings() sets 0
    // or 1. Reordering or inserting items here would change what a set says.
    CmBxDatabase = pickList(this, "CmBxDatabase", {QStringLiteral("Patient Accounts"), QStringLiteral("Patient Note")});
    CmBxStructure = pickList(this, "CmBxStructure", {QStringLiteral("Variable"), QStringLiteral("Fixed")});
    // Here the texts count, not the positions: applySettings() stores the shown text in the set
    // and loadSettings() looks it up again, so a reworded choice no longer matches sets already
    // saved.
    CmBxQualifier =
        pickList(this, "CmBxQualifier", {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("None")});
    CmBxDelimiter = pickList(
        this, "CmBxDelimiter",
        {QStringLiteral("Comma"), QStringLiteral("Tab"), QStringLiteral("Semicolon"), QStringLiteral("Space")});

    LBAvailable = new QListWidget(this);
    LBAvailable->setObjectName(QStringLiteral("LBAvailable"));
    LBAvailable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LBAvailable->setItemDelegate(new RowDelegate(LBAvailable));
    LBAvailable->setUniformItemSizes(true);
    LBSelected = new QListWidget(this);
    LBSelected->setObjectName(QStringLiteral("LBSelected"));
    LBSelected->setSelectionMode(QAbstractItemView::SingleSelection);
    LBSelected->setUniformItemSizes(true);
    // The columns are placed by the heading, which does not scroll with the list, so a horizontal
    // scroll bar would have nothing to move.
    LBSelected->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LBSelected->setAccessibleName(QStringLiteral("Selected Field Listing"));
    HeaderSelected = new QHeaderView(Qt::Horizontal, this);
    HeaderSelected->setObjectName(QStringLiteral("HeaderSelected"));
    // The heading stands alone, without a table; this model has no rows and only supplies the four
    // captions.
    auto* headings = new QStandardItemModel(0, 4, HeaderSelected);
    headings->setHorizontalHeaderLabels({QStringLiteral("Selected Field Listing"), QStringLiteral("Start"),
                                         QStringLiteral("End"), QStringLiteral("Your Data")});
    HeaderSelected->setModel(headings);
    HeaderSelected->setSectionsClickable(false);
    HeaderSelected->setSectionResizeMode(QHeaderView::Interactive);
    HeaderSelected->setStretchLastSection(true);
    HeaderSelected->setMinimumSectionSize(24);
    HeaderSelected->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    HeaderSelected->setFixedHeight(HeaderSelected->fontMetrics().height() + 8);
    // Only three widths are set: together they take 278 pixels, and the stretched last section
    // gets whatever is left.
    HeaderSelected->resizeSection(0, 190);
    HeaderSelected->resizeSection(1, 44);
    HeaderSelected->resizeSection(2, 44);
    LBSelected->setItemDelegate(new SelectedFieldDelegate(this, HeaderSelected, LBSelected));
    // The delegate reads the column widths only while painting, so a dragged heading needs a
    // repaint of the rows. qOverload picks the update() without arguments.
    connect(HeaderSelected, &QHeaderView::sectionResized, LBSelected->viewport(), qOverload<>(&QWidget::update));

    const auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    BtnRight = button(QStringLiteral(">"), "BtnRight");
    BtnRight->setToolTip(QStringLiteral("Add the fields selected on the left"));
    BtnRight->setAccessibleName(QStringLiteral("Add"));
    BtnLeft = button(QStringLiteral("<"), "BtnLeft");
    BtnLeft->setToolTip(QStringLiteral("Remove the field selected on the right"));
    BtnLeft->setAccessibleName(QStringLiteral("Remove"));
    BtnUp = button(QStringLiteral("Move &Up"), "BtnUp");
    BtnDown = button(QStringLiteral("&Move Down"), "BtnDown");
    BtnDelete = button(QStringLiteral("&Delete"), "BtnDelete");
    BtnEdit = button(QStringLiteral("&Edit..."), "BtnEdit");
    for (QPushButton* b : {BtnRight, BtnLeft})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 16);

    // Layout: the file and its format on top, the two lists with their buttons below.
    auto* top = new QGridLayout;
    top->addWidget(buddyLabel(QStringLiteral("Sample &File:"), ImportFileSet), 0, 0);
    top->addWidget(ImportFileSet, 0, 1, 1, 3);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(BtnSelect);
    fileButtons->addWidget(BtnView);
    top->addLayout(fileButtons, 0, 4);
    top->addWidget(CkBxHeader, 1, 1, 1, 3);
    top->addWidget(buddyLabel(QStringLiteral("Data &Type:"), CmBxDatabase), 2, 0);
    top->addWidget(CmBxDatabase, 2, 1);
    top->addWidget(buddyLabel(QStringLiteral("&Record Structure:"), CmBxStructure), 2, 2);
    top->addWidget(CmBxStructure, 2, 3);
    top->addWidget(buddyLabel(QStringLiteral("Character &Qualifying Strings:"), CmBxQualifier), 3, 0);
    top->addWidget(CmBxQualifier, 3, 1);
    top->addWidget(buddyLabel(QStringLiteral("Character &Separating Data Fields:"), CmBxDelimiter), 3, 2);
    top->addWidget(CmBxDelimiter, 3, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    auto* available = new QVBoxLayout;
    available->setSpacing(0);
    available->addWidget(buddyLabel(QStringLiteral("&Available Field Listing"), LBAvailable));
    available->addSpacing(4);
    available->addWidget(LBAvailable, 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(BtnRight);
    moves->addWidget(BtnLeft);
    moves->addStretch(1);
    auto* selected = new QVBoxLayout;
    selected->setSpacing(0);
    // Level with the list on the left, below its caption.
    const int captionHeight = QFontMetrics(font()).height() + 4;
    selected->addSpacing(captionHeight);
    selected->addWidget(HeaderSelected);
    selected->addWidget(LBSelected, 1);
    auto* order = new QVBoxLayout;
    // Starts the buttons below both the caption and the heading, level with the first row of the
    // list.
    order->addSpacing(captionHeight + HeaderSelected->height());
    for (QPushButton* b : {BtnUp, BtnDown, BtnDelete, BtnEdit})
        order->addWidget(b);
    order->addStretch(1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(available, 3);
    lists->addLayout(moves);
    lists->addLayout(selected, 5);
    lists->addLayout(order);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(lists, 1);
    layout->addWidget(okCancelButtons(this, [this] { accept(); }));
    // After the buttons, so that a search for "BtnOK" from here finds this window's own.
    m_fieldPosition = new TFrmFieldPosition(this);
    // The width the boxes and captions need comes from the layout.
    setMinimumHeight(420);
    resize(860, 520);

    // Connected only now: filling the boxes has already moved each from no item to its first, and
    // the handlers work on lists and buttons that must exist by then.
    connect(BtnSelect, &QPushButton::clicked, this, &TFrmConfigSet::BtnSelectClick);
    connect(BtnView, &QPushButton::clicked, this, &TFrmConfigSet::BtnViewClick);
    connect(CmBxDatabase, &QComboBox::currentIndexChanged, this, &TFrmConfigSet::CmBxDatabaseChange);
    connect(CmBxStructure, &QComboBox::currentIndexChanged, this, &TFrmConfigSet::CmBxStructureChange);
    connect(CmBxDelimiter, &QComboBox::currentIndexChanged, this, &TFrmConfigSet::RefreshYourData);
    connect(CmBxQualifier, &QComboBox::currentIndexChanged, this, &TFrmConfigSet::RefreshYourData);
    connect(CkBxHeader, &QCheckBox::toggled, this, &TFrmConfigSet::RefreshYourData);
    connect(BtnRight, &QPushButton::clicked, this, &TFrmConfigSet::BtnRightClick);
    connect(LBAvailable, &QListWidget::itemDoubleClicked, this, &TFrmConfigSet::BtnRightClick);
    connect(BtnLeft, &QPushButton::clicked, this, &TFrmConfigSet::BtnLeftClick);
    // Delete and < do the same: the field leaves the selection and goes back to the available
    // list, so it can be added again.
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmConfigSet::BtnLeftClick);
    connect(BtnUp, &QPushButton::clicked, this, &TFrmConfigSet::BtnUpClick);
    connect(BtnDown, &QPushButton::clicked, this, &TFrmConfigSet::BtnDownClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TFrmConfigSet::BtnEditClick);
    // A double click arrives here for variable files too, where the Edit button is disabled; the
    // handler itself checks the structure.
    connect(LBSelected, &QListWidget::itemDoubleClicked, this, &TFrmConfigSet::BtnEditClick);
    connect(LBAvailable, &QListWidget::itemSelectionChanged, this, &TFrmConfigSet::SetButtons);
    connect(LBSelected, &QListWidget::currentRowChanged, this, &TFrmConfigSet::SetButtons);

    QWidget* const tabOrder[] = {ImportFileSet, BtnSelect,     BtnView,     CkBxHeader, CmBxDatabase, CmBxStructure,
                                 CmBxQualifier, CmBxDelimiter, LBAvailable, BtnRight,   BtnLeft,      LBSelected,
                                 BtnUp,         BtnDown,       BtnDelete,   BtnEdit};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The handlers have not run for the initial choices, so the field list and the enabled states
    // are set once by hand. No sample is loaded yet, so the refresh inside does nothing.
    fillAvailable();
    CmBxStructureChange();
}

// Gives exactly four texts, one for each column paint() draws. In a variable file the positions
// have no meaning and show as N/A, but they stay in the entry and reappear when the structure is
// switched back to fixed.
QStringList TFrmConfigSet::columnTexts(const QString& entry, bool fixed)
{
    const QString na = QStringLiteral("N/A");
    return {FieldEntryName(entry), fixed ? QString::number(FieldEntryStart(entry)) : na,
            fixed ? QString::number(FieldEntryEnd(entry)) : na, FieldEntrySample(entry)};
}

// Links the window to a file name kept elsewhere. Either function may be empty: BtnSelectClick()
// checks each before calling it.
void TFrmConfigSet::setWizardFile(std::function<QString()> get, std::function<void(const QString&)> set)
{
    m_getWizardFile = std::move(get);
    m_setWizardFile = std::move(set);
}

// Sets the controls above the lists only. The fields themselves are read from the set file when
// the window is shown.
void TFrmConfigSet::loadSettings(const ConfigSet& set)
{
    // Loading is not an edit: the change handlers (which reread the set file) stay quiet.
    const QSignalBlocker b1(CmBxDatabase), b2(CmBxStructure), b3(CmBxQualifier), b4(CmBxDelimiter), b5(CkBxHeader);
    CmBxDatabase->setCurrentIndex(set.isNotes() ? 1 : 0);
    CmBxStructure->setCurrentIndex(set.isFixed() ? 1 : 0);
    // A separator that is none of the choices (a new set's) is read as a comma: the list says so.
    CmBxDelimiter->setCurrentIndex(std::max(0, CmBxDelimiter->findText(set.FieldDelimiter)));
    // A qualifier that is not in the list gives -1, which leaves the box without a choice; unlike
    // the separator, it does not fall back to the first item.
    CmBxQualifier->setCurrentIndex(CmBxQualifier->findText(set.FieldQualifier));
    CkBxHeader->setChecked(set.HeaderRow);
    ImportFileSet->setText(set.InputFile);
    // With the signals blocked CmBxStructureChange() does not run, so its enabling is repeated
    // here.
    const bool variable = !set.isFixed();
    CmBxDelimiter->setEnabled(variable);
    CmBxQualifier->setEnabled(variable);
}

// Writes the format only, not the file name or the fields, which the caller gets from
// selectedEntries(). RefreshYourData() also calls it on a temporary set, so it must stay free of
// side effects.
void TFrmConfigSet::applySettings(ConfigSet* set) const
{
    set->Database = notes() ? 1 : 0;
    set->ImportType = fixed() ? 1 : 0;
    set->FieldDelimiter = CmBxDelimiter->currentText();
    set->FieldQualifier = CmBxQualifier->currentText();
    set->HeaderRow = CkBxHeader->isChecked();
}

bool TFrmConfigSet::notes() const
{
    return CmBxDatabase->currentIndex() == 1;
}

bool TFrmConfigSet::fixed() const
{
    return CmBxStructure->currentIndex() == 1;
}

// The order is that of the list, and for a variable file it decides which column of the line each
// field gets.
QStringList TFrmConfigSet::selectedEntries() const
{
    QStringList out;
    out.reserve(LBSelected->count());
    for (int i = 0; i < LBSelected->count(); ++i)
        out.append(LBSelected->item(i)->text());
    return out;
}

// Runs at each showing, so both lists are rebuilt from the set file and picks left over from an
// earlier showing are not kept.
void TFrmConfigSet::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    FormShow();
}

void TFrmConfigSet::FormShow()
{
    fillAvailable();
    LoadSelectedList();
    SetButtons();
    RefreshYourData();
}

// Puts back the full vocabulary, including names now selected, so it has to be followed by
// LoadSelectedList() unless the selection is empty. m_vocabulary is kept because addAvailable()
// needs the original order.
void TFrmConfigSet::fillAvailable()
{
    m_vocabulary = ImportFieldNames(notes());
    LBAvailable->clear();
    LBAvailable->addItems(m_vocabulary);
}

void TFrmConfigSet::addAvailable(const QString& name)
{
    // Back into its place in the sorted list.
    const qsizetype rank = m_vocabulary.indexOf(name);
    // Counts past the items that rank lower. With the vocabulary A, B, C, D and only B and D
    // listed, C (rank 2) passes B (1), stops at D (3) and goes in at row 1. A name that is not in
    // the vocabulary has rank -1 and lands on top.
    int row = 0;
    while (row < LBAvailable->count() && m_vocabulary.indexOf(LBAvailable->item(row)->text()) < rank)
        ++row;
    LBAvailable->insertItem(row, name);
}

// The two data types have different field names, so the selection is not carried over: it is read
// again from the set file, and entries whose names the new type lacks drop out.
void TFrmConfigSet::CmBxDatabaseChange()
{
    fillAvailable();
    LoadSelectedList();
    SetButtons();
    RefreshYourData();
}

void TFrmConfigSet::CmBxStructureChange()
{
    const bool variable = !fixed();
    CmBxDelimiter->setEnabled(variable);
    CmBxQualifier->setEnabled(variable);
    SetButtons();
    RefreshYourData();
    // The refresh above returns early when no sample is loaded, yet Start and End still have to
    // change between numbers and N/A.
    LBSelected->viewport()->update();
}

void TFrmConfigSet::LoadSelectedList()
{
    LBSelected->clear();
    if (m_setPath.trimmed().isEmpty())
        return;
    // Every FieldN with a value, gaps skipped: a hand-edited set may have them.
    const QList<IniEntry> stored = IniFile(m_setPath).readSection(QStringLiteral("Fields"));
    QStringList entries;
    // Goes by number and not by place in the file, so Field2 comes before Field10 wherever they
    // stand. The first key that matches, in upper or lower case, settles a number, even if its
    // value is empty.
    for (int n = 1; n <= ConfigSet::kMaxFields; ++n) {
        const QString key = QStringLiteral("Field%1").arg(n);
        for (const IniEntry& e : stored) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                if (!e.value.isEmpty())
                    entries.append(e.value.left(ConfigSet::kMaxEntryLength));
                break;
            }
        }
    }
    // From the last entry up: a name takes its item out of the available list; a name
    // that is not there (another record kind's, or one seen already) is dropped.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        // Of a repeated name the last one stays: for A, B, A the second A takes the item, B takes
        // its own, and the first A finds none and goes, which leaves B, A. Working from the end
        // also keeps the lower indexes valid after a removal.
        const QList<QListWidgetItem*> found = LBAvailable->findItems(FieldEntryName(entries[i]), Qt::MatchExactly);
        if (found.isEmpty())
            entries.removeAt(i);
        else
            delete LBAvailable->takeItem(LBAvailable->row(found.front()));
    }
    LBSelected->addItems(entries);
}

// Cuts the sample line by the format now on screen and writes each piece into its entry. Without a
// loaded sample the entries keep the samples they came with.
void TFrmConfigSet::RefreshYourData()
{
    if (m_sample.isEmpty())
        return;
    // With a header the second line is the first with data. A file that has only the header line
    // shows its headings instead.
    const QString line = CkBxHeader->isChecked() && m_sample.size() > 1 ? m_sample[1] : m_sample[0];
    // A temporary set takes the choices on screen, so the preview follows them before anything is
    // saved.
    ConfigSet format;
    applySettings(&format);
    DelimitedLine fields(line, format.separator(), format.qualifier());
    bool more = true;
    for (int i = 0; i < LBSelected->count(); ++i) {
        QListWidgetItem* item = LBSelected->item(i);
        const QString entry = item->text();
        const int start = FieldEntryStart(entry);
        const int end = FieldEntryEnd(entry);
        QString sample;
        if (format.isFixed()) {
            sample = FixedWidthField(line, start, end);
        } else {
            // The n-th entry gets the n-th field, which is why each move or removal calls for a
            // refresh. For Doe,"1,5" with comma and double quote, three entries get Doe, then 1,5,
            // and the third is left alone. Once more is false, next() is not called again.
            more = more && fields.next(&sample);
            if (!more)
                continue; // the line has no field left for it: its old sample stays
        }
        item->setText(MakeFieldEntry(FieldEntryName(entry), start, end, sample));
    }
    LBSelected->viewport()->update();
}

// Has to run after each change of a list, its current row or the structure. The right list goes by
// its current row, the left one by its selection.
void TFrmConfigSet::SetButtons()
{
    const int focused = LBSelected->currentRow();
    const bool hasFocus = focused >= 0 && focused < LBSelected->count();
    BtnLeft->setEnabled(hasFocus);
    BtnDelete->setEnabled(hasFocus);
    BtnRight->setEnabled(!LBAvailable->selectedItems().isEmpty());
    BtnUp->setEnabled(hasFocus && focused > 0);
    BtnDown->setEnabled(hasFocus && focused < LBSelected->count() - 1);
    BtnEdit->setEnabled(hasFocus && fixed());
}

void TFrmConfigSet::BtnRightClick()
{
    const QList<QListWidgetItem*> chosen = LBAvailable->selectedItems();
    if (chosen.isEmpty())
        return;
    // In list order, whatever order they were picked in.
    QList<int> rows;
    for (QListWidgetItem* item : chosen)
        rows.append(LBAvailable->row(item));
    std::sort(rows.begin(), rows.end());
    QStringList entries;
    // Start and end begin at 0, meaning not set yet: FixedWidthField() returns nothing for a start
    // below 1, so the sample stays blank until positions are entered.
    for (int row : rows)
        entries.append(LBAvailable->item(row)->text() + QStringLiteral(",0,0"));
    // Highest row first: with rows 2 and 5, taking 2 first would move the other to row 4. The
    // texts were copied above, since the items are deleted here.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        delete LBAvailable->takeItem(*it);
    LBSelected->addItems(entries);
    // The last field added becomes current, so Edit and the move buttons apply to it at once.
    LBSelected->setCurrentRow(LBSelected->count() - 1);
    SetButtons();
    RefreshYourData();
}

void TFrmConfigSet::BtnLeftClick()
{
    const int focused = LBSelected->currentRow();
    if (focused < 0)
        return;
    // takeItem() hands the item over, so it is deleted here, after its name has been read. Its
    // positions go with it: the field starts at 0,0 when it is added again.
    QListWidgetItem* item = LBSelected->takeItem(focused);
    addAvailable(FieldEntryName(item->text()));
    delete item;
    SetButtons();
    RefreshYourData();
}

// to is the row in the finished list. Moving B from 1 to 2 in A, B, C, D first leaves A, C, D,
// then inserts at 2 for A, C, B, D. The current row is set again because taking the item out moved
// it.
void TFrmConfigSet::moveSelected(int from, int to)
{
    QListWidgetItem* item = LBSelected->takeItem(from);
    LBSelected->insertItem(to, item);
    LBSelected->setCurrentRow(to);
}

void TFrmConfigSet::BtnUpClick()
{
    if (LBSelected->count() == 0)
        return;
    // Without a current row the first one becomes current, and as it is already on top, nothing
    // moves.
    if (LBSelected->currentRow() < 0)
        LBSelected->setCurrentRow(0);
    const int focused = LBSelected->currentRow();
    if (focused > 0)
        moveSelected(focused, focused - 1);
    SetButtons();
    RefreshYourData();
}

void TFrmConfigSet::BtnDownClick()
{
    if (LBSelected->count() == 0)
        return;
    // Here the first row, once made current, also moves down in the same call if there is a second
    // one.
    if (LBSelected->currentRow() < 0)
        LBSelected->setCurrentRow(0);
    const int focused = LBSelected->currentRow();
    if (focused < LBSelected->count() - 1)
        moveSelected(focused, focused + 1);
    SetButtons();
    RefreshYourData();
}

void TFrmConfigSet::BtnEditClick()
{
    QListWidgetItem* item = LBSelected->currentItem();
    if (!item || !fixed())
        return;
    const QString entry = item->text();
    m_fieldPosition->setField(FieldEntryName(entry).trimmed(), FieldEntryStart(entry), FieldEntryEnd(entry));
    if (m_fieldPosition->exec() != QDialog::Accepted)
        return;
    // The old sample is passed along for the case that no sample line is loaded; otherwise the
    // refresh replaces it with the text at the new positions.
    item->setText(MakeFieldEntry(FieldEntryName(entry), m_fieldPosition->start(), m_fieldPosition->end(),
                                 FieldEntrySample(entry)));
    RefreshYourData();
}

// Two lines are enough: a possible header and the first line of data. m_sample is replaced only on
// success, so a failed read leaves the earlier sample. An empty file succeeds with no lines, and
// the entries then keep their samples.
bool TFrmConfigSet::readSample(const QString& path)
{
    TextLineReader reader;
    if (!reader.open(path))
        return false;
    QStringList lines;
    QString line;
    while (lines.size() < 2 && reader.readLine(&line))
        lines.append(line);
    // readLine() also returns false at a normal end of the file, so a read error has to be asked
    // for separately.
    if (reader.readFailed())
        return false;
    m_sample = lines;
    return true;
}

void TFrmConfigSet::BtnSelectClick()
{
    // The wizard's file, when there is one, decides the folder the dialog starts in; otherwise the
    // path in the box does.
    const QString current = m_getWizardFile ? m_getWizardFile() : ImportFileSet->text();
    const QString chosen = fileDialogService().openFile(QStringLiteral("Select File to import"),
                                                        QFileInfo(current).absolutePath(), kFileFilter);
    if (chosen.isEmpty())
        return;
    // The wizard is told before the file is read, so it holds the new path even when reading fails
    // and the window closes below.
    if (m_setWizardFile)
        m_setWizardFile(chosen);
    ImportFileSet->setText(chosen);
    if (!readSample(chosen)) {
        warn(QStringLiteral("Unable to open import file."));
        reject();
        return;
    }
    RefreshYourData();
}

void TFrmConfigSet::BtnViewClick()
{
    // Uses whatever stands in the box, typed paths included. A folder fails the isFile() check
    // just as a missing file does.
    const QString path = ImportFileSet->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        warn(QStringLiteral("Please select an import file."));
        return;
    }
    TFrmRTFDetail viewer(m_settingsFile, this);
    // Without wrapping, each line of the file stays on one row, so its character positions can be
    // compared from line to line.
    viewer.setWordWrap(false);
    viewer.setWindowTitle(QStringLiteral("Contents of File to Import"));
    QString reason;
    if (!viewer.loadFile(path, &reason)) {
        warn(QStringLiteral("Unable to open import file."));
        return;
    }
    viewer.exec();
}
