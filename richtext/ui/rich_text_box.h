#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

class QActionGroup;
class QComboBox;
class QLabel;
class QFontComboBox;
class QTextCharFormat;
class QToolBar;
class QToolButton;

namespace qvr {

class RichTextArea;

// A rich-text box for notes, notices and agency texts: RTF in and out, a view mode and
// an edit mode, a small formatting bar, and links that open with one click. The box only
// reports a clicked link (linkActivated); how it is opened is the caller's business.
class RichTextBox : public QWidget {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // Loads RTF, or plain text when the data is not RTF; clears the modified flag. What the
    // reader repaired or changed (a picture left out, a long paragraph split) is shown in a
    // line above the text until the next load.
    void setRtf(const QByteArray& rtf);
    QStringList readWarnings() const;
    QByteArray rtf() const;
    QString plainText() const;

    void setEditable(bool editable);
    bool isEditable() const;
    void setFormatBarVisible(bool visible);
    bool isFormatBarVisible() const;

    bool isModified() const;
    void setModified(bool modified);

    // The document shown; setRtf puts a new one in its place.
    QTextDocument* document() const;
    QTextEdit* textArea() const;

    // Asks for a link address ("FrmHyperlink") and applies it with applyLink.
    void insertHyperlink();
    // Makes the selection (or the word at the cursor) a link to `address`, or plain text
    // again when the address is empty; with no word there, inserts the address itself.
    void applyLink(const QString& address);

Q_SIGNALS:
    void linkActivated(const QString& url);
    void modifiedChanged(bool modified);

private:
    void buildFormatBar();
    void mergeFormat(const QTextCharFormat& format);
    void showCurrentFormat();
    void applyAlignment(Qt::Alignment alignment);
    void leaveLinkAtCursor();

    RichTextArea* m_area = nullptr;
    QLabel* m_readNotice = nullptr;
    QStringList m_readWarnings;
    QToolBar* m_formatBar = nullptr;
    QToolButton* m_normal = nullptr;
    QToolButton* m_bold = nullptr;
    QToolButton* m_italic = nullptr;
    QToolButton* m_underline = nullptr;
    QFontComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QToolButton* m_alignLeft = nullptr;
    QToolButton* m_alignCenter = nullptr;
    QToolButton* m_alignRight = nullptr;
    QToolButton* m_hyperlink = nullptr;
};

// The text area of RichTextBox: a QTextEdit that reports a link clicked without a drag,
// in both modes (QTextEdit itself follows links only when read-only, and never reports them).
class RichTextArea : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextArea(QWidget* parent = nullptr);

Q_SIGNALS:
    void linkClicked(const QString& url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_pressedLink;
    QPoint m_pressedAt;
};

} // namespace qvr
