#include "imports/ui/field_position.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

int wholeNumber(const QLineEdit* box)
{
    bool ok = false;
    const int value = box->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TFrmFieldPosition::TFrmFieldPosition(QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmFieldPosition"));
    setWindowTitle(QStringLiteral("Field Position"));

    LblField = new QLabel(this);
    LblField->setObjectName(QStringLiteral("LblField"));
    QFont bold = LblField->font();
    bold.setBold(true);
    LblField->setFont(bold);
    auto* explanation = new QLabel(QStringLiteral("Enter the position in the import file where this field starts and "
                                                  "ends.  The first field in the import file would normally begin at "
                                                  "position or column one (1)."),
                                   this);
    explanation->setObjectName(QStringLiteral("LblExplanation"));
    explanation->setWordWrap(true);

    const auto positionBox = [this](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMaxLength(4);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
        return box;
    };
    EdStart = positionBox("EdStart");
    EdEnd = positionBox("EdEnd");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Starting position of Field:"), EdStart);
    form->addRow(QStringLiteral("&Ending Position of Field:"), EdEnd);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblField);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(okCancelButtons(this, [this] { accept(); }));
    setMinimumWidth(360);
}

void TFrmFieldPosition::setField(const QString& name, int start, int end)
{
    LblField->setText(name);
    EdStart->setText(QString::number(start));
    EdEnd->setText(QString::number(end));
    EdStart->setFocus();
    EdStart->selectAll();
}

int TFrmFieldPosition::start() const
{
    return wholeNumber(EdStart);
}

int TFrmFieldPosition::end() const
{
    return wholeNumber(EdEnd);
}
