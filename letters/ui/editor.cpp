#include "letters/ui/editor.h"

#include "letters/letter_editing.h"
#include "letters/merge_keywords.h"
#include "letters/spell_checker.h"
#include "letters/ui/account_letter_editor.h"
#include "letters/ui/add_keyword.h"
#include "letters/ui/auto_correct.h"
#include "letters/ui/spell_dialog.h"
#include "letters/ui/spell_highlighter.h"

#include "accounts/ui/letter_commands.h"
#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table.h"
#include "richtext/code_page.h"
#include "richtext/page_layout.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/ui/page_view.h"
#include "richtext/ui/text_dialogs.h"
#include "ui/document_editor.h"
#include "ui/qvr_place.h"
#include "ui/wait_cursor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

using namespace qvr;

namespace {

constexpr int kStatusPanelWidth = 300;
const QString kDefaultFont = QStringLiteral("Arial");
constexpr int kDefaultFontSize = 11;
constexpr int kZooms[] = {50, 75, 100, 125, 150, 200};

// The sixteen colours of the colour button.
const QColor kColors[16] = {Qt::black,         QColor(128, 0, 0), QColor(0, 128, 0),   QColor(128, 128, 0),
                            QColor(0, 0, 128), QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
                            QColor(192, 192, 192), Qt::red,       QColor(0, 255, 0),   Qt::yellow,
                            Qt::blue,          Qt::magenta,       Qt::cyan,            Qt::white};

bool runPrintDialog(QPrinter& printer, int pageCount, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

// An alignment picture: four lines set as the alignment sets text.
QIcon alignmentIcon(Qt::Alignment alignment)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    const int widths[] = {14, 9, 14, 7};
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        const int x = alignment == Qt::AlignLeft ? 1 : alignment == Qt::AlignRight ? 15 - w : (16 - w) / 2;
        painter.drawLine(x, 3 + i * 3, x + w - 1, 3 + i * 3);
    }
    return QIcon(pixmap);
}

QIcon colorIcon(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

} // namespace

TFrmEditor::PrintDialogFunction TFrmEditor::PrintDialog = runPrintDialog;

TFrmEditor::TFrmEditor(QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                             Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmEditor"));
    setWindowTitle(QStringLiteral("Quorvane Editor"));
    setSizeGripEnabled(true);
    EditorMode = kEditAccountLetter;
    EditorPrinted = false;

    DBRichText1 = new PageTextEdit(this);
    DBRichText1->setObjectName(QStringLiteral("DBRichText1"));
    QFont font(kDefaultFont);
    font.setPointSize(kDefaultFontSize);
    DBRichText1->document()->setDefaultFont(font);
    DBRichText1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBRichText1->installEventFilter(this);
    Ruler1 = new TextRuler(DBRichText1, this);
    Highlighter1 = new SpellHighlighter(DBRichText1->document());
    AutoCorrector::attach(DBRichText1);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Separator1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    Separator1 = separator;
    FormatBar1 = new QToolBar(this);
    FormatBar1->setObjectName(QStringLiteral("FormatBar1"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusHint = new QLabel(StatusBar1);
    StatusHint->setObjectName(QStringLiteral("StatusHint"));
    StatusText = new QLabel(StatusBar1);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    for (QLabel* panel : {StatusHint, StatusText}) {
        panel->setFixedWidth(kStatusPanelWidth);
        panel->setTextFormat(Qt::PlainText);
        StatusBar1->addWidget(panel);
    }

    buildActions();
    buildMenus();
    buildToolBar();
    buildFormatBar();
    buildContextMenu();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(ToolBar1);
    layout->addWidget(Separator1);
    layout->addWidget(FormatBar1);
    layout->addWidget(Ruler1);
    layout->addWidget(DBRichText1, 1);
    layout->addWidget(StatusBar1);
    setMinimumSize(560, 360);
    resize(900, 700);

    connect(DBRichText1->document(), &QTextDocument::contentsChanged, this, &TFrmEditor::textChanged);
    connect(DBRichText1, &QTextEdit::currentCharFormatChanged, this, &TFrmEditor::showCurrentFormat);
    connect(DBRichText1, &QTextEdit::cursorPositionChanged, this, &TFrmEditor::showCurrentFormat);
    connect(Ruler1, &TextRuler::paragraphChanged, this, &TFrmEditor::markModified);

    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setEntry(QStringLiteral("FrmEditor"));
}

TFrmEditor::~TFrmEditor()
{
    if (m_opened && !printsAtOnce(EditorMode)) {
        Placement1->SavePlacement();
        saveBarSettings();
    }
}

void TFrmEditor::setDataSource(Table* table)
{
    m_table = table;
    if (table && table->connection())
        Placement1->setIniFileName(settingsFile());
}

void TFrmEditor::setDataField(const QString& field)
{
    m_field = field;
}

void TFrmEditor::setStatusText(const QString& text)
{
    m_statusText = text;
    StatusText->setText(text);
}

QString TFrmEditor::settingsFile() const
{
    return m_table && m_table->connection()
               ? UserSettings::filePath(m_table->connection()->dataFolder(), SessionSettingsNo())
               : QString();
}

QAction* TFrmEditor::action(const char* name, const QString& text, const QString& hint)
{
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    // The shortcuts work wherever the focus is in the window, the text area included.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    return a;
}

void TFrmEditor::buildActions()
{
    const auto on = [this](QAction* a, auto slot) { connect(a, &QAction::triggered, this, slot); };
    QAction* a = action("MnuSave", QStringLiteral("&Save Changes to Letter"), QStringLiteral("Save letter and close editor"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    on(a, [this] { Save(); });
    on(action("MnuCancel", QStringLiteral("&Cancel Changes to Letter"), QStringLiteral("Cancel changes and close editor")),
       [this] { Cancel(); });
    on(action("MnuInsertGraphic", QStringLiteral("Insert &Graphic..."), QStringLiteral("Insert a picture")),
       [this] { InsertGraphic(); });
    on(action("MnuInsertText", QStringLiteral("&Insert &Text..."), QStringLiteral("Insert another document")),
       [this] { InsertText(); });
    on(action("MnuExport", QStringLiteral("&Export Letter to File..."), QStringLiteral("Save the letter as a file")),
       [this] { ExportLetter(); });
    a = action("MnuPrint", QStringLiteral("&Print..."), QStringLiteral("Print letter"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    on(a, [this] { Print(); });
    MnuPageSetup = action("MnuPageSetup", QStringLiteral("Page Set&up..."), QStringLiteral("Paper and margins"));
    on(MnuPageSetup, [this] { PageSetup(); });
    on(action("MnuExit", QStringLiteral("E&xit"), QStringLiteral("Close the editor")), [this] { close(); });

    a = action("MnuUndo", QStringLiteral("&Undo"), QStringLiteral("Undo"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    on(a, [this] { DBRichText1->undo(); });
    a = action("MnuCut", QStringLiteral("Cu&t"), QStringLiteral("Cut selected text"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    on(a, [this] { DBRichText1->cut(); });
    a = action("MnuCopy", QStringLiteral("&Copy"), QStringLiteral("Copy selected text"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    on(a, [this] { DBRichText1->copy(); });
    a = action("MnuPaste", QStringLiteral("&Paste"), QStringLiteral("Paste from clipboard"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    on(a, [this] {
        DBRichText1->paste();
        markModified();
        applyNewLetterMargins();
    });
    a = action("MnuSelectAll", QStringLiteral("&Select All"), QStringLiteral("Select the whole letter"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    on(a, [this] { DBRichText1->selectAll(); });
    a = action("MnuFind", QStringLiteral("&Find"), QStringLiteral("Find Text"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    on(a, [this] { Find(false); });
    a = action("MnuReplace", QStringLiteral("R&eplace..."), QStringLiteral("Replace Text"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    on(a, [this] { Find(true); });
    on(action("MnuSpellCheck", QStringLiteral("Spell Check..."), QStringLiteral("Spell Check Letter")),
       [this] { SpellCheck(); });

    a = action("MnuKeyword", QStringLiteral("&Keyword..."), QStringLiteral("Insert a Keyword"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    on(a, [this] { InsertKeyword(); });
    on(action("MnuPageBreak", QStringLiteral("&Page Break"), QStringLiteral("Start a new page here")),
       [this] { InsertPageBreak(); });
    on(action("MnuFont", QStringLiteral("&Font..."), QStringLiteral("Font of the selected text")),
       [this] { FontSettings(); });
    on(action("MnuParagraph", QStringLiteral("&Paragraph..."), QStringLiteral("Indents and spacing of the paragraph")),
       [this] { ParagraphSettings(); });

    const auto bar = [this](const char* name, const QString& text) {
        QAction* item = action(name, text);
        item->setCheckable(true);
        item->setChecked(true);
        return item;
    };
    MnuToolbar = bar("MnuToolbar", QStringLiteral("&Toolbar"));
    MnuFormatBar = bar("MnuFormatBar", QStringLiteral("&Format Bar"));
    MnuRuler = bar("MnuRuler", QStringLiteral("&Ruler"));
    MnuStatusBar = bar("MnuStatusBar", QStringLiteral("&Status Bar"));
    MnuSpellAsYouType = bar("MnuSpellAsYouType", QStringLiteral("Check Spelling As You T&ype"));
    MnuSpellAsYouType->setStatusTip(QStringLiteral("Underline unknown words while typing"));
    connect(MnuSpellAsYouType, &QAction::toggled, this, [this](bool v) { Highlighter1->setEnabled(v); });
    connect(MnuToolbar, &QAction::toggled, this, [this](bool v) {
        ToolBar1->setVisible(v);
        Separator1->setVisible(v);
    });
    connect(MnuFormatBar, &QAction::toggled, FormatBar1, &QWidget::setVisible);
    connect(MnuRuler, &QAction::toggled, Ruler1, &QWidget::setVisible);
    connect(MnuStatusBar, &QAction::toggled, StatusBar1, &QWidget::setVisible);

    m_zoomGroup = new QActionGroup(this);
    for (int zoom : kZooms) {
        QAction* z = action(QStringLiteral("MnuZoom%1").arg(zoom).toLatin1().constData(), QStringLiteral("%1%").arg(zoom));
        z->setCheckable(true);
        z->setChecked(zoom == 100);
        z->setData(zoom);
        m_zoomGroup->addAction(z);
        on(z, [this, zoom] { SetZoom(zoom); });
    }
}

void TFrmEditor::buildMenus()
{
    const auto a = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    MnuFile = MainMenu->addMenu(QStringLiteral("&File"));
    MnuFile->setObjectName(QStringLiteral("MnuFileMenu"));
    MnuFile->addActions({a("MnuSave"), a("MnuCancel")});
    MnuFile->addSeparator();
    MnuFile->addActions({a("MnuInsertGraphic"), a("MnuInsertText"), a("MnuExport")});
    MnuFile->addSeparator();
    MnuFile->addActions({a("MnuPrint"), MnuPageSetup});
    MnuFile->addSeparator();
    MnuFile->addAction(a("MnuExit"));
    // Headers and footers have no page of their own.
    connect(MnuFile, &QMenu::aboutToShow, this, [this] { MnuPageSetup->setVisible(EditorMode != kEditHeaderFooter); });

    QMenu* edit = MainMenu->addMenu(QStringLiteral("&Edit"));
    edit->addActions({a("MnuUndo")});
    edit->addSeparator();
    edit->addActions({a("MnuCut"), a("MnuCopy"), a("MnuPaste"), a("MnuSelectAll")});
    edit->addSeparator();
    edit->addActions({a("MnuFind"), a("MnuReplace")});
    edit->addSeparator();
    edit->addAction(a("MnuSpellCheck"));

    QMenu* view = MainMenu->addMenu(QStringLiteral("&View"));
    QMenu* zoom = view->addMenu(QStringLiteral("&Zooming"));
    zoom->addActions(m_zoomGroup->actions());
    view->addSeparator();
    view->addActions({MnuToolbar, MnuFormatBar, MnuRuler, MnuStatusBar});
    view->addSeparator();
    view->addAction(MnuSpellAsYouType);

    QMenu* insert = MainMenu->addMenu(QStringLiteral("&Insert"));
    insert->addActions({a("MnuKeyword"), a("MnuPageBreak")});

    QMenu* format = MainMenu->addMenu(QStringLiteral("&Format"));
    format->addActions({a("MnuFont"), a("MnuParagraph")});
}

void TFrmEditor::buildToolBar()
{
    ToolBar1->setIconSize(QSize(20, 20));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto button = [this](const char* action, const char* name, const QString& hint, QStyle::StandardPixmap icon,
                               const QString& text = {}) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(findChild<QAction*>(QString::fromLatin1(action)));
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setAccessibleName(hint);
        if (text.isEmpty()) {
            b->setIcon(style()->standardIcon(icon));
        } else {
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setText(text);
        }
        ToolBar1->addWidget(b);
        return b;
    };
    button("MnuSave", "BtnSave", QStringLiteral("Save letter and close editor"), QStyle::SP_DialogSaveButton);
    ToolBar1->addSeparator();
    button("MnuCut", "BtnCut", QStringLiteral("Cut selected text"), QStyle::SP_CustomBase, QStringLiteral("Cut"));
    button("MnuCopy", "BtnCopy", QStringLiteral("Copy selected text"), QStyle::SP_CustomBase, QStringLiteral("Copy"));
    button("MnuPaste", "BtnPaste", QStringLiteral("Paste from clipboard"), QStyle::SP_CustomBase,
           QStringLiteral("Paste"));
    ToolBar1->addSeparator();
    button("MnuPrint", "BtnPrint", QStringLiteral("Print letter"), QStyle::SP_CustomBase, QStringLiteral("Print"));
    button("MnuReplace", "BtnReplace", QStringLiteral("Replace Text"), QStyle::SP_CustomBase,
           QStringLiteral("Replace"));
    button("MnuKeyword", "BtnKeyword", QStringLiteral("Insert a Keyword"), QStyle::SP_CustomBase,
           QStringLiteral("Keyword"));
    button("MnuFind", "BtnFind", QStringLiteral("Find Text"), QStyle::SP_CustomBase, QStringLiteral("Find"));
    button("MnuSpellCheck", "BtnSpell", QStringLiteral("Spell Check Letter"), QStyle::SP_CustomBase,
           QStringLiteral("Spelling"));
    ToolBar1->addSeparator();
    button("MnuUndo", "BtnUndo", QStringLiteral("Undo"), QStyle::SP_ArrowBack);
}

void TFrmEditor::buildFormatBar()
{
    const auto toggle = [this](const char* name, const QString& hint, const QString& text, const QIcon& icon = {}) {
        auto* b = new QToolButton(FormatBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setAccessibleName(hint);
        b->setFocusPolicy(Qt::TabFocus);
        if (icon.isNull())
            b->setText(text);
        else
            b->setIcon(icon);
        return b;
    };
    CbFontName = new QFontComboBox(FormatBar1);
    CbFontName->setObjectName(QStringLiteral("CbFontName"));
    CbFontName->setToolTip(QStringLiteral("Change font of selected text"));
    CbFontName->setStatusTip(CbFontName->toolTip());
    CbFontName->setFontFilters(QFontComboBox::ScalableFonts);
    CbFontName->setMaximumWidth(200);
    CbFontName->setCurrentFont(QFont(kDefaultFont));
    CbFontSize = new QComboBox(FormatBar1);
    CbFontSize->setObjectName(QStringLiteral("CbFontSize"));
    CbFontSize->setToolTip(QStringLiteral("Change font size of selected text"));
    CbFontSize->setStatusTip(CbFontSize->toolTip());
    CbFontSize->setEditable(true);
    CbFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        CbFontSize->addItem(QString::number(size));
    CbFontSize->setCurrentText(QString::number(kDefaultFontSize));
    CbFontSize->setMinimumContentsLength(3);
    BtnColor = new QToolButton(FormatBar1);
    BtnColor->setObjectName(QStringLiteral("BtnColor"));
    BtnColor->setToolTip(QStringLiteral("Change color of selected text"));
    BtnColor->setStatusTip(BtnColor->toolTip());
    BtnColor->setPopupMode(QToolButton::InstantPopup);
    BtnColor->setIcon(colorIcon(Qt::black));
    auto* colors = new QMenu(BtnColor);
    for (const QColor& color : kColors) {
        QAction* c = colors->addAction(colorIcon(color), color.name());
        connect(c, &QAction::triggered, this, [this, color] {
            QTextCharFormat f;
            f.setForeground(color);
            mergeFormat(f);
        });
    }
    BtnColor->setMenu(colors);

    QFont boldFont = font();
    boldFont.setBold(true);
    BtnBold = toggle("BtnBold", QStringLiteral("Bold selected text"), QStringLiteral("B"));
    BtnBold->setFont(boldFont);
    QFont italicFont = font();
    italicFont.setItalic(true);
    BtnItalic = toggle("BtnItalic", QStringLiteral("Italicize selected text"), QStringLiteral("I"));
    BtnItalic->setFont(italicFont);
    QFont underlineFont = font();
    underlineFont.setUnderline(true);
    BtnUnderline = toggle("BtnUnderline", QStringLiteral("Underline selected text"), QStringLiteral("U"));
    BtnUnderline->setFont(underlineFont);
    BtnLeft = toggle("BtnLeft", QStringLiteral("Left justify text"), {}, alignmentIcon(Qt::AlignLeft));
    BtnCenter = toggle("BtnCenter", QStringLiteral("Center text"), {}, alignmentIcon(Qt::AlignHCenter));
    BtnRight = toggle("BtnRight", QStringLiteral("Right justify text"), {}, alignmentIcon(Qt::AlignRight));
    BtnLeft->setChecked(true);

    FormatBar1->addWidget(CbFontName);
    FormatBar1->addWidget(CbFontSize);
    FormatBar1->addWidget(BtnColor);
    FormatBar1->addSeparator();
    for (QToolButton* b : {BtnBold, BtnItalic, BtnUnderline})
        FormatBar1->addWidget(b);
    FormatBar1->addSeparator();
    for (QToolButton* b : {BtnLeft, BtnCenter, BtnRight})
        FormatBar1->addWidget(b);

    connect(BtnBold, &QToolButton::clicked, this, [this](bool v) {
        QTextCharFormat f;
        f.setFontWeight(v ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(BtnItalic, &QToolButton::clicked, this, [this](bool v) {
        QTextCharFormat f;
        f.setFontItalic(v);
        mergeFormat(f);
    });
    connect(BtnUnderline, &QToolButton::clicked, this, [this](bool v) {
        QTextCharFormat f;
        f.setFontUnderline(v);
        mergeFormat(f);
    });
    connect(BtnLeft, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignLeft); });
    connect(BtnCenter, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignHCenter); });
    connect(BtnRight, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignRight); });
    connect(CbFontName, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    connect(CbFontSize, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        if (!ok || size < 1 || size > 1638) {
            showCurrentFormat();
            return;
        }
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeFormat(f);
    });
}

void TFrmEditor::buildContextMenu()
{
    const auto a = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({a("MnuCut"), a("MnuCopy"), a("MnuPaste"), a("MnuSelectAll")});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({a("MnuSave"), a("MnuCancel")});
    PopupMenu1->addSeparator();
    QAction* keywords = PopupMenu1->addAction(QStringLiteral("Insert &Keywords..."), this, [this] { InsertKeyword(); });
    keywords->setObjectName(QStringLiteral("PupKeywords"));
    keywords->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    PupPageSettings = PopupMenu1->addAction(QStringLiteral("Page Settings..."), this, [this] { PageSetup(); });
    PupPageSettings->setObjectName(QStringLiteral("PupPageSettings"));
    PopupMenu1->addAction(QStringLiteral("Paragraph Settings..."), this, [this] { ParagraphSettings(); })
        ->setObjectName(QStringLiteral("PupParagraph"));
    PopupMenu1->addAction(QStringLiteral("Spell Check Letter..."), this, [this] { SpellCheck(); })
        ->setObjectName(QStringLiteral("PupSpellCheck"));
    connect(DBRichText1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PupPageSettings->setVisible(EditorMode != kEditHeaderFooter);
        PopupMenu1->exec(DBRichText1->viewport()->mapToGlobal(pos));
    });
}

// ---------------------------------------------------------------------------------------
// Opening and closing

void TFrmEditor::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    open();
}

void TFrmEditor::open()
{
    QApplication::restoreOverrideCursor();
    applyBarSettings();
    prepareSpelling();
    m_loading = true;
    const bool loaded = loadDocument();
    if (loaded && mergesOnOpening(EditorMode)) {
        MergeLetter(*DBRichText1->document());
        if (EditorMode == kNewAccountLetter)
            applyNewLetterMargins();
    }
    m_loading = false;
    if (!loaded) {
        m_decided = true;
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
        return;
    }
    if (printsAtOnce(EditorMode)) {
        // Printed as merged, never stored: the window closes with Cancel either way.
        QTimer::singleShot(100, this, [this] {
            Print();
            Cancel();
        });
        return;
    }
    Placement1->PlaceOnOpen();
    if (m_table->state() == Table::State::Browse && !m_table->edit()) {
        error(QStringLiteral("The letter cannot be edited now: %1").arg(m_table->lastError()));
        m_decided = true;
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
        return;
    }
    // The merge alone is no change of the user's; nor is there anything before it to undo.
    DBRichText1->document()->clearUndoRedoStacks();
    DBRichText1->document()->setModified(false);
    EditorModified = false;
    DBRichText1->moveCursor(QTextCursor::Start);
    DBRichText1->setFocus();
}

bool TFrmEditor::loadDocument()
{
    if (!m_table || !m_table->isOpen() || m_table->isEmpty()) {
        error(QStringLiteral("There is no letter to open."));
        return false;
    }
    const FieldRef field = m_table->fieldByName(m_field);
    if (!field.isValid()) {
        error(QStringLiteral("The table %1 has no field %2.").arg(m_table->tableName(), m_field));
        return false;
    }
    QTextDocument* document = DBRichText1->document();
    const QByteArray stored = field.asString().toUtf8();
    if (looksLikeRtf(stored)) {
        const RtfReadResult result = readRtf(stored, *document);
        if (!result.warnings.isEmpty())
            StatusHint->setText(result.warnings.join(u' '));
    } else {
        clearDocument(*document);
        document->setPlainText(QString::fromUtf8(stored));
    }
    DBRichText1->relayoutPages();
    return true;
}

void TFrmEditor::applyNewLetterMargins()
{
    if (EditorMode != kNewAccountLetter)
        return;
    PageSettings page = DBRichText1->pageSettings();
    page.marginLeft = qRound(NewLetterMargins.left * kTwipsPerInch);
    page.marginRight = qRound(NewLetterMargins.right * kTwipsPerInch);
    page.marginTop = qRound(NewLetterMargins.top * kTwipsPerInch);
    page.marginBottom = qRound(NewLetterMargins.bottom * kTwipsPerInch);
    DBRichText1->setPageSettings(page);
}

void TFrmEditor::applyBarSettings()
{
    const QString file = settingsFile();
    if (file.isEmpty())
        return;
    const UserSettings settings(m_table->connection()->dataFolder(), SessionSettingsNo());
    MnuToolbar->setChecked(settings.get(userkey::ToolbarEditor));
    MnuFormatBar->setChecked(settings.get(userkey::FormatBarEditor));
    MnuRuler->setChecked(settings.get(userkey::RulerEditor));
    MnuStatusBar->setChecked(settings.get(userkey::StatusBarEditor));
    MnuSpellAsYouType->setChecked(settings.get(userkey::SpellAsYouTypeEditor));
}

void TFrmEditor::saveBarSettings()
{
    if (settingsFile().isEmpty())
        return;
    UserSettings settings(m_table->connection()->dataFolder(), SessionSettingsNo());
    settings.set(userkey::ToolbarEditor, MnuToolbar->isChecked());
    settings.set(userkey::FormatBarEditor, MnuFormatBar->isChecked());
    settings.set(userkey::RulerEditor, MnuRuler->isChecked());
    settings.set(userkey::StatusBarEditor, MnuStatusBar->isChecked());
    settings.set(userkey::SpellAsYouTypeEditor, MnuSpellAsYouType->isChecked());
}

void TFrmEditor::Save()
{
    if (!m_table)
        return;
    if (m_table->state() == Table::State::Browse && !m_table->edit()) {
        error(QStringLiteral("The letter could not be saved: %1").arg(m_table->lastError()));
        return;
    }
    if (EditorMode == kEditMasterLetter)
        (*m_table)["DATECHANGED"].setString(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    const QByteArray rtf = writeRtf(*DBRichText1->document());
    if (!m_table->fieldByName(m_field).setValue(QString::fromLatin1(rtf)) || !m_table->post()) {
        // What was typed stays in the window, and the record keeps its edits, for another try.
        error(QStringLiteral("The letter could not be saved: %1").arg(m_table->lastError()));
        return;
    }
    EditorModified = false;
    m_decided = true;
    done(QDialog::Accepted);
}

void TFrmEditor::Cancel()
{
    if (m_table && (m_table->state() == Table::State::Edit || m_table->state() == Table::State::Insert))
        m_table->cancel();
    EditorModified = false;
    m_decided = true;
    done(QDialog::Rejected);
}

bool TFrmEditor::askToClose()
{
    if (m_decided)
        return true;
    if (ClosingDown || !EditorModified) {
        Cancel();
        return true;
    }
    const QString question = EditorMode == kEditForm           ? QStringLiteral("Save changes to this form?")
                             : EditorMode == kEditHeaderFooter ? QStringLiteral("Save changes?")
                                                               : QStringLiteral("Save changes to this letter?");
    switch (messageService().show(MsgKind::Confirmation, question, MsgButtons::YesNoCancel, windowTitle())) {
    case MsgAnswer::Yes:
        Save();
        return m_decided;
    case MsgAnswer::No:
        Cancel();
        return true;
    default:
        return false;
    }
}

void TFrmEditor::closeEvent(QCloseEvent* event)
{
    if (askToClose())
        event->accept();
    else
        event->ignore();
}

void TFrmEditor::done(int result)
{
    // Escape, the title bar's close and Exit all come here without a decision.
    if (!m_decided && !askToClose())
        return;
    if (m_find)
        m_find->close();
    TQVRDialog::done(m_decided && result == QDialog::Accepted ? QDialog::Accepted : result);
}

bool TFrmEditor::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        StatusHint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return TQVRDialog::event(event);
}

bool TFrmEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The text area claims Ctrl+K and Ctrl+U for line deletion on some platforms; here they
    // are the editor's keyword and undo commands.
    if (watched == DBRichText1 && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_K || key->key() == Qt::Key_U)) {
            event->ignore();
            return true;
        }
    }
    return TQVRDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Changes and formatting

void TFrmEditor::textChanged()
{
    if (!m_loading && DBRichText1->document()->isModified())
        EditorModified = true;
}

void TFrmEditor::markModified()
{
    if (!m_loading)
        EditorModified = true;
}

void TFrmEditor::mergeFormat(const QTextCharFormat& format)
{
    QTextCursor cursor = DBRichText1->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    DBRichText1->mergeCurrentCharFormat(format);
    DBRichText1->setFocus();
    markModified();
}

void TFrmEditor::setAlignment(Qt::Alignment alignment)
{
    DBRichText1->setAlignment(alignment);
    showCurrentFormat();
    DBRichText1->setFocus();
    markModified();
}

void TFrmEditor::showCurrentFormat()
{
    const QTextCharFormat format = DBRichText1->currentCharFormat();
    const QFont font = format.font();
    BtnBold->setChecked(font.bold());
    BtnItalic->setChecked(font.italic());
    BtnUnderline->setChecked(font.underline());
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? DBRichText1->document()->defaultFont().family() : families.first();
    const QSignalBlocker blockName(CbFontName);
    const int index = CbFontName->findText(family);
    if (index >= 0)
        CbFontName->setCurrentIndex(index);
    else
        CbFontName->setEditText(family);
    const double size = format.fontPointSize() > 0 ? format.fontPointSize() : font.pointSizeF();
    const QSignalBlocker blockSize(CbFontSize);
    CbFontSize->setCurrentText(QString::number(size));
    const Qt::Alignment alignment = DBRichText1->alignment() & Qt::AlignHorizontal_Mask;
    BtnLeft->setChecked(!(alignment & (Qt::AlignHCenter | Qt::AlignRight)));
    BtnCenter->setChecked(alignment & Qt::AlignHCenter);
    BtnRight->setChecked(alignment & Qt::AlignRight);
    BtnColor->setIcon(colorIcon(format.foreground().style() == Qt::NoBrush ? QColor(Qt::black)
                                                                          : format.foreground().color()));
}

// ---------------------------------------------------------------------------------------
// Commands

bool TFrmEditor::Print()
{
    QTextDocument* document = DBRichText1->document();
    const PageSettings page = pageSettings(*document);
    const int pages = std::max(1, DBRichText1->pageCount());
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("QVR Letter"));
    printer.setCreator(QStringLiteral("Quorvane"));
    printer.setFullPage(true);
    preparePrintDevice(page, printer);
    printer.setFromTo(1, pages);
    if (!PrintDialog(printer, pages, this))
        return false;
    // The letter prints on its own paper, whatever the dialog's paper list said.
    preparePrintDevice(page, printer);
    PrintRange range;
    if (printer.printRange() == QPrinter::PageRange) {
        range.from = printer.fromPage();
        range.to = printer.toPage();
    }
    if (!printer.supportsMultipleCopies()) {
        range.copies = printer.copyCount();
        printer.setCopyCount(1);
    }
    QString failure;
    if (!printDocument(*document, printer, range, &failure)) {
        error(QStringLiteral("The letter was not printed. %1").arg(failure));
        return false;
    }
    EditorPrinted = true;
    return true;
}

void TFrmEditor::InsertKeyword()
{
    const std::optional<QString> item = TFrmAddKeyword::pick(this);
    if (!item)
        return;
    QTextCursor cursor = DBRichText1->textCursor();
    const bool mergeNow = EditorMode == kEditAccountLetter || EditorMode == kNewAccountLetter;
    if (InsertMergeKeyword(cursor, *item, mergeNow)) {
        DBRichText1->setTextCursor(cursor);
        markModified();
    }
    DBRichText1->setFocus();
}

void TFrmEditor::PageSetup()
{
    if (EditorMode == kEditHeaderFooter)
        return;
    PageSettings page = DBRichText1->pageSettings();
    if (!TFrmPageSetup::edit(this, &page))
        return;
    DBRichText1->setPageSettings(page);
    markModified();
}

void TFrmEditor::ParagraphSettings()
{
    QTextCursor cursor = DBRichText1->textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    if (!TFrmParagraph::edit(this, &format))
        return;
    cursor.setBlockFormat(format);
    markModified();
    showCurrentFormat();
}

void TFrmEditor::FontSettings()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, DBRichText1->currentFont(), this, QStringLiteral("Font"));
    if (!ok)
        return;
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    mergeFormat(format);
}

void TFrmEditor::InsertPageBreak()
{
    DBRichText1->insertPageBreak();
    markModified();
}

void TFrmEditor::Find(bool replace)
{
    if (!m_find) {
        m_find = new TFrmFindReplace(DBRichText1, replace, this);
        connect(m_find, &TFrmFindReplace::textReplaced, this, &TFrmEditor::markModified);
    }
    m_find->setReplaceMode(replace);
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

void TFrmEditor::SetZoom(int percent)
{
    DBRichText1->setZoom(percent);
    for (QAction* a : m_zoomGroup->actions())
        a->setChecked(a->data().toInt() == percent);
}

void TFrmEditor::InsertGraphic()
{
    const QString path = fileDialogService().openFile(
        QStringLiteral("Insert Graphic"), QString(),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.ico);;All files (*)"));
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        error(QStringLiteral("The picture %1 could not be read: %2").arg(QDir::toNativeSeparators(path),
                                                                         reader.errorString()));
        return;
    }
    QFile file(path);
    QByteArray encoded;
    const QByteArray format = reader.format();
    if ((format == "png" || format == "jpeg" || format == "jpg") && file.open(QIODevice::ReadOnly))
        encoded = file.readAll();
    QTextImageFormat picture;
    picture.setName(addImageResource(*DBRichText1->document(), image, encoded));
    // A picture wider than the text is shown and printed at the text's width.
    double width = image.width();
    if (image.dotsPerMeterX() > 0)
        width = image.width() / (image.dotsPerMeterX() * 0.0254) * 96.0;
    const double textWidth = DBRichText1->pageSettings().textWidth() / kTwipsPerPixel;
    const double scale = width > textWidth ? textWidth / width : width / image.width();
    picture.setWidth(image.width() * scale);
    picture.setHeight(image.height() * scale);
    DBRichText1->textCursor().insertImage(picture);
    markModified();
}

void TFrmEditor::InsertText()
{
    const QString path = fileDialogService().openFile(
        QStringLiteral("Insert Text"), QString(),
        QStringLiteral("Documents (*.rtf *.htm *.html *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error(QStringLiteral("The file %1 could not be read: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    QTextDocument source;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (looksLikeRtf(bytes)) {
        readRtf(bytes, source);
    } else if (suffix == u"htm" || suffix == u"html") {
        source.setHtml(QString::fromUtf8(bytes));
    } else {
        QString text;
        if (bytes.isValidUtf8()) {
            text = QString::fromUtf8(bytes);
        } else {
            CodePageDecoder decoder;
            decoder.decode(1252, bytes, text);
        }
        source.setPlainText(text);
    }
    QTextDocument* target = DBRichText1->document();
    copyImageResources(source, *target);
    DBRichText1->textCursor().insertFragment(QTextDocumentFragment(&source));
    markModified();
}

void TFrmEditor::ExportLetter()
{
    QString path = fileDialogService().saveFile(
        QStringLiteral("Export Letter to File"), QString(),
        QStringLiteral("Rich Text (*.rtf);;PDF (*.pdf);;Web page (*.htm *.html);;Text (*.txt)"));
    if (path.isEmpty())
        return;
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) {
        path += QStringLiteral(".rtf");
        suffix = QStringLiteral("rtf");
    }
    const QTextDocument& document = *DBRichText1->document();
    QString failure;
    bool ok = false;
    if (suffix == u"pdf") {
        ok = exportPdf(document, path, QStringLiteral("QVR Letter"), &failure);
    } else {
        QByteArray out;
        if (suffix == u"htm" || suffix == u"html")
            out = document.toHtml().toUtf8();
        else if (suffix == u"txt")
            out = document.toPlainText().toUtf8();
        else
            out = writeRtf(document);
        QSaveFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.commit();
        if (!ok)
            failure = file.errorString();
    }
    if (!ok)
        error(QStringLiteral("The letter could not be written to %1: %2").arg(QDir::toNativeSeparators(path), failure));
}

void TFrmEditor::prepareSpelling()
{
    if (!m_table || !m_table->connection() || printsAtOnce(EditorMode))
        return;
    // Loaded once per data folder and user, in the background: the letter opens at once and
    // its underline follows when the dictionaries are in.
    static QString loadedFor;
    const Connection& connection = *m_table->connection();
    const QString key = connection.dataFolder() + u'|' + SessionUser.UserNo;
    if (loadedFor == key)
        return;
    QString failure;
    if (!InstallSpellFiles(connection, &failure))
        StatusHint->setText(failure);
    SpellChecker::shared().loadInBackground(connection.dataFolder(), SessionUser.UserNo);
    loadedFor = key;
}

void TFrmEditor::SpellCheck()
{
    if (TFrmSpellCheck::run(DBRichText1, this))
        markModified();
    DBRichText1->setFocus();
}

int RunEditor(QWidget* parent, int mode, Table& table, const QString& field, const QString& statusText)
{
    std::unique_ptr<TFrmEditor> editor;
    {
        WaitCursor wait;
        editor = std::make_unique<TFrmEditor>(parent);
        EditorMode = mode;
        editor->setDataSource(&table);
        editor->setDataField(field);
        editor->setStatusText(statusText);
    }
    return editor->exec();
}

void InstallLetterEditor()
{
    setDocumentEditor([](QWidget* parent, const DocumentEditRequest& request) {
        TFrmEditor editor(parent);
        EditorMode = request.mode;
        editor.setDataSource(request.table);
        editor.setDataField(request.field);
        editor.setStatusText(request.statusText);
        return editor.exec();
    });
    setAccountLetterCommands({[](TFrmPatientCenter& center) { MakeAccountLetter(center); },
                              [](TFrmPatientCenter& center, bool print) {
                                  OpenAccountLetter(center, print ? LetterOpening::Print : LetterOpening::Edit);
                              }});
}
