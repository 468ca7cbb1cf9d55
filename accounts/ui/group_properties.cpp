#include "accounts/ui/group_properties.h"

#include "ui/document_editor.h"

#include "accounts/account_groups.h"

#include "admin/menu_access.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace qvr;

namespace {

// A letter-size page in small with the margins drawn on it, so that the numbers can be
// judged against the letterhead.
class SamplePage : public QWidget {
public:
    SamplePage(const QList<QDoubleSpinBox*>& margins, QWidget* parent) : QWidget(parent), m_margins(margins)
    {
        setObjectName(QStringLiteral("PnlSamplePage"));
        setFixedSize(96, 124);
        for (QDoubleSpinBox* box : margins)
            connect(box, &QDoubleSpinBox::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF page(4, 2, 85, 110); // 8.5 by 11 inches at 10 pixels an inch
        p.fillRect(page.translated(3, 3), palette().color(QPalette::Mid));
        p.fillRect(page, Qt::white);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(page);
        const double top = m_margins[0]->value() * 10, left = m_margins[1]->value() * 10;
        const double right = m_margins[2]->value() * 10, bottom = m_margins[3]->value() * 10;
        const QRectF text = page.adjusted(left, top, -right, -bottom);
        if (text.isValid()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
            p.drawRect(text);
        }
    }

private:
    QList<QDoubleSpinBox*> m_margins;
};

} // namespace

QLineEdit* TFrmGroupProperties::lineEdit(const char* name, const char* field)
{
    auto* box = new QLineEdit(m_groups[field].asString(), this);
    box->setObjectName(QString::fromLatin1(name));
    const int i = m_groups.fieldIndex(field);
    if (i >= 0 && m_groups.fieldDef(i).width > 0)
        box->setMaxLength(m_groups.fieldDef(i).width);
    return box;
}

QDoubleSpinBox* TFrmGroupProperties::marginEdit(const char* name, const char* field)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, kMaxLetterMargin);
    box->setDecimals(kLetterMarginDecimals);
    box->setSingleStep(0.05);
    const double stored = m_groups[field].asFloat();
    box->setValue(stored);
    box->setMaximumWidth(90);
    m_margins.append({box, field, stored, box->value()});
    return box;
}

TFrmGroupProperties::TFrmGroupProperties(Table& groups, QWidget* parent) : TQVRDialog(parent), m_groups(groups)
{
    setObjectName(QStringLiteral("FrmGroupProperties"));
    setWindowTitle(QStringLiteral("Account Group Properties"));

    EdGroupName = lineEdit("EdGroupName", "ACTGRPNAME");
    EdGroupName->setReadOnly(true);
    EdGroupName->setFocusPolicy(Qt::NoFocus);
    // Read-only shows as such: the face colour, not the white of a box that takes typing.
    QPalette readOnly = EdGroupName->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    EdGroupName->setPalette(readOnly);
    EdDescription = lineEdit("EdDescription", "ACTGRPDESC");
    auto* top = new QFormLayout;
    const auto row = [this](QFormLayout* form, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(top, QStringLiteral("Group Name:"), EdGroupName);
    row(top, QStringLiteral("Description:"), EdDescription);

    // Provider page
    EdName = lineEdit("EdName", "NAME");
    EdAddress1 = lineEdit("EdAddress1", "ADDRESS1");
    EdAddress2 = lineEdit("EdAddress2", "ADDRESS2");
    EdAddress3 = lineEdit("EdAddress3", "ADDRESS3");
    EdCity = lineEdit("EdCity", "CITY");
    EdState = lineEdit("EdState", "STATE");
    EdState->setMaximumWidth(50);
    EdZip = lineEdit("EdZip", "ZIP");
    EdZip->setMaximumWidth(90);
    EdNumber = lineEdit("EdNumber", "NUMBER");
    EdPhone = lineEdit("EdPhone", "PHONE");
    EdFax = lineEdit("EdFax", "FAX");
    GrpBxProvider = new QGroupBox(QStringLiteral("Provider Address:"), this);
    GrpBxProvider->setObjectName(QStringLiteral("GrpBxProvider"));
    auto* provider = new QFormLayout(GrpBxProvider);
    row(provider, QStringLiteral("&Name:"), EdName);
    row(provider, QStringLiteral("Address &1:"), EdAddress1);
    row(provider, QStringLiteral("Address &2:"), EdAddress2);
    row(provider, QStringLiteral("Address &3:"), EdAddress3);
    auto* cityLine = new QHBoxLayout;
    cityLine->addWidget(EdCity, 1);
    cityLine->addWidget(EdState);
    cityLine->addWidget(EdZip);
    auto* cityLabel = new QLabel(QStringLiteral("&City, St, Zip:"), this);
    cityLabel->setBuddy(EdCity);
    provider->addRow(cityLabel, cityLine);
    row(provider, QStringLiteral("N&umber:"), EdNumber);
    row(provider, QStringLiteral("&Phone Number:"), EdPhone);
    row(provider, QStringLiteral("&Fax Number:"), EdFax);
    CkBxDefaultProvider =
        new QCheckBox(QStringLiteral("Use the default provider address defined in configuration options."), this);
    CkBxDefaultProvider->setObjectName(QStringLiteral("CkBxDefaultProvider"));
    CkBxDefaultProvider->setChecked(groups["DEFPROVIDE"].asBoolean());
    connect(CkBxDefaultProvider, &QCheckBox::toggled, this, &TFrmGroupProperties::CkBxDefaultProviderClick);
    auto* providerPage = new QWidget(this);
    providerPage->setObjectName(QStringLiteral("TabProvider"));
    auto* providerLayout = new QVBoxLayout(providerPage);
    providerLayout->addWidget(GrpBxProvider);
    providerLayout->addWidget(CkBxDefaultProvider);
    providerLayout->addStretch(1);

    // Letters page
    EdMarginTop = marginEdit("EdMarginTop", "MARGINT");
    EdMarginLeft = marginEdit("EdMarginLeft", "MARGINL");
    EdMarginRight = marginEdit("EdMarginRight", "MARGINR");
    EdMarginBottom = marginEdit("EdMarginBottom", "MARGINB");
    GrpBxMargins = new QGroupBox(QStringLiteral("Default Letter Margins:"), this);
    GrpBxMargins->setObjectName(QStringLiteral("GrpBxMargins"));
    auto* margins = new QFormLayout;
    row(margins, QStringLiteral("&Top"), EdMarginTop);
    row(margins, QStringLiteral("&Left"), EdMarginLeft);
    row(margins, QStringLiteral("&Right"), EdMarginRight);
    row(margins, QStringLiteral("&Bottom"), EdMarginBottom);
    PnlSamplePage = new SamplePage({EdMarginTop, EdMarginLeft, EdMarginRight, EdMarginBottom}, this);
    auto* note = new QLabel(QStringLiteral("Letter margins can be adjusted to accomodate your letterhead."), this);
    note->setWordWrap(true);
    auto* marginGrid = new QGridLayout(GrpBxMargins);
    marginGrid->addLayout(margins, 0, 0);
    marginGrid->addWidget(PnlSamplePage, 0, 1, 2, 1, Qt::AlignCenter);
    marginGrid->addWidget(note, 1, 0);
    marginGrid->setColumnStretch(0, 1);

    BtnHeader = new QPushButton(QStringLiteral("Header Detail..."), this);
    BtnHeader->setObjectName(QStringLiteral("BtnHeader"));
    BtnFooter = new QPushButton(QStringLiteral("Footer Detail..."), this);
    BtnFooter->setObjectName(QStringLiteral("BtnFooter"));
    connect(BtnHeader, &QPushButton::clicked, this,
            [this] { editLetterDetail(QStringLiteral("HEADER"), QStringLiteral("Header Detail")); });
    connect(BtnFooter, &QPushButton::clicked, this,
            [this] { editLetterDetail(QStringLiteral("FOOTER"), QStringLiteral("Footer Detail")); });
    CkBxDefaultLetter =
        new QCheckBox(QStringLiteral("Use the default letter settings defined in configuration options."), this);
    CkBxDefaultLetter->setObjectName(QStringLiteral("CkBxDefaultLetter"));
    CkBxDefaultLetter->setChecked(groups["DEFLETTER"].asBoolean());
    connect(CkBxDefaultLetter, &QCheckBox::toggled, this, &TFrmGroupProperties::CkBxDefaultLetterClick);
    auto* lettersPage = new QWidget(this);
    lettersPage->setObjectName(QStringLiteral("TabLetters"));
    auto* detailButtons = new QHBoxLayout;
    detailButtons->addWidget(BtnHeader);
    detailButtons->addWidget(BtnFooter);
    detailButtons->addStretch(1);
    auto* lettersLayout = new QVBoxLayout(lettersPage);
    lettersLayout->addWidget(GrpBxMargins);
    lettersLayout->addLayout(detailButtons);
    lettersLayout->addWidget(CkBxDefaultLetter);
    lettersLayout->addStretch(1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(providerPage, QStringLiteral("Provider"));
    PageControl1->addTab(lettersPage, QStringLiteral("Letters"));
    PageControl1->setCurrentIndex(0);

    QDialogButtonBox* buttons = okCancelButtons(this, [this] { BtnOKClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    // The page tabs come right after the description, then each page's boxes in reading order.
    const QList<QWidget*> order{EdDescription,
                                PageControl1,
                                EdName,
                                EdAddress1,
                                EdAddress2,
                                EdAddress3,
                                EdCity,
                                EdState,
                                EdZip,
                                EdNumber,
                                EdPhone,
                                EdFax,
                                CkBxDefaultProvider,
                                EdMarginTop,
                                EdMarginLeft,
                                EdMarginRight,
                                EdMarginBottom,
                                BtnHeader,
                                BtnFooter,
                                CkBxDefaultLetter,
                                buttons->findChild<QWidget*>(QStringLiteral("BtnOK")),
                                buttons->findChild<QWidget*>(QStringLiteral("BtnCancel"))};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    CkBxDefaultProviderClick();
    CkBxDefaultLetterClick();
    EdDescription->setFocus();
}

void TFrmGroupProperties::CkBxDefaultProviderClick()
{
    // A disabled group box greys its edits: they show that the configuration's address applies.
    GrpBxProvider->setEnabled(!CkBxDefaultProvider->isChecked());
}

void TFrmGroupProperties::CkBxDefaultLetterClick()
{
    const bool own = !CkBxDefaultLetter->isChecked();
    GrpBxMargins->setEnabled(own);
    BtnHeader->setEnabled(own && hasDocumentEditor());
    BtnFooter->setEnabled(own && hasDocumentEditor());
}

void TFrmGroupProperties::editLetterDetail(const QString& field, const QString& statusText)
{
    editDocument(this, {&m_groups, field, kHeaderFooterEditorMode, statusText});
    // The editor saved or dropped its change with the record; the boxes of this dialog are
    // written into it again at OK.
    if (m_groups.state() == Table::State::Browse && !m_groups.edit())
        error(m_groups.lastError());
}

void TFrmGroupProperties::BtnOKClick()
{
    const auto put = [this](const char* field, const QVariant& value) { m_groups[field].setValue(value); };
    put("ACTGRPDESC", EdDescription->text());
    put("NAME", EdName->text());
    put("ADDRESS1", EdAddress1->text());
    put("ADDRESS2", EdAddress2->text());
    put("ADDRESS3", EdAddress3->text());
    put("CITY", EdCity->text());
    put("STATE", EdState->text());
    put("ZIP", EdZip->text());
    put("NUMBER", EdNumber->text());
    put("PHONE", EdPhone->text());
    put("FAX", EdFax->text());
    put("DEFPROVIDE", CkBxDefaultProvider->isChecked());
    for (const Margin& m : m_margins)
        put(m.field, LetterMarginToStore(m.stored, m.shown, m.box->value()));
    put("DEFLETTER", CkBxDefaultLetter->isChecked());
    QString problem;
    switch (SaveGroupProperties(m_groups, &problem)) {
    case GroupSaveResult::Saved:
        accept();
        return;
    case GroupSaveResult::Deleted:
        error(GroupDeletedMessage(EdGroupName->text()));
        reject();
        return;
    case GroupSaveResult::Failed:
        error(problem);
        return;
    }
}

bool RunGroupProperties(Connection& connection, const QString& name, QWidget* parent)
{
    if (!HasMenuAccess(QStringLiteral("13")))
        return false;
    Table groups(&connection);
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (!OpenAccountGroups(groups))
        return false;
    if (!groups.findKey({name})) {
        // Not found for want of reading it (a lock, a damaged file) is not gone.
        error(!groups.lastError().isEmpty()
                  ? groups.lastError()
                  : QStringLiteral("The Account Group ") + name + QStringLiteral(" no longer exists."));
        return false;
    }
    if (!groups.edit()) {
        error(groups.lastError());
        return false;
    }
    TFrmGroupProperties dialog(groups, parent);
    if (dialog.exec() != QDialog::Accepted) {
        groups.cancel();
        return false;
    }
    return true;
}
