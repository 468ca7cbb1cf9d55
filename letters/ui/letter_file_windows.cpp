#include "letters/ui/letter_file_windows.h"

#include "core/services/message_service.h"
#include "core/storage/table_files.h"
#include "letters/letter_files.h"
#include "ui/wait_cursor.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace qvr;

namespace {

QLineEdit* field(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

} // namespace

TFrmAdminLetters::TFrmAdminLetters(Table& letters, Table& categories, Table& subcategories, Connection& connection,
                                   QWidget* parent)
    : TQVRDialog(parent), m_letters(letters), m_categories(categories), m_subcategories(subcategories),
      m_connection(connection), m_letterIndex(letters.indexName()), m_categoryIndex(categories.indexName()),
      m_subcategoryIndex(subcategories.indexName())
{
    setObjectName(QStringLiteral("FrmAdminLetters"));
    setWindowTitle(QStringLiteral("Admin Letters"));

    auto* info = new QGroupBox(QStringLiteral("Admin Letter Info"), this);
    EdLetterName = field(info, "EdLetterName", 80);
    EdCatIdent = field(info, "EdCatIdent", 20);
    EdSubIdent = field(info, "EdSubIdent", 20);
    EdDate = field(info, "EdDate", 20);
    EdStateCode = field(info, "EdStateCode", 10);
    EdLetterId = field(info, "EdLetterId", 9);
    EdLetterId->setValidator(new QIntValidator(0, 999999999, EdLetterId));
    EdLink = field(info, "EdLink", 255);
    CkBxDefault = new QCheckBox(QStringLiteral("Default Letter"), info);
    CkBxDefault->setObjectName(QStringLiteral("CkBxDefault"));
    auto* form = new QFormLayout(info);
    form->addRow(QStringLiteral("Letter Name:"), EdLetterName);
    form->addRow(QStringLiteral("Category Id:"), EdCatIdent);
    form->addRow(QStringLiteral("Subcat Id:"), EdSubIdent);
    form->addRow(QStringLiteral("Date:"), EdDate);
    form->addRow(QStringLiteral("State Code:"), EdStateCode);
    form->addRow(QStringLiteral("Letter #:"), EdLetterId);
    form->addRow(QStringLiteral("Link:"), EdLink);
    form->addRow(QString(), CkBxDefault);
    auto* save = new QPushButton(QStringLiteral("Save Changes"), info);
    save->setObjectName(QStringLiteral("BtnSave"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel Changes"), info);
    cancel->setObjectName(QStringLiteral("BtnCancelChanges"));
    connect(save, &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelChanges(); });
    auto* infoButtons = new QHBoxLayout;
    infoButtons->addStretch(1);
    infoButtons->addWidget(save);
    infoButtons->addWidget(cancel);
    form->addRow(infoButtons);

    auto* files = new QGroupBox(QStringLiteral("Letter Files"), this);
    EdFrom = field(files, "EdFrom", 9);
    EdFrom->setValidator(new QIntValidator(0, 999999999, EdFrom));
    EdFrom->setText(QStringLiteral("1"));
    EdTo = field(files, "EdTo", 9);
    EdTo->setValidator(new QIntValidator(0, 999999999, EdTo));
    EdPath = field(files, "EdPath", 0);
    EdPath->setText(QDir::toNativeSeparators(documentsFolder()));
    auto* range = new QHBoxLayout;
    range->addWidget(EdFrom);
    range->addWidget(new QLabel(QStringLiteral("To"), files));
    range->addWidget(EdTo);
    auto* create = new QPushButton(QStringLiteral("&Create Letter Files"), files);
    create->setObjectName(QStringLiteral("BtnCreateLetterFiles"));
    auto* importFiles = new QPushButton(QStringLiteral("Create MySQL Import Files"), files);
    importFiles->setObjectName(QStringLiteral("BtnCreateImportFiles"));
    connect(create, &QPushButton::clicked, this, [this] { createLetterFiles(); });
    connect(importFiles, &QPushButton::clicked, this, [this] { createImportFiles(); });
    auto* filesForm = new QFormLayout(files);
    filesForm->addRow(QStringLiteral("Letter #:"), range);
    filesForm->addRow(QStringLiteral("Path:"), EdPath);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(create);
    fileButtons->addWidget(importFiles);
    fileButtons->addStretch(1);
    filesForm->addRow(fileButtons);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(files);
    layout->addWidget(Memo1, 1);
    resize(560, 560);

    EdLetterName->setText(m_letters["LETTERNAME"].asString());
    EdCatIdent->setText(m_letters["CATIDENT"].asString());
    EdSubIdent->setText(m_letters["SUBIDENT"].asString());
    EdDate->setText(m_letters["DATECHANGED"].asString());
    EdStateCode->setText(m_letters["LETTERTYPE"].asString());
    EdLetterId->setText(m_letters["LETTERID"].asString());
    EdLink->setText(m_letters["LINK"].asString());
    CkBxDefault->setChecked(m_letters["DEFAULT"].asBoolean());
}

TFrmAdminLetters::~TFrmAdminLetters()
{
    // The master window reads its tables in its own orders again.
    m_letters.setIndexName(m_letterIndex);
    m_categories.setIndexName(m_categoryIndex);
    m_subcategories.setIndexName(m_subcategoryIndex);
}

bool TFrmAdminLetters::saveChanges()
{
    if (!m_letters.edit()) {
        warn(m_letters.lastError());
        return false;
    }
    m_letters["LETTERNAME"].setValue(EdLetterName->text());
    m_letters["CATIDENT"].setValue(EdCatIdent->text());
    m_letters["SUBIDENT"].setValue(EdSubIdent->text());
    m_letters["DATECHANGED"].setValue(EdDate->text());
    m_letters["LETTERTYPE"].setValue(EdStateCode->text());
    m_letters["LETTERID"].setValue(EdLetterId->text().toLongLong());
    m_letters["LINK"].setValue(EdLink->text());
    m_letters["DEFAULT"].setValue(CkBxDefault->isChecked());
    if (!m_letters.post()) {
        warn(m_letters.lastError());
        return false;
    }
    accept();
    return true;
}

void TFrmAdminLetters::cancelChanges()
{
    reject();
}

bool TFrmAdminLetters::createLetterFiles()
{
    Table configuration(&m_connection);
    if (!OpenConfig(configuration) || !configuration.first()) {
        warn(QStringLiteral("The configuration cannot be read."));
        return false;
    }
    const QString folder = QDir::fromNativeSeparators(EdPath->text().trimmed());
    if (!QDir().mkpath(folder)) {
        warn(QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    int written = 0;
    QString error;
    bool ok = false;
    {
        WaitCursor wait;
        ok = WriteLetterFiles(m_letters, configuration, EdFrom->text().toInt(), EdTo->text().toInt(), folder,
                              &written, &error);
    }
    if (!ok) {
        warn(error);
        return false;
    }
    accept();
    return true;
}

bool TFrmAdminLetters::createImportFiles()
{
    QStringList lines;
    QString error;
    const QString folder = QDir::fromNativeSeparators(EdPath->text().trimmed());
    if (!QDir().mkpath(folder) || !WriteLibraryImportFiles(m_letters, m_subcategories, m_categories, folder, &lines,
                                                           &error)) {
        warn(error.isEmpty() ? QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder))
                             : error);
        return false;
    }
    Memo1->setPlainText(lines.join(u'\n'));
    return true;
}

TFrmCreateLetterFile::TFrmCreateLetterFile(Connection& connection, QWidget* parent)
    : TQVRDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("FrmCreateLetterFile"));
    setWindowTitle(QStringLiteral("Create Letter File"));
    EdState = field(this, "EdState", 10);
    EdState->setText(QStringLiteral("TX"));
    EdFolder = field(this, "EdFolder", 0);
    EdFolder->setText(QDir::toNativeSeparators(documentsFolder()));
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("BtnCreate"));
    const auto caption = [this, button] {
        button->setText(QStringLiteral("Create ") + QDir::toNativeSeparators(documentPath()));
    };
    caption();
    connect(EdFolder, &QLineEdit::textChanged, this, caption);
    connect(button, &QPushButton::clicked, this, [this] { create(); });
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("State to Create:"), EdState);
    form->addRow(QStringLiteral("Folder:"), EdFolder);
    form->addRow(button);
    form->addRow(okCancelButtons(this, [this] { accept(); }));
}

QString TFrmCreateLetterFile::documentPath() const
{
    return QDir(QDir::fromNativeSeparators(EdFolder->text().trimmed())).filePath(QStringLiteral("QVRLetters.rtf"));
}

QString TFrmCreateLetterFile::contentsPath() const
{
    return QDir(QDir::fromNativeSeparators(EdFolder->text().trimmed())).filePath(QStringLiteral("QVRContents.rtf"));
}

bool TFrmCreateLetterFile::create()
{
    Table letters(&m_connection), categories(&m_connection), configuration(&m_connection);
    if (!OpenMasterLetters(letters) || !OpenCategories(categories) || !OpenConfig(configuration)) {
        warn(QStringLiteral("The master letter library cannot be opened."));
        return false;
    }
    configuration.first();
    QStringList listed;
    QString error;
    bool ok = false;
    {
        WaitCursor wait;
        QFile::remove(documentPath());
        ok = WriteStateLetterFile(letters, categories, configuration, EdState->text(), documentPath(), contentsPath(),
                                  &listed, &error);
    }
    if (!ok) {
        warn(error);
        return false;
    }
    inform(QStringLiteral("%1 letters written to %2.").arg(listed.size()).arg(QDir::toNativeSeparators(documentPath())));
    return true;
}
