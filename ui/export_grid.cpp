#include "ui/export_grid.h"

#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace qvr;

namespace {

struct TypeChoice {
    const char* caption;
    const char* filter;
};
constexpr TypeChoice kTypes[] = {
    {"Comma Delimited Text (.csv file)", "Comma Delimited|*.csv"},
    {"Fixed Text (.txt file)", "Fixed Format Text|*.txt"},
    {"HTML File (.html file)", "HTML File|*.html"},
    {"Excel Spreadsheet File (.slk file)", "Spreadsheet File|*.slk"},
};

} // namespace

TFrmExportGrid::TFrmExportGrid(const QString& startFolder, QWidget* parent)
    : TQVRDialog(parent), m_startFolder(startFolder)
{
    setObjectName(QStringLiteral("FrmExportGrid"));
    setWindowTitle(QStringLiteral("Export Grid Data"));

    auto* typeBox = new QGroupBox(QStringLiteral("  Export Type  "), this);
    auto* typeLayout = new QVBoxLayout(typeBox);
    RdType = new QButtonGroup(this);
    for (int i = 0; i < int(std::size(kTypes)); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(kTypes[i].caption), typeBox);
        button->setObjectName(QStringLiteral("RdType%1").arg(i));
        RdType->addButton(button, i);
        typeLayout->addWidget(button);
    }
    RdType->button(0)->setChecked(true);

    auto* fileBox = new QGroupBox(QStringLiteral("  File Name  "), this);
    auto* fileLayout = new QHBoxLayout(fileBox);
    EdFileName = new QLineEdit(fileBox);
    EdFileName->setObjectName(QStringLiteral("EdFileName"));
    EdFileName->setReadOnly(true);
    EdFileName->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("Bro&wse..."), fileBox);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    connect(browse, &QPushButton::clicked, this, &TFrmExportGrid::browse);
    fileLayout->addWidget(EdFileName, 1);
    fileLayout->addWidget(browse);

    CkBxRun = new QCheckBox(QStringLiteral("Open File with associated program after exporting"), this);
    CkBxRun->setObjectName(QStringLiteral("CkBxRun"));
    CkBxRun->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addWidget(fileBox);
    layout->addWidget(CkBxRun);
    layout->addWidget(okCancelButtons(this, [this] {
        if (EdFileName->text().isEmpty()) {
            warn(QStringLiteral("Please select a file name to export to."));
            return;
        }
        accept();
    }));
    setFixedSize(sizeHint());
}

GridExportType TFrmExportGrid::type() const
{
    return GridExportType(std::max(0, RdType->checkedId()));
}

QString TFrmExportGrid::fileName() const
{
    return EdFileName->text();
}

bool TFrmExportGrid::openAfterExport() const
{
    return CkBxRun->isChecked();
}

void TFrmExportGrid::browse()
{
    const int t = std::max(0, RdType->checkedId());
    const QString extension = GridExportExtension(type());
    QString start = EdFileName->text();
    if (start.isEmpty())
        start = QDir(m_startFolder).filePath(QStringLiteral("GridData.") + extension);
    QString chosen = fileDialogService().saveFile(QStringLiteral("Select Export File Name"), start,
                                                  QString::fromLatin1(kTypes[t].filter));
    if (chosen.isEmpty())
        return;
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += u'.' + extension;
    EdFileName->setText(QDir::toNativeSeparators(chosen));
}
