#include "reports/ui/filter_criteria.h"

#include "core/services/message_service.h"
#include "core/storage/catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace qvr;

TFrmFilterCriteria::TFrmFilterCriteria(const QList<FilterCriterion>& criteria, const QHash<QString, QString>& labels,
                                       QWidget* parent)
    : TQVRDialog(parent), m_criteria(criteria)
{
    setObjectName(QStringLiteral("FrmFilterCriteria"));
    setWindowTitle(QStringLiteral("Filter Criteria"));
    setMinimumSize(640, 420);

    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("GridCriteria"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Join"), QStringLiteral("Field"), QStringLiteral("Match"),
                                        QStringLiteral("Value"), QStringLiteral("Flags")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();

    m_join = new QComboBox(this);
    m_join->setObjectName(QStringLiteral("CmbJoin"));
    m_join->addItems({QStringLiteral("And"), QStringLiteral("Or")});
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("CmbField"));
    // The account's own fields, then its user fields under their configured titles.
    for (const FieldDef& f : findTableDef(u"Accounts")->fields) {
        const QString name = QString::fromLatin1(f.name);
        if (f.type != FieldType::Memo && name != u"ACTGRPORD")
            m_field->addItem(name, name);
    }
    for (const FieldDef& f : findTableDef(u"Fields")->fields) {
        const QString name = QString::fromLatin1(f.name);
        if (name == u"ACTGRPORD" || name == u"ACTNUMBER")
            continue;
        const QString label = labels.value(name);
        m_field->addItem(label.isEmpty() ? name : label + QStringLiteral(" (") + name + u')', name);
    }
    m_match = new QComboBox(this);
    m_match->setObjectName(QStringLiteral("CmbMatch"));
    for (int m = FilterCriterion::Equal; m <= FilterCriterion::Between; ++m)
        m_match->addItem(MatchName(m), m);
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("EdtValue"));
    m_from = new QLineEdit(this);
    m_from->setObjectName(QStringLiteral("EdtFrom"));
    m_to = new QLineEdit(this);
    m_to->setObjectName(QStringLiteral("EdtTo"));
    m_case = new QCheckBox(QStringLiteral("&Case-sensitive"), this);
    m_case->setObjectName(QStringLiteral("ChkCaseSensitive"));
    m_not = new QCheckBox(QStringLiteral("&Non-matching records"), this);
    m_not->setObjectName(QStringLiteral("ChkNonMatching"));
    const auto enableRange = [this] {
        const int m = m_match->currentData().toInt();
        m_value->setEnabled(m != FilterCriterion::Between && m != FilterCriterion::IsEmpty &&
                            m != FilterCriterion::NotEmpty);
        m_from->setEnabled(m == FilterCriterion::Between);
        m_to->setEnabled(m == FilterCriterion::Between);
    };
    connect(m_match, &QComboBox::currentIndexChanged, this, enableRange);
    enableRange();

    auto* form = new QFormLayout;
    const auto row = [&](const QString& text, QWidget* w) {
        auto* label = new QLabel(text, this);
        label->setBuddy(w);
        form->addRow(label, w);
    };
    row(QStringLiteral("&Join:"), m_join);
    row(QStringLiteral("&Field:"), m_field);
    row(QStringLiteral("&Match:"), m_match);
    row(QStringLiteral("&Value:"), m_value);
    auto* range = new QHBoxLayout;
    range->addWidget(m_from);
    auto* toLabel = new QLabel(QStringLiteral("&To:"), this);
    toLabel->setBuddy(m_to);
    range->addWidget(toLabel);
    range->addWidget(m_to);
    auto* rangeLabel = new QLabel(QStringLiteral("&Range from:"), this);
    rangeLabel->setBuddy(m_from);
    form->addRow(rangeLabel, range);
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_case);
    flags->addWidget(m_not);
    flags->addStretch();
    form->addRow(QString(), flags);

    auto* add = new QPushButton(QStringLiteral("&Add"), this);
    add->setObjectName(QStringLiteral("BtnAdd"));
    auto* replace = new QPushButton(QStringLiteral("R&eplace"), this);
    replace->setObjectName(QStringLiteral("BtnReplace"));
    auto* remove = new QPushButton(QStringLiteral("Re&move"), this);
    remove->setObjectName(QStringLiteral("BtnRemove"));
    auto* clear = new QPushButton(QStringLiteral("C&lear All"), this);
    clear->setObjectName(QStringLiteral("BtnClearAll"));
    connect(add, &QPushButton::clicked, this, [this] { addCriterion(); });
    connect(replace, &QPushButton::clicked, this, [this] { replaceCriterion(); });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) { loadCriterion(row); });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int r = m_table->currentRow();
        if (r >= 0 && r < m_criteria.size()) {
            m_criteria.removeAt(r);
            showCriteria();
        }
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_criteria.clear();
        showCriteria();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(replace);
    buttons->addWidget(remove);
    buttons->addWidget(clear);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(okCancelButtons(this, [this] { accept(); }));
    setTabOrder(m_table, m_join);
    showCriteria();
}

bool TFrmFilterCriteria::editorCriterion(FilterCriterion* out)
{
    FilterCriterion c;
    c.field = m_field->currentData().toString();
    c.label = m_field->currentText();
    c.match = m_match->currentData().toInt();
    c.value = m_value->isEnabled() ? m_value->text() : QString();
    c.rangeStart = m_from->isEnabled() ? m_from->text() : QString();
    c.rangeEnd = m_to->isEnabled() ? m_to->text() : QString();
    c.caseSensitive = m_case->isChecked();
    c.nonMatching = m_not->isChecked();
    c.orWithPrevious = m_join->currentIndex() == 1;
    // The value is checked now, not when the report runs.
    Filter unused;
    QString error;
    if (!CriteriaFilter({c}, &unused, &error)) {
        warn(error);
        return false;
    }
    *out = c;
    return true;
}

bool TFrmFilterCriteria::addCriterion()
{
    FilterCriterion c;
    if (!editorCriterion(&c))
        return false;
    m_criteria << c;
    showCriteria();
    m_value->clear();
    m_from->clear();
    m_to->clear();
    return true;
}

bool TFrmFilterCriteria::replaceCriterion()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_criteria.size()) {
        warn(QStringLiteral("Please select the criterion to replace."));
        return false;
    }
    FilterCriterion c;
    if (!editorCriterion(&c))
        return false;
    m_criteria[row] = c;
    showCriteria();
    m_table->setCurrentCell(row, 0);
    return true;
}

void TFrmFilterCriteria::loadCriterion(int row)
{
    if (row < 0 || row >= m_criteria.size())
        return;
    const FilterCriterion& c = m_criteria[row];
    m_join->setCurrentIndex(c.orWithPrevious ? 1 : 0);
    m_field->setCurrentIndex(std::max(0, m_field->findData(c.field)));
    m_match->setCurrentIndex(std::max(0, m_match->findData(c.match)));
    m_value->setText(c.value);
    m_from->setText(c.rangeStart);
    m_to->setText(c.rangeEnd);
    m_case->setChecked(c.caseSensitive);
    m_not->setChecked(c.nonMatching);
}

void TFrmFilterCriteria::showCriteria()
{
    m_table->setRowCount(int(m_criteria.size()));
    for (int r = 0; r < m_criteria.size(); ++r) {
        const FilterCriterion& c = m_criteria[r];
        const QString value =
            c.match == FilterCriterion::Between ? c.rangeStart + QStringLiteral(" and ") + c.rangeEnd : c.value;
        QStringList flags;
        if (c.caseSensitive)
            flags << QStringLiteral("case-sensitive");
        if (c.nonMatching)
            flags << QStringLiteral("non-matching");
        const QStringList cells{r == 0             ? QString()
                                : c.orWithPrevious ? QStringLiteral("Or")
                                                   : QStringLiteral("And"),
                                c.label.isEmpty() ? c.field : c.label, MatchName(c.match), value, flags.join(u", ")};
        for (int col = 0; col < cells.size(); ++col)
            m_table->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
}
