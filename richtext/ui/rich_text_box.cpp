/*
 * Shows RTF or plain text in a text area under a formatting bar and gives the edited document back
 * as RTF or plain text. Loading fills a fresh QTextDocument that then replaces the one on screen,
 * so the connection from the document is made again at each load, while those from the area stay.
 * The bar merges character formats into the selection or the word at the cursor. When the cursor
 * moves, a link's format is first dropped at the link's edge, then the bar is refreshed. The area
 * reports a link pressed and released without a drag, and the box passes that on.
 */
#include "richtext/ui/rich_text_box.h"

#include "richtext/rtf_plain_text.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include "ui/qvr_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace qvr {

namespace {

// The loop runs one step past the last character, so a last line without a line end is measured
// too. A "\r\n" pair just adds an empty line between its two characters: "ab\r\ncde" measures 2, 0
// and 3 and gives 3. Empty text gives 0.
qsizetype longestLine(QStringView text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

} // namespace

RichTextArea::RichTextArea(QWidget* parent) : QTextEdit(parent)
{
    // Without tracking, move events arrive only while a button is held, and the pointer would not
    // change when it passes over a link.
    viewport()->setMouseTracking(true);
}

void RichTextArea::mousePressEvent(QMouseEvent* event)
{
    // A press away from a link, or with another button, stores an empty string, which also cancels
    // what an earlier press left behind.
    m_pressedLink = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    m_pressedAt = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void RichTextArea::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // More than 4 pixels, counted across plus down, makes it a drag: 2 right and 2 down still
    // clicks, 3 right and 2 down does not. Moving back does not bring the click back, since the
    // link is forgotten.
    if (!m_pressedLink.isEmpty() && (at - m_pressedAt).manhattanLength() > 4)
        m_pressedLink.clear();
    viewport()->setCursor(anchorAt(at).isEmpty() ? (isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor)
                                                 : Qt::PointingHandCursor);
    QTextEdit::mouseMoveEvent(event);
}

void RichTextArea::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class finishes its own handling first. The stored link is emptied before the signal
    // goes out, so one press gives at most one click, and no member is touched after the slots
    // have run.
    QTextEdit::mouseReleaseEvent(event);
    const QString link = std::exchange(m_pressedLink, QString());
    if (event->button() == Qt::LeftButton && !link.isEmpty() && anchorAt(event->position().toPoint()) == link)
        Q_EMIT linkClicked(link);
}

RichTextBox::RichTextBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RichTextBox"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_area = new RichTextArea(this);
    m_area->setObjectName(QStringLiteral("TextArea"));
    m_area->setAccessibleName(tr("Text"));
    m_area->setTabChangesFocus(false);
    m_area->setAcceptRichText(true);
    buildFormatBar();
    m_readNotice = new QLabel(this);
    m_readNotice->setObjectName(QStringLiteral("ReadNotice"));
    m_readNotice->setWordWrap(true);
    m_readNotice->setContentsMargins(4, 2, 4, 2);
    // Warnings are shown as they stand; characters such as "<" in them are not taken for markup.
    m_readNotice->setTextFormat(Qt::PlainText);
    m_readNotice->hide();
    layout->addWidget(m_formatBar);
    layout->addWidget(m_readNotice);
    layout->addWidget(m_area, 1);

    connect(m_area, &RichTextArea::linkClicked, this, &RichTextBox::linkActivated);
    connect(m_area, &QTextEdit::currentCharFormatChanged, this, &RichTextBox::showCurrentFormat);
    // Slots run in the order they were connected: the link's format has to be gone before
    // showCurrentFormat reads the current format, or the bar would show the link's underline for
    // text that will be typed without it.
    connect(m_area, &QTextEdit::cursorPositionChanged, this, &RichTextBox::leaveLinkAtCursor);
    connect(m_area, &QTextEdit::cursorPositionChanged, this, &RichTextBox::showCurrentFormat);
    // This signal comes from the document, not from the area, so setRtf has to connect it again
    // for each document it puts in.
    connect(m_area->document(), &QTextDocument::modificationChanged, this, &RichTextBox::modifiedChanged);
    // The box starts in view mode. This comes last because setEditable uses both the area and the
    // format bar.
    setEditable(false);
}

void RichTextBox::buildFormatBar()
{
    m_formatBar = new QToolBar(this);
    m_formatBar->setObjectName(QStringLiteral("FormatBar"));
    m_formatBar->setAccessibleName(tr("Formatting"));

    const auto makeButton = [this](const char* objectName, const QString& text, const QString& hint, bool bold,
                                   bool italic, bool underline) {
        auto* button = new QToolButton(m_formatBar);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setText(text);
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->setCheckable(true);
        // A click on a button leaves the keyboard focus in the text; the buttons can still be
        // reached with Tab.
        button->setFocusPolicy(Qt::TabFocus);
        QFont font = button->font();
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        button->setFont(font);
        m_formatBar->addWidget(button);
        return button;
    };

    // A font list asks for the width of 14 "m"s, which pushed the last buttons behind the
    // bar's overflow button at the width a note opens with; its drop-down shows whole names.
    m_fontName = new QFontComboBox(m_formatBar);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->setMaximumWidth(m_fontName->fontMetrics().horizontalAdvance(u'm') * 10);
    m_fontName->setToolTip(tr("Change font of selected text"));
    m_fontName->setAccessibleName(tr("Change font of selected text"));
    m_formatBar->addWidget(m_fontName);

    m_fontSize = new QComboBox(m_formatBar);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setToolTip(tr("Change font size of selected text"));
    m_fontSize->setAccessibleName(tr("Change font size of selected text"));
    m_fontSize->setEditable(true);
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(size));
    m_fontSize->setCurrentText(QStringLiteral("11"));
    m_formatBar->addWidget(m_fontSize);
    m_formatBar->addSeparator();

    m_normal = makeButton("NormalButton", tr("N"), tr("Remove bold, italic and underline"), false, false, false);
    // An action rather than a state, so it never stays pressed.
    m_normal->setCheckable(false);
    m_bold = makeButton("BoldButton", tr("B"), tr("Bold selected text"), true, false, false);
    m_bold->setShortcut(QKeySequence::Bold);
    m_italic = makeButton("ItalicButton", tr("I"), tr("Italicize selected text"), false, true, false);
    m_italic->setShortcut(QKeySequence::Italic);
    m_underline = makeButton("UnderlineButton", tr("U"), tr("Underline selected text"), false, false, true);
    m_underline->setShortcut(QKeySequence::Underline);
    // The link button goes with the character buttons: were the box narrower still, the
    // alignment buttons would be the ones to overflow.
    m_hyperlink =
        makeButton("HyperlinkButton", tr("Link"), tr("Make the selected text a hyperlink"), false, false, true);
    m_hyperlink->setCheckable(false);
    m_formatBar->addSeparator();
    m_alignLeft = makeButton("AlignLeftButton", tr("Left"), tr("Left justify text"), false, false, false);
    m_alignCenter = makeButton("AlignCenterButton", tr("Center"), tr("Center text"), false, false, false);
    m_alignRight = makeButton("AlignRightButton", tr("Right"), tr("Right justify text"), false, false, false);

    // All three properties go in one merge. Font, size, colour and link are not set in the format,
    // so the merge leaves them as they are.
    connect(m_normal, &QToolButton::clicked, this, [this] {
        QTextCharFormat f;
        f.setFontWeight(QFont::Normal);
        f.setFontItalic(false);
        f.setFontUnderline(false);
        mergeFormat(f);
    });
    connect(m_hyperlink, &QToolButton::clicked, this, &RichTextBox::insertHyperlink);

    // The argument is the state after the click, so a button that showed bold now asks for normal
    // weight.
    connect(m_bold, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(m_italic, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    connect(m_underline, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    connect(m_fontName, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{family});
        mergeFormat(f);
    });
    // The field is editable, so it can hold anything: "10.5" is applied, while "abc" or "0" leaves
    // the text unchanged.
    connect(m_fontSize, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        if (!ok || size < 1 || size > 1638)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeFormat(f);
    });
    connect(m_alignLeft, &QToolButton::clicked, this, [this] { applyAlignment(Qt::AlignLeft); });
    connect(m_alignCenter, &QToolButton::clicked, this, [this] { applyAlignment(Qt::AlignHCenter); });
    connect(m_alignRight, &QToolButton::clicked, this, [this] { applyAlignment(Qt::AlignRight); });
}

// Changes just the properties set in `format`. Without a selection the word at the cursor is
// changed through a copy of the cursor, so the user sees no selection appear.
void RichTextBox::mergeFormat(const QTextCharFormat& format)
{
    QTextCursor cursor = m_area->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // Sets the format for what is typed next as well; with no word at the cursor this is the only
    // effect. The focus then returns to the text, since the font boxes take it.
    m_area->mergeCurrentCharFormat(format);
    m_area->setFocus();
}

void RichTextBox::insertHyperlink()
{
    if (!isEditable())
        return;
    TQVRDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FrmHyperlink"));
    dialog.setWindowTitle(tr("Hyperlink"));
    // Starts with the address of the link at the cursor, so an existing link can be edited.
    // Emptying the field and pressing OK removes the link; an address of blanks counts as empty
    // after trimming. Cancel changes nothing.
    auto* address = new QLineEdit(m_area->textCursor().charFormat().anchorHref(), &dialog);
    address->setObjectName(QStringLiteral("EdAddress"));
    auto* label = new QLabel(tr("&Address:"), &dialog);
    label->setBuddy(address);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(address);
    layout->addWidget(okCancelButtons(&dialog, [&dialog] { dialog.accept(); }));
    dialog.setMinimumWidth(360);
    if (dialog.exec() == QDialog::Accepted)
        applyLink(address->text().trimmed());
}

// One format serves both directions: with an address it sets anchor, underline and blue, without
// one it sets the opposite values explicitly, because a merge cannot take away properties that are
// merely left out. An empty address with no selection and no word changes nothing.
void RichTextBox::applyLink(const QString& address)
{
    QTextCharFormat f;
    f.setAnchor(!address.isEmpty());
    f.setAnchorHref(address);
    f.setFontUnderline(!address.isEmpty());
    f.setForeground(address.isEmpty() ? m_area->palette().text() : QBrush(QColor(0, 0, 255)));
    QTextCursor cursor = m_area->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(f);
    } else if (!address.isEmpty()) {
        // Starts from the format at the cursor, so the inserted address keeps the font and size of
        // the text around it.
        QTextCharFormat linked = cursor.charFormat();
        linked.merge(f);
        cursor.insertText(address, linked);
        // Typing on after the new link writes plain text.
        QTextCharFormat plain = cursor.charFormat();
        plain.setAnchor(false);
        plain.setAnchorHref(QString());
        plain.setFontUnderline(false);
        plain.setForeground(m_area->palette().text());
        // The cursor is placed first and the plain format set after it, because placing the cursor
        // brings in the format of the link just inserted.
        m_area->setTextCursor(cursor);
        m_area->setCurrentCharFormat(plain);
    }
    m_area->setFocus();
}

// QTextEdit types with the format of the character before the cursor (after it at the start
// of a paragraph): at a link's edge the text typed, and the paragraph Enter opens, would
// join the link. Only between two characters of the same link does typing edit it.
void RichTextBox::leaveLinkAtCursor()
{
    const QTextCursor cursor = m_area->textCursor();
    // With a selection, setCurrentCharFormat would restyle the selected text and so strip links
    // from it.
    if (m_area->isReadOnly() || cursor.hasSelection())
        return;
    QTextCharFormat format = m_area->currentCharFormat();
    if (!format.isAnchor())
        return;
    const QTextBlock block = cursor.block();
    const int position = cursor.position();
    // The block's length counts its paragraph separator, hence the - 1. A paragraph at position 10
    // with 7 characters has length 8, so positions 11 to 16 lie between two characters; 10 and 17
    // are its edges, where the link is always left.
    if (position > block.position() && position < block.position() + block.length() - 1) {
        QTextCursor before(block);
        before.setPosition(position); // the format of the character before
        QTextCursor after(block);
        after.setPosition(position + 1); // the format of the character after
        // Comparing addresses, not just the anchor flag, also separates two different links that
        // touch.
        if (after.charFormat().isAnchor() && after.charFormat().anchorHref() == before.charFormat().anchorHref())
            return;
    }
    // The link's look goes with it (setUnderlineStyle sets the older FontUnderline too).
    for (const QTextFormat::Property property :
         {QTextFormat::AnchorHref, QTextFormat::AnchorName, QTextFormat::IsAnchor, QTextFormat::TextUnderlineStyle,
          QTextFormat::FontUnderline, QTextFormat::ForegroundBrush})
        format.clearProperty(property);
    m_area->setCurrentCharFormat(format);
}

void RichTextBox::applyAlignment(Qt::Alignment alignment)
{
    // Changing the alignment does not by itself refresh the bar, and a click on a button already
    // checked has just unchecked it. The refresh puts all three buttons right.
    m_area->setAlignment(alignment);
    showCurrentFormat();
    m_area->setFocus();
}

// Setting the controls here does not format the text in turn: the bar listens to clicked and
// textActivated, which are sent for the user's actions and not for setChecked, setCurrentFont or
// setCurrentText.
void RichTextBox::showCurrentFormat()
{
    const QTextCharFormat f = m_area->currentCharFormat();
    m_bold->setChecked(f.fontWeight() >= QFont::DemiBold);
    m_italic->setChecked(f.fontItalic());
    m_underline->setChecked(f.fontUnderline());
    const QFont font = f.font();
    m_fontName->setCurrentFont(font);
    // A font sized in pixels has a point size of -1; the box then keeps what it showed.
    if (font.pointSizeF() > 0)
        m_fontSize->setCurrentText(QString::number(font.pointSizeF()));
    const Qt::Alignment align = m_area->alignment() & Qt::AlignHorizontal_Mask;
    m_alignCenter->setChecked(align & Qt::AlignHCenter);
    m_alignRight->setChecked(align & Qt::AlignRight);
    // Left stands for whatever is neither centred nor right, so justified paragraphs show as left
    // too.
    m_alignLeft->setChecked(!(align & (Qt::AlignHCenter | Qt::AlignRight)));
}

void RichTextBox::setRtf(const QByteArray& rtf)
{
    // Read into a document of its own, then shown: the text area lays a new document out a
    // part at a time while the window goes on working, where a document refilled in place is
    // laid out all at once (half a minute for a note of megabytes).
    auto* document = new QTextDocument(this);
    m_readWarnings.clear();
    if (looksLikeRtf(rtf)) {
        m_readWarnings = readRtf(rtf, *document).warnings;
    } else {
        const QString text = QString::fromUtf8(rtf);
        // One line over the limit sends the whole text through the reader; a line of exactly the
        // limit still takes the plain path below.
        if (longestLine(text) > kMaxParagraphChars) {
            // Goes through the reader, which splits what Qt could not lay out.
            const QFont font = m_area->font();
            m_readWarnings = readRtf(plainTextToRtf(text, font.family(), 12), *document).warnings;
        } else {
            document->setDefaultFont(m_area->font());
            document->setPlainText(text);
        }
    }
    // Undo must not be able to take the loaded text away again.
    document->clearUndoRedoStacks();
    document->setModified(false);

    QTextDocument* previous = m_area->document();
    // Both facts are read before setDocument, which may delete the previous document.
    const bool previousIsOurs = previous->parent() == this; // the area deletes its own first one
    const bool wasModified = previous->isModified();
    previous->disconnect(this);
    m_area->setDocument(document);
    connect(document, &QTextDocument::modificationChanged, this, &RichTextBox::modifiedChanged);
    if (previousIsOurs)
        delete previous;
    // The new document was marked unmodified before it was connected, so it sent nothing.
    // Listeners that last heard "modified" are told here.
    if (wasModified)
        Q_EMIT modifiedChanged(false);

    m_readNotice->setText(m_readWarnings.join(u' '));
    m_readNotice->setVisible(!m_readWarnings.isEmpty());
    m_area->moveCursor(QTextCursor::Start);
    // A new document's cursor may already be at the start, in which case no move is reported, so a
    // link opening the text is handled here directly.
    leaveLinkAtCursor();
}

QStringList RichTextBox::readWarnings() const
{
    return m_readWarnings;
}

// Written afresh from the document, not kept from the load: a text loaded as plain text comes back
// as RTF.
QByteArray RichTextBox::rtf() const
{
    return writeRtf(*m_area->document());
}

QString RichTextBox::plainText() const
{
    return m_area->toPlainText();
}

void RichTextBox::setEditable(bool editable)
{
    m_area->setReadOnly(!editable);
    // setReadOnly chooses interaction flags itself, so these have to be set after it.
    m_area->setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::TextBrowserInteraction);
    m_formatBar->setEnabled(editable);
    // Switching to editing does not move the cursor, so a cursor resting at a link's edge has to
    // be dealt with here. In view mode the call returns at once.
    leaveLinkAtCursor();
}

bool RichTextBox::isEditable() const
{
    return !m_area->isReadOnly();
}

void RichTextBox::setFormatBarVisible(bool visible)
{
    m_formatBar->setVisible(visible);
}

bool RichTextBox::isFormatBarVisible() const
{
    // Asks for the bar's own setting: isVisible would answer false as long as the window around it
    // is not shown.
    return !m_formatBar->isHidden();
}

bool RichTextBox::isModified() const
{
    return m_area->document()->isModified();
}

void RichTextBox::setModified(bool modified)
{
    // A real change of the flag comes back through the document as modifiedChanged; setting the
    // same value again sends nothing.
    m_area->document()->setModified(modified);
}

// The pointer holds until the next setRtf, which deletes the document it replaces, so callers
// should fetch it again after a load.
QTextDocument* RichTextBox::document() const
{
    return m_area->document();
}

QTextEdit* RichTextBox::textArea() const
{
    return m_area;
}

} // namespace qvr
