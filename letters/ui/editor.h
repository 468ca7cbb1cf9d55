#pragma once

#include "ui/qvr_dialog.h"

#include <QString>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPrinter;
class QStatusBar;
class QTextCharFormat;
class QToolBar;
class QToolButton;
class SpellHighlighter;
class TQVRPlace;

namespace qvr {
class PageTextEdit;
class Table;
class TextRuler;
class TFrmFindReplace;
} // namespace qvr

// The letter editor: one window for every rich-text document of the letters (account and
// master letters, batch templates, print forms, headers and footers). The caller makes
// the record to edit current in its table, sets EditorMode, the data field and the status
// text, and runs the window modally: Accepted after "Save", Rejected otherwise. The mode
// decides whether the letter is merged on opening, printed at once, and how the save
// question reads (letters/letter_editing.h).
class TFrmEditor : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmEditor(QWidget* parent = nullptr);
    ~TFrmEditor() override;

    // DSLetter: the table whose current record holds the document.
    void setDataSource(qvr::Table* table);
    // "LETTER" unless changed.
    void setDataField(const QString& field);
    void setStatusText(const QString& text);

    qvr::PageTextEdit* textArea() const { return DBRichText1; }
    QMenuBar* menuBar() const { return MainMenu; }
    QStatusBar* statusBar() const { return StatusBar1; }

    // Shows the print dialog for `printer` (page range preset 1..pageCount); true when the
    // user confirmed it. Tests put a function here that prints to a file instead.
    using PrintDialogFunction = bool (*)(QPrinter& printer, int pageCount, QWidget* parent);
    static PrintDialogFunction PrintDialog;

    // The commands, by the names of their menu items.
    void Save();
    void Cancel();
    // Asks for the printer and prints; false when cancelled or when printing failed.
    bool Print();
    void InsertKeyword();
    void PageSetup();
    void ParagraphSettings();
    void FontSettings();
    void InsertGraphic();
    void InsertText();
    void ExportLetter();
    void InsertPageBreak();
    void Find(bool replace);
    void SpellCheck();
    void SetZoom(int percent);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildFormatBar();
    void buildContextMenu();
    void open();
    bool loadDocument();
    void applyBarSettings();
    void prepareSpelling();
    void saveBarSettings();
    void showCurrentFormat();
    void mergeFormat(const QTextCharFormat& format);
    void setAlignment(Qt::Alignment alignment);
    void textChanged();
    void markModified();
    void applyNewLetterMargins();
    bool askToClose();
    QString settingsFile() const;
    QAction* action(const char* name, const QString& text, const QString& hint = {});

    qvr::Table* m_table = nullptr;
    QString m_field = QStringLiteral("LETTER");
    QString m_statusText;
    bool m_opened = false;
    bool m_loading = false;
    // Save or Cancel decided how the window ends: no question on the way out.
    bool m_decided = false;

    QMenuBar* MainMenu;
    QToolBar* ToolBar1;
    QWidget* Separator1;
    QToolBar* FormatBar1;
    qvr::TextRuler* Ruler1;
    qvr::PageTextEdit* DBRichText1;
    QStatusBar* StatusBar1;
    QLabel* StatusHint;
    QLabel* StatusText;
    QMenu* MnuFile = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MnuPageSetup = nullptr;
    QAction* PupPageSettings = nullptr;
    QAction* MnuToolbar = nullptr;
    QAction* MnuFormatBar = nullptr;
    QAction* MnuRuler = nullptr;
    QAction* MnuStatusBar = nullptr;
    QAction* MnuSpellAsYouType = nullptr;
    QActionGroup* m_zoomGroup = nullptr;
    QToolButton* BtnBold = nullptr;
    QToolButton* BtnItalic = nullptr;
    QToolButton* BtnUnderline = nullptr;
    QToolButton* BtnLeft = nullptr;
    QToolButton* BtnCenter = nullptr;
    QToolButton* BtnRight = nullptr;
    QFontComboBox* CbFontName = nullptr;
    QComboBox* CbFontSize = nullptr;
    QToolButton* BtnColor = nullptr;
    qvr::TFrmFindReplace* m_find = nullptr;
    SpellHighlighter* Highlighter1;
    TQVRPlace* Placement1;
};

// Runs the editor modally on `field` of the current record of `table` in `mode`, the
// hourglass shown while it is built; returns how it closed.
int RunEditor(QWidget* parent, int mode, qvr::Table& table, const QString& field, const QString& statusText);

// Lets the windows below the letters (configuration, account groups) open this editor on
// their header and footer fields (ui/document_editor.h).
void InstallLetterEditor();
