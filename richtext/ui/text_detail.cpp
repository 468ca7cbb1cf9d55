/*
 * Shows a text or a whole file in a read-only, fixed-pitch window. A file is read into memory at
 * once, then decoded and appended slice by slice: the first slice directly, the later ones from a
 * zero-interval timer, with m_pos marking the next byte to show. The window's place is restored
 * when it is first shown and saved when it is finished.
 */
#include "richtext/ui/text_detail.h"

#include "richtext/code_page.h"

#include "core/process_state.h"
#include "ui/qvr_place.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// What shows at once, and what each later slice adds: a slice takes a few dozen
// milliseconds to lay out, so the window answers between them.
constexpr qsizetype kFirstSlice = 256 * 1024;
constexpr qsizetype kSlice = 512 * 1024;

} // namespace

TFrmRTFDetail::TFrmRTFDetail(const QString& settingsFile, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmRTFDetail"));
    wwDBRichEdit1 = new QPlainTextEdit(this);
    wwDBRichEdit1->setObjectName(QStringLiteral("wwDBRichEdit1"));
    wwDBRichEdit1->setReadOnly(true);
    // Read-only, but the caret still moves so that the keyboard can scroll and select.
    wwDBRichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    wwDBRichEdit1->document()->setUndoRedoEnabled(false);
    // Columns of fixed-width files only line up in a fixed-pitch font.
    wwDBRichEdit1->setFont(QFont(QStringLiteral("Monospace")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wwDBRichEdit1);
    resize(640, 420);

    m_loader = new QTimer(this);
    // Interval 0 fires once the waiting events are handled, so input and painting get their turn
    // between slices.
    m_loader->setInterval(0);
    connect(m_loader, &QTimer::timeout, this, [this] { appendSlice(kSlice); });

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
    // Stopping the timer and dropping the bytes keeps the rest of an earlier file from being added
    // to the new text.
    m_loader->stop();
    m_bytes.clear();
    wwDBRichEdit1->setPlainText(text);
}

bool TFrmRTFDetail::loadFile(const QString& path, QString* errorText)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Covers a failed open as well as a read that broke off. The text already on show is left
    // alone in both cases.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    setText(QString());
    m_bytes = std::move(bytes);
    // Decided once for the whole file, so that all slices are decoded alike: a single invalid byte
    // anywhere makes it code page 1252. The UTF-8 byte order mark is skipped.
    m_utf8 = m_bytes.isValidUtf8();
    m_pos = m_utf8 && m_bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    appendSlice(kFirstSlice);
    return true;
}

bool TFrmRTFDetail::loading() const
{
    return m_pos < m_bytes.size();
}

// The budget is a minimum, as the slice runs on to the next line end or, without one, to the end
// of the file. A file of 1,048,576 bytes in short lines takes three slices, ending near 262,144
// and 786,432 and at the end.
void TFrmRTFDetail::appendSlice(qsizetype budget)
{
    if (!loading()) {
        m_loader->stop();
        return;
    }
    // Slices end after a line end, so no character or line is cut in two.
    qsizetype end = m_pos + budget;
    if (end < m_bytes.size()) {
        const qsizetype lineEnd = m_bytes.indexOf('\n', end);
        end = lineEnd < 0 ? m_bytes.size() : lineEnd + 1;
    } else {
        end = m_bytes.size();
    }
    const QByteArrayView slice(m_bytes.constData() + m_pos, end - m_pos);
    QString text;
    if (m_utf8) {
        text = QString::fromUtf8(slice);
    } else {
        qvr::CodePageDecoder decoder;
        decoder.decode(1252, slice, text);
    }
    // Pairs go first, or each "\r\n" would turn into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QTextCursor cursor(wwDBRichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_pos = end;
    if (loading()) {
        m_loader->start();
    } else {
        m_loader->stop();
        m_bytes.clear();
        m_pos = 0;
    }
}

void TFrmRTFDetail::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    // The window can be shown again later; its place is restored just the first time.
    if (m_placed)
        return;
    m_placed = true;
    if (qvr::OpenFailed) {
        showMinimized();
        // Closing waits for the event loop, so the show event can finish first.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    Placement1->RestorePlacement();
}

void TFrmRTFDetail::done(int result)
{
    // No further slices are added once the window is finished, even if the file was still loading.
    m_loader->stop();
    Placement1->SavePlacement();
    TQVRDialog::done(result);
}
