/*
 * Lets the user move fields between an available and a selected list. m_selection holds the real
 * state and the two list widgets only mirror it: an arrow or a double-click passes the chosen row
 * numbers to m_selection, and after a successful move fillLists() rebuilds both lists. OK turns
 * the selection into m_display for the caller; closing the dialog another way leaves m_display as
 * it was handed in.
 */
#include "admin/ui/user_fields.h"

#include "core/services/message_service.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qvr;

namespace {

// Only the message; the limit itself is applied by moveToSelected(), so the number in this text
// has to agree with it.
const QString kTooManyFields =
    QStringLiteral("Only 3 User Fields can be displayed on the Patient Center screen.  Please "
                   "remove one of the selected fields before adding this field.");

// The row numbers serve as positions in m_selection's lists. That holds because fillLists() adds
// one item per entry in the same order; sorting the widget or hiding entries from it would move
// the wrong fields.
QList<int> selectedRows(const QListWidget* list)
{
    QList<int> rows;
    for (const QListWidgetItem* item : list->selectedItems())
        rows << list->row(item);
    return rows;
}

} // namespace

TFrmUserFields::TFrmUserFields(const QStringList& entries, const QStringList& display, QWidget* parent)
    : TQVRDialog(parent), m_selection(entries, display), m_display(display)
{
    setObjectName(QStringLiteral("FrmUserFields"));
    setWindowTitle(QStringLiteral("User Field Selection"));

    const auto makeList = [this](const char* name) {
        auto* list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(name));
        // Tab moves on to the next control; the arrow keys move within the list.
        list->setTabKeyNavigation(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setMinimumSize(200, 260);
        return list;
    };
    LBAvailable = makeList("LBAvailable");
    const auto makeArrow = [this](const char* name, Qt::ArrowType arrow, const QString& accessible) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setAccessibleName(accessible);
        button->setToolTip(accessible);
        button->setFixedSize(32, 28);
        return button;
    };
    BtnRight = makeArrow("BtnRight", Qt::RightArrow, QStringLiteral("Add"));
    BtnLeft = makeArrow("BtnLeft", Qt::LeftArrow, QStringLiteral("Remove"));
    LBSelected = makeList("LBSelected");

    auto* availableLabel = new QLabel(QStringLiteral("A&vailable Fields:"), this);
    availableLabel->setBuddy(LBAvailable);
    auto* selectedLabel = new QLabel(QStringLiteral("S&elected Fields:"), this);
    selectedLabel->setBuddy(LBSelected);

    connect(BtnRight, &QToolButton::clicked, this, &TFrmUserFields::BtnRightClick);
    connect(BtnLeft, &QToolButton::clicked, this, &TFrmUserFields::BtnLeftClick);
    // A double-click selects the item before this signal arrives, so the slot can work from the
    // selection and ignore the item passed with it.
    connect(LBAvailable, &QListWidget::itemDoubleClicked, this, &TFrmUserFields::BtnRightClick);
    connect(LBSelected, &QListWidget::itemDoubleClicked, this, &TFrmUserFields::BtnLeftClick);
    connect(LBAvailable, &QListWidget::itemSelectionChanged, this, &TFrmUserFields::updateButtons);
    connect(LBSelected, &QListWidget::itemSelectionChanged, this, &TFrmUserFields::updateButtons);

    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(BtnRight);
    arrows->addWidget(BtnLeft);
    arrows->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(selectedLabel, 0, 2);
    grid->addWidget(LBAvailable, 1, 0);
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(LBSelected, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(okCancelButtons(this, [this] { BtnOKClick(); }));

    // Needs both lists and both arrows to exist, since it ends by setting the arrows' state.
    fillLists();
    LBAvailable->setFocus();
}

// Rebuilding drops any selection, so both arrows end up disabled until the user picks a row again.
void TFrmUserFields::fillLists()
{
    const auto fill = [](QListWidget* list, const QStringList& entries) {
        list->clear();
        for (const QString& entry : entries) {
            const QString label = UserFieldEntryLabel(entry);
            // A field without a label is still told apart by its column name.
            auto* item = new QListWidgetItem(label.trimmed().isEmpty() ? UserFieldEntryColumn(entry) : label, list);
            item->setData(Qt::UserRole, UserFieldEntryColumn(entry));
            item->setToolTip(UserFieldEntryColumn(entry));
        }
    };
    fill(LBAvailable, m_selection.available());
    fill(LBSelected, m_selection.selected());
    updateButtons();
}

void TFrmUserFields::updateButtons()
{
    BtnRight->setEnabled(!LBAvailable->selectedItems().isEmpty());
    BtnLeft->setEnabled(!LBSelected->selectedItems().isEmpty());
}

void TFrmUserFields::BtnRightClick()
{
    switch (m_selection.moveToSelected(selectedRows(LBAvailable))) {
    // The lists are not rebuilt here, so the user's selection stays and can be changed after the
    // warning.
    case UserFieldSelection::MoveResult::Full:
        warn(kTooManyFields);
        break;
    case UserFieldSelection::MoveResult::Moved:
        fillLists();
        break;
    case UserFieldSelection::MoveResult::NothingChosen:
        break;
    }
}

// Removing has no upper limit to report, so a plain yes or no is enough; nothing is redrawn when
// nothing moved.
void TFrmUserFields::BtnLeftClick()
{
    if (m_selection.moveToAvailable(selectedRows(LBSelected)))
        fillLists();
}

void TFrmUserFields::BtnOKClick()
{
    // The only place m_display changes after construction. It is set before accept(), so the
    // caller finds the new values as soon as the dialog returns.
    m_display = m_selection.displayValues(m_display);
    accept();
}
