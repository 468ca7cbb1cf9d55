#include "richtext/ui/text_detail.h"

#include "richtext/code_page.h"

#include "core/process_state.h"
#include "ui/qvr_place.h"
#include "ui/wait_cursor.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

TFrmRTFDetail::TFrmRTFDetail(const QString& settingsFile, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmRTFDetail"));
    wwDBRichEdit1 = new QPlainTextEdit(this);
    wwDBRichEdit1->setObjectName(QStringLiteral("wwDBRichEdit1"));
    wwDBRichEdit1->setReadOnly(true);
    // Read-only, but the caret still moves so that the keyboard can scroll and select.
    wwDBRichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Columns of fixed-width files only line up in a fixed-pitch font.
    wwDBRichEdit1->setFont(QFont(QStringLiteral("Monospace")));
    wwDBRichEdit1->document()->setDocumentMargin(4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wwDBRichEdit1);
    resize(640, 420);

    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(settingsFile);
    Placement1->setEntry(QStringLiteral("RTFDetail"));
}

void TFrmRTFDetail::setWordWrap(bool on)
{
    wwDBRichEdit1->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TFrmRTFDetail::setText(const QString& text)
{
    wwDBRichEdit1->setPlainText(text);
}

bool TFrmRTFDetail::loadFile(const QString& path, QString* errorText)
{
    WaitCursor wait;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text.clear();
        qvr::CodePageDecoder decoder;
        decoder.decode(1252, bytes, text);
    }
    setText(text);
    return true;
}

void TFrmRTFDetail::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    if (qvr::OpenFailed) {
        showMinimized();
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    Placement1->RestorePlacement();
}

void TFrmRTFDetail::done(int result)
{
    Placement1->SavePlacement();
    TQVRDialog::done(result);
}
