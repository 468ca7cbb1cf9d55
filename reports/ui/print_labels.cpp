#include "reports/ui/print_labels.h"

#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "ui/wait_cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace qvr;

namespace {

const QString kInvalidValue = QStringLiteral("Invalid Value.  Please enter a numerical value.");

QLineEdit* box(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(80);
    return e;
}

QString number(double v)
{
    return QLocale::c().toString(v, 'g', 6);
}

// A combo box that changes only when its list is opened: arrow keys on the closed box
// would pick another paper or stock without the user seeing the list.
class ListOnlyCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            event->accept();
            return;
        }
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

TFrmPrintLabels::TFrmPrintLabels(Connection& connection, const QString& userNo, QWidget* parent)
    : TQVRDialog(parent), m_connection(connection), m_userNo(userNo), m_queue(&connection)
{
    setObjectName(QStringLiteral("FrmPrintLabels"));
    setWindowTitle(QStringLiteral("Print Labels & Envelopes"));
    setMinimumSize(720, 560);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Print Queue:"), this));
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("GridLabels"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Print"), QStringLiteral("Name/Organization"),
                                       QStringLiteral("Contact"), QStringLiteral("Address")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(140);
    m_grid->setColumnWidth(0, 44);
    m_grid->setColumnWidth(1, 220);
    m_grid->setColumnWidth(2, 130);
    m_grid->setWordWrap(false);
    layout->addWidget(m_grid, 1);
    // One click on the tick box toggles it and writes it at once.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 0 || m_rowIds.size() <= item->row())
            return;
        const bool on = item->checkState() == Qt::Checked;
        if (m_queue.locateRowId(m_rowIds[item->row()]) && m_queue["INCLUDE"].asBoolean() != on) {
            m_queue.edit();
            m_queue["INCLUDE"].setValue(on);
            if (!m_queue.post())
                m_queue.cancel();
        }
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { editLabel(); });

    auto* queueButtons = new QHBoxLayout;
    m_markAll = new QPushButton(QStringLiteral("Mark All"), this);
    m_markAll->setObjectName(QStringLiteral("BtnMarkAll"));
    m_unmarkAll = new QPushButton(QStringLiteral("Unmark All"), this);
    m_unmarkAll->setObjectName(QStringLiteral("BtnUnmarkAll"));
    m_removeAll = new QPushButton(QStringLiteral("Remove All"), this);
    m_removeAll->setObjectName(QStringLiteral("BtnRemoveAll"));
    auto* edit = new QPushButton(QStringLiteral("Edit Label Info..."), this);
    edit->setObjectName(QStringLiteral("BtnEditLabel"));
    connect(m_markAll, &QPushButton::clicked, this, [this] { markAll(true); });
    connect(m_unmarkAll, &QPushButton::clicked, this, [this] { markAll(false); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { removeAll(); });
    connect(edit, &QPushButton::clicked, this, [this] { editLabel(); });
    for (QPushButton* b : {m_markAll, m_unmarkAll, m_removeAll, edit})
        queueButtons->addWidget(b);
    queueButtons->addStretch();
    layout->addLayout(queueButtons);

    auto* middle = new QHBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    auto* labelPage = new QWidget;
    labelPage->setObjectName(QStringLiteral("TabLabels"));
    auto* labelForm = new QFormLayout(labelPage);
    labelForm->addRow(new QLabel(QStringLiteral("Label Settings:"), labelPage));
    m_stock = new ListOnlyCombo(labelPage);
    m_stock->setObjectName(QStringLiteral("CmbLabelType"));
    for (const LabelStock& s : LabelStocks())
        m_stock->addItem(QString::fromLatin1(s.name));
    m_stock->addItem(QString::fromLatin1(kCustomLabelSize));
    m_marginTop = box(labelPage, "EdtMarginTop");
    m_marginLeft = box(labelPage, "EdtMarginLeft");
    m_spacingV = box(labelPage, "EdtSpacingV");
    m_spacingH = box(labelPage, "EdtSpacingH");
    m_columns = box(labelPage, "EdtColumns");
    m_rows = box(labelPage, "EdtRows");
    auto* labelFont = new QPushButton(QStringLiteral("Label Font..."), labelPage);
    labelFont->setObjectName(QStringLiteral("BtnLabelFont"));
    connect(labelFont, &QPushButton::clicked, this, [this] { chooseFont(&m_labelFont); });
    labelForm->addRow(QStringLiteral("Label Type"), m_stock);
    labelForm->addRow(QStringLiteral("Top Label Margin"), m_marginTop);
    labelForm->addRow(QStringLiteral("Left Label Margin"), m_marginLeft);
    labelForm->addRow(QStringLiteral("Label Spacing Height"), m_spacingV);
    labelForm->addRow(QStringLiteral("Label Spacing Width"), m_spacingH);
    labelForm->addRow(QStringLiteral("Columns"), m_columns);
    labelForm->addRow(QStringLiteral("Rows"), m_rows);
    labelForm->addRow(labelFont);
    m_tabs->addTab(labelPage, QStringLiteral("Label Options"));

    auto* envelopePage = new QWidget;
    envelopePage->setObjectName(QStringLiteral("TabEnvelopes"));
    auto* envelopeLayout = new QVBoxLayout(envelopePage);
    const auto addressGroup = [&](const QString& title, QLineEdit* top, QLineEdit* left, QFont* font,
                                  const char* fontName) {
        auto* g = new QGroupBox(title, envelopePage);
        auto* f = new QFormLayout(g);
        f->addRow(QStringLiteral("From Top"), top);
        f->addRow(QStringLiteral("From Left"), left);
        auto* b = new QPushButton(QStringLiteral("Font..."), g);
        b->setObjectName(QString::fromLatin1(fontName));
        connect(b, &QPushButton::clicked, this, [this, font] { chooseFont(font); });
        f->addRow(b);
        envelopeLayout->addWidget(g);
        return f;
    };
    m_delTop = box(envelopePage, "EdtDelTop");
    m_delLeft = box(envelopePage, "EdtDelLeft");
    m_retTop = box(envelopePage, "EdtRetTop");
    m_retLeft = box(envelopePage, "EdtRetLeft");
    addressGroup(QStringLiteral("Delivery Address:"), m_delTop, m_delLeft, &m_deliveryFont, "BtnDeliveryFont");
    QFormLayout* ret =
        addressGroup(QStringLiteral("Return Address:"), m_retTop, m_retLeft, &m_returnFont, "BtnReturnFont");
    m_dontPrintReturn = new QCheckBox(QStringLiteral("Don't Print"), envelopePage);
    m_dontPrintReturn->setObjectName(QStringLiteral("ChkDontPrint"));
    ret->addRow(m_dontPrintReturn);
    for (QLineEdit* e : {m_delTop, m_delLeft, m_retTop, m_retLeft})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { checkEnvelopeBox(e); });
    m_tabs->addTab(envelopePage, QStringLiteral("Envelope Options"));
    middle->addWidget(m_tabs, 1);

    auto* paper = new QGroupBox(QStringLiteral("Paper Size:"), this);
    auto* paperForm = new QFormLayout(paper);
    m_paper = new ListOnlyCombo(paper);
    m_paper->setObjectName(QStringLiteral("CmbPaper"));
    for (const PaperChoice& p : PaperChoices())
        m_paper->addItem(QString::fromLatin1(p.name));
    m_paper->addItem(QString::fromLatin1(kCustomPageSize));
    m_height = box(paper, "EdtHeight");
    m_width = box(paper, "EdtWidth");
    m_tall = new QRadioButton(QStringLiteral("Tall"), paper);
    m_tall->setObjectName(QStringLiteral("RbTall"));
    m_wide = new QRadioButton(QStringLiteral("Wide"), paper);
    m_wide->setObjectName(QStringLiteral("RbWide"));
    paperForm->addRow(m_paper);
    paperForm->addRow(QStringLiteral("Height"), m_height);
    paperForm->addRow(QStringLiteral("Width"), m_width);
    paperForm->addRow(m_tall);
    paperForm->addRow(m_wide);
    middle->addWidget(paper);
    layout->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* printButton = new QPushButton(QStringLiteral("Print..."), this);
    printButton->setObjectName(QStringLiteral("BtnPrint"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(printButton);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // The saved settings, as the texts they were typed as.
    const UserSettings s(connection.dataFolder(), userNo);
    m_stock->setCurrentText(s.get(userkey::LabelType));
    m_marginLeft->setText(s.get(userkey::LabelMarginLeft));
    m_marginTop->setText(s.get(userkey::LabelMarginTop));
    m_spacingH->setText(s.get(userkey::LabelSpacingH));
    m_spacingV->setText(s.get(userkey::LabelSpacingV));
    m_columns->setText(s.get(userkey::LabelColumns));
    m_rows->setText(s.get(userkey::LabelRows));
    m_labelFont = QFont(s.get(userkey::LabelFontLabel), s.get(userkey::LabelFontLabelSize));
    m_deliveryFont = QFont(s.get(userkey::LabelFontDelivery), s.get(userkey::LabelFontDeliverySize));
    m_returnFont = QFont(s.get(userkey::LabelFontReturn), s.get(userkey::LabelFontReturnSize));
    m_dontPrintReturn->setChecked(s.get(userkey::LabelDontPrintReturn));
    m_delLeft->setText(s.get(userkey::EnvelopeDelFromLeft));
    m_delTop->setText(s.get(userkey::EnvelopeDelFromTop));
    m_retLeft->setText(s.get(userkey::EnvelopeReturnFromLeft));
    m_retTop->setText(s.get(userkey::EnvelopeReturnFromTop));
    m_paper->setCurrentText(s.get(userkey::PaperSize));
    m_width->setText(s.get(userkey::PaperWidth));
    m_height->setText(s.get(userkey::PaperHeight));
    m_wideNow = s.get(userkey::PaperWide) && !s.get(userkey::PaperTall);
    (m_wideNow ? m_wide : m_tall)->setChecked(true);
    if (const LabelStock* stock = FindLabelStock(m_stock->currentText())) {
        m_labelWidth = stock->layout.labelWidth;
        m_labelHeight = stock->layout.labelHeight;
    }

    connect(m_stock, &QComboBox::textActivated, this, [this](const QString& name) { chooseStock(name); });
    connect(m_paper, &QComboBox::textActivated, this, [this](const QString& name) { choosePaper(name); });
    connect(m_tall, &QRadioButton::clicked, this, [this] { setWide(false); });
    connect(m_wide, &QRadioButton::clicked, this, [this] { setWide(true); });

    m_queue.setTableName(QStringLiteral("labels.adt"));
    if (OpenLabels(m_queue))
        reload();
    updateButtons();
}

void TFrmPrintLabels::reload()
{
    const QSignalBlocker block(m_grid);
    const qint64 current =
        m_grid->currentRow() >= 0 && m_grid->currentRow() < m_rowIds.size() ? m_rowIds[m_grid->currentRow()] : 0;
    m_grid->setRowCount(0);
    m_rowIds.clear();
    m_queue.refresh();
    const int include = m_queue.fieldIndex("INCLUDE"), name = m_queue.fieldIndex("NAME"),
              contact = m_queue.fieldIndex("CONTACT"), address = m_queue.fieldIndex("ADDRESS");
    int currentRow = 0;
    for (bool ok = m_queue.first(); ok && !m_queue.eof(); ok = m_queue.next()) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(m_queue.value(include).toBool() ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(row, 0, tick);
        m_grid->setItem(row, 1, new QTableWidgetItem(m_queue.value(name).toString()));
        m_grid->setItem(row, 2, new QTableWidgetItem(m_queue.value(contact).toString()));
        m_grid->setItem(row, 3,
                        new QTableWidgetItem(m_queue.value(address).toString().replace(u'\n', u' ').remove(u'\r')));
        if (m_queue.rowId() == current)
            currentRow = row;
        m_rowIds.append(m_queue.rowId());
    }
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(currentRow, 1);
    updateButtons();
}

void TFrmPrintLabels::updateButtons()
{
    const bool any = !m_rowIds.isEmpty();
    m_markAll->setEnabled(any);
    m_unmarkAll->setEnabled(any);
    m_removeAll->setEnabled(any);
}

void TFrmPrintLabels::markAll(bool include)
{
    WaitCursor wait;
    m_queue.setFieldForAll(u"INCLUDE", include);
    reload();
}

void TFrmPrintLabels::removeAll()
{
    if (confirm(QStringLiteral("This option will delete all records from the label queue.  Continue?"),
                MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    m_queue.deleteAll();
    reload();
}

void TFrmPrintLabels::editLabel()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_rowIds.size() || !m_queue.locateRowId(m_rowIds[row]))
        return;
    TQVRDialog d(this);
    d.setObjectName(QStringLiteral("FrmEditLabel"));
    d.setWindowTitle(QStringLiteral("Edit Label Information"));
    auto* form = new QFormLayout(&d);
    auto* include = new QCheckBox(&d);
    include->setObjectName(QStringLiteral("ChkPrint"));
    auto* contact = new QLineEdit(m_queue["CONTACT"].asString(), &d);
    contact->setObjectName(QStringLiteral("EdtContact"));
    contact->setMaxLength(80);
    auto* name = new QLineEdit(m_queue["NAME"].asString(), &d);
    name->setObjectName(QStringLiteral("EdtName"));
    name->setMaxLength(80);
    auto* address = new QPlainTextEdit(m_queue["ADDRESS"].asString(), &d);
    address->setObjectName(QStringLiteral("EdtAddress"));
    address->setFixedHeight(address->fontMetrics().lineSpacing() * 4 + 12);
    include->setChecked(m_queue["INCLUDE"].asBoolean());
    form->addRow(QStringLiteral("Print"), include);
    form->addRow(QStringLiteral("Contact"), contact);
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Address"), address);
    form->addRow(okCancelButtons(&d, [&] {
        if (!m_queue.edit())
            return;
        m_queue["INCLUDE"].setValue(include->isChecked());
        m_queue["CONTACT"].setValue(contact->text());
        m_queue["NAME"].setValue(name->text());
        m_queue["ADDRESS"].setValue(address->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
        d.postAndAccept(m_queue);
    }));
    d.exec();
    reload();
}

void TFrmPrintLabels::chooseStock(const QString& name)
{
    LabelLayout l;
    if (const LabelStock* stock = FindLabelStock(name)) {
        l = stock->layout;
        m_labelWidth = l.labelWidth;
        m_labelHeight = l.labelHeight;
    } else {
        // A custom size keeps the label size and shows the values in force.
        l.labelWidth = m_labelWidth;
        l.labelHeight = m_labelHeight;
        ApplyLabelBoxes(&l, {m_marginLeft->text(), m_marginTop->text(), m_spacingH->text(), m_spacingV->text(),
                             m_columns->text(), m_rows->text()});
    }
    m_marginLeft->setText(number(l.marginLeft));
    m_marginTop->setText(number(l.marginTop));
    m_spacingH->setText(number(l.spacingAcross));
    m_spacingV->setText(number(l.spacingDown));
    m_columns->setText(QString::number(l.columns));
    m_rows->setText(QString::number(l.rows));
}

void TFrmPrintLabels::choosePaper(const QString& name)
{
    for (QLineEdit* e : {m_delLeft, m_delTop, m_retLeft, m_retTop})
        e->setText(QStringLiteral("0"));
    const PaperChoice* p = FindPaperChoice(name);
    if (!p)
        return;
    // The boxes show the paper upright; Wide then swaps them.
    m_width->setText(number(p->width));
    m_height->setText(number(p->height));
    m_wideNow = false;
    const bool envelopeShowing = m_tabs->currentIndex() == 1;
    if (p->envelope || envelopeShowing) {
        m_delLeft->setText(number(p->deliveryLeft));
        m_delTop->setText(number(p->deliveryTop));
        m_retLeft->setText(number(p->returnLeft));
        m_retTop->setText(number(p->returnTop));
    }
    if (p->envelope) {
        m_wide->setChecked(true);
        setWide(true);
    } else if (m_wide->isChecked()) {
        setWide(true);
    }
}

void TFrmPrintLabels::setWide(bool wide)
{
    if (wide == m_wideNow)
        return;
    m_wideNow = wide;
    const QString w = m_width->text();
    m_width->setText(m_height->text());
    m_height->setText(w);
}

bool TFrmPrintLabels::checkEnvelopeBox(QLineEdit* e)
{
    double v = 0;
    if (ParseSettingNumber(e->text(), &v))
        return true;
    warn(kInvalidValue);
    e->clear();
    e->setFocus();
    return false;
}

void TFrmPrintLabels::chooseFont(QFont* font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, *font, this, QStringLiteral("Font"));
    if (ok) {
        font->setFamily(chosen.family());
        font->setPointSize(chosen.pointSize());
    }
}

QPageSize TFrmPrintLabels::paperSize() const
{
    if (const PaperChoice* p = FindPaperChoice(m_paper->currentText()))
        return QPageSize(p->pageSize);
    double w = 0, h = 0;
    if (!ParseSettingNumber(m_width->text(), &w) || !ParseSettingNumber(m_height->text(), &h) || w <= 0 || h <= 0) {
        w = 8.5;
        h = 11;
    }
    // The page as it stands upright; the orientation turns it.
    return QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

bool TFrmPrintLabels::landscape() const
{
    return m_wide->isChecked();
}

int TFrmPrintLabels::printTo(QPagedPaintDevice* device)
{
    QString error;
    QList<LabelEntry> entries;
    if (!ReadLabelQueue(m_connection, true, &entries, &error)) {
        qvr::error(error);
        return -1;
    }
    int pages = 0;
    if (m_tabs->currentIndex() == 0) {
        LabelLayout l;
        l.labelWidth = m_labelWidth;
        l.labelHeight = m_labelHeight;
        ApplyLabelBoxes(&l, {m_marginLeft->text(), m_marginTop->text(), m_spacingH->text(), m_spacingV->text(),
                             m_columns->text(), m_rows->text()});
        pages = PaintLabels(device, l, m_labelFont, entries);
    } else {
        EnvelopeLayout env;
        if (!ParseSettingNumber(m_delLeft->text(), &env.deliveryLeft) ||
            !ParseSettingNumber(m_delTop->text(), &env.deliveryTop) ||
            !ParseSettingNumber(m_retLeft->text(), &env.returnLeft) ||
            !ParseSettingNumber(m_retTop->text(), &env.returnTop)) {
            warn(QStringLiteral("Invalid Value in Envelope settings."));
            return -1;
        }
        env.deliveryFont = m_deliveryFont;
        env.returnFont = m_returnFont;
        env.printReturn = !m_dontPrintReturn->isChecked();
        if (env.printReturn)
            env.returnLines = FacilityReturnLines(m_connection);
        pages = PaintEnvelopes(device, env, entries);
    }
    saveSettings();
    return pages;
}

void TFrmPrintLabels::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Quorvane"));
    printer.setFullPage(true);
    printer.setPageSize(paperSize());
    printer.setPageOrientation(landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Report Setup"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(&printer);
}

void TFrmPrintLabels::saveSettings()
{
    QDir().mkpath(QFileInfo(UserSettings::filePath(m_connection.dataFolder(), m_userNo)).absolutePath());
    UserSettings s(m_connection.dataFolder(), m_userNo);
    s.set(userkey::LabelType, m_stock->currentText());
    s.set(userkey::LabelMarginLeft, m_marginLeft->text());
    s.set(userkey::LabelMarginTop, m_marginTop->text());
    s.set(userkey::LabelSpacingH, m_spacingH->text());
    s.set(userkey::LabelSpacingV, m_spacingV->text());
    s.set(userkey::LabelColumns, m_columns->text());
    s.set(userkey::LabelRows, m_rows->text());
    s.set(userkey::LabelFontLabel, m_labelFont.family());
    s.set(userkey::LabelFontLabelSize, m_labelFont.pointSize());
    s.set(userkey::LabelFontDelivery, m_deliveryFont.family());
    s.set(userkey::LabelFontDeliverySize, m_deliveryFont.pointSize());
    s.set(userkey::LabelFontReturn, m_returnFont.family());
    s.set(userkey::LabelFontReturnSize, m_returnFont.pointSize());
    s.set(userkey::LabelDontPrintReturn, m_dontPrintReturn->isChecked());
    s.set(userkey::EnvelopeDelFromLeft, m_delLeft->text());
    s.set(userkey::EnvelopeDelFromTop, m_delTop->text());
    s.set(userkey::EnvelopeReturnFromLeft, m_retLeft->text());
    s.set(userkey::EnvelopeReturnFromTop, m_retTop->text());
    s.set(userkey::PaperSize, m_paper->currentText());
    s.set(userkey::PaperWidth, m_width->text());
    s.set(userkey::PaperHeight, m_height->text());
    s.set(userkey::PaperTall, m_tall->isChecked());
    s.set(userkey::PaperWide, m_wide->isChecked());
    s.set(userkey::PaperLandscaped, m_wide->isChecked());
}

TFrmAddLabel::TFrmAddLabel(Connection& connection, Table& account, QWidget* parent)
    : TQVRDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("FrmAddLabel"));
    setWindowTitle(QStringLiteral("Add Label to Print Queue"));
    auto* layout = new QGridLayout(this);
    Table payers(&connection);
    payers.setIndexName(QStringLiteral("CARRIER"));
    const bool payersOpen = OpenCarriers(payers);
    const QString titles[] = {QStringLiteral("Patient Address"), QStringLiteral("Carrier Address - Policy 1"),
                              QStringLiteral("Carrier Address - Policy 2"),
                              QStringLiteral("Carrier Address - Policy 3")};
    const char* payerFields[] = {nullptr, "POLICY1CAR", "POLICY2CAR", "POLICY3CAR"};
    for (int i = 0; i < 4; ++i) {
        auto* g = new QGroupBox(titles[i], this);
        g->setObjectName(QStringLiteral("GrpAddress%1").arg(i));
        auto* f = new QFormLayout(g);
        Group group{new QLineEdit(g), new QLineEdit(g), new QPlainTextEdit(g),
                    new QCheckBox(QStringLiteral("Add to Queue"), g)};
        group.contact->setMaxLength(80);
        group.name->setMaxLength(80);
        group.address->setFixedHeight(group.address->fontMetrics().lineSpacing() * 4 + 12);
        if (i == 0) {
            group.name->setText(account["PATNAME"].asString());
            group.address->setPlainText(account["PATADDRESS"].asString());
        } else {
            const QString code = account[payerFields[i]].asString();
            if (payersOpen && !code.isEmpty() && payers.findKey({code})) {
                group.name->setText(payers["NAME"].asString());
                group.address->setPlainText(payers["ADDRESS"].asString());
            }
        }
        f->addRow(QStringLiteral("Attn:"), group.contact);
        f->addRow(QStringLiteral("Name:"), group.name);
        f->addRow(QStringLiteral("Address:"), group.address);
        f->addRow(group.add);
        layout->addWidget(g, i / 2, i % 2);
        m_groups.append(group);
    }
    layout->addWidget(okCancelButtons(this, [this] { save(); }), 2, 0, 1, 2);
}

void TFrmAddLabel::save()
{
    QList<LabelEntry> entries;
    for (const Group& g : m_groups) {
        if (g.add->isChecked())
            entries.append({g.contact->text(), g.name->text(),
                            g.address->toPlainText().replace(u'\n', QStringLiteral("\r\n")), true});
    }
    QString error;
    if (!entries.isEmpty() && !AddToLabelQueue(m_connection, entries, &error)) {
        qvr::error(QStringLiteral("The labels could not be added to the print queue: ") + error);
        return;
    }
    accept();
}
