#include "imports/ui/wizard_parts.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* wizardBanner(const QString& heading, const QString& line, QWidget* parent)
{
    auto* banner = new QWidget(parent);
    banner->setObjectName(QStringLiteral("PnlHeading"));
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    banner->setPalette(palette);
    auto* title = new QLabel(heading, banner);
    title->setObjectName(QStringLiteral("LblWelcome"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto* layout = new QVBoxLayout(banner);
    layout->addWidget(title);
    layout->addWidget(new QLabel(line, banner));
    return banner;
}

WizardButtons layOutWizard(QDialog* wizard, QWidget* pages)
{
    WizardButtons b;
    b.back = new QPushButton(QStringLiteral("<  &Back"), wizard);
    b.back->setObjectName(QStringLiteral("BtnBack"));
    b.next = new QPushButton(kWizardNext, wizard);
    b.next->setObjectName(QStringLiteral("BtnNext"));
    b.next->setDefault(true);
    b.cancel = new QPushButton(QStringLiteral("&Cancel"), wizard);
    b.cancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* rule = new QFrame(wizard);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(b.back);
    row->addWidget(b.next);
    row->addSpacing(12);
    row->addWidget(b.cancel);
    auto* layout = new QVBoxLayout(wizard);
    layout->addWidget(pages, 1);
    layout->addWidget(rule);
    layout->addLayout(row);
    wizard->setMinimumSize(560, 420);
    wizard->resize(620, 460);
    return b;
}
