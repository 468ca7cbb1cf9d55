#include "letters/ui/add_keyword.h"

#include "core/settings/settings.h"
#include "letters/merge_keywords.h"
#include "ui/qvr_place.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

TFrmAddKeyword::TFrmAddKeyword(QWidget* parent) : TQVRDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FrmAddKeyword"));
    setWindowTitle(QStringLiteral("Field Keywords"));

    LBKeywords = new QListWidget(this);
    LBKeywords->setObjectName(QStringLiteral("LBKeywords"));
    LBKeywords->addItems(qvr::KeywordPickerItems());
    connect(LBKeywords, &QListWidget::itemDoubleClicked, this, &TFrmAddKeyword::LBKeywordsDblClick);

    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(QString::fromUtf8(qvr::kQvrIniFile));
    Placement1->setEntry(QStringLiteral("FrmAddKeyword"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LBKeywords, 1);
    layout->addWidget(okCancelButtons(this, [this] { accept(); }));
    resize(300, 420);
}

QString TFrmAddKeyword::selectedItem() const
{
    const QList<QListWidgetItem*> selected = LBKeywords->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

std::optional<QString> TFrmAddKeyword::pick(QWidget* parent)
{
    TFrmAddKeyword dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedItem();
}

void TFrmAddKeyword::done(int result)
{
    Placement1->SavePlacement();
    TQVRDialog::done(result);
}

void TFrmAddKeyword::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        Placement1->PlaceOnOpen();
    }
}

void TFrmAddKeyword::LBKeywordsDblClick(QListWidgetItem* item)
{
    if (item && item->isSelected())
        accept();
}
