/*
 * Runs three windows over rich text: page setup, paragraph format, and find and replace. The first
 * two work on a copy: the constructor turns the caller's value into inches and points, settings()
 * or apply() turns the boxes back into twips or pixels, and the static edit() runs the window
 * modally and writes the result to the caller after OK. Find and replace works directly on the
 * text area it is given and takes that area's cursor as its place in the text.
 */
#include "richtext/ui/text_dialogs.h"

#include "core/services/message_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qvr {
namespace {

// The box rounds to hundredths of an inch and clamps to its range, so a size can come back
// slightly changed: 11906 twips is 8.268 inches, is held as 8.27 and returns as 11909.
QDoubleSpinBox* inchBox(const char* name, double max, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(2);
    box->setRange(0, max);
    box->setSingleStep(0.05);
    box->setSuffix(QStringLiteral(" in"));
    return box;
}

double inches(int twips)
{
    return twips / double(kTwipsPerInch);
}

int twips(double inches)
{
    return qRound(inches * kTwipsPerInch);
}

// The paper sizes offered: the default printer's, else the usual office sizes.
QList<QPageSize> paperSizes()
{
    // Without a default printer this list is empty, and the fixed list below gives the combo box
    // real sizes to offer.
    QList<QPageSize> sizes = QPrinterInfo::defaultPrinter().supportedPageSizes();
    if (sizes.isEmpty()) {
        for (QPageSize::PageSizeId id : {QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::A4,
                                         QPageSize::A5, QPageSize::B5, QPageSize::Envelope10})
            sizes.append(QPageSize(id));
    }
    return sizes;
}

} // namespace

TFrmPageSetup::TFrmPageSetup(const PageSettings& settings, QWidget* parent)
    : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmPageSetup"));
    setWindowTitle(QStringLiteral("Page Setup"));

    auto* paper = new QGroupBox(QStringLiteral("Paper"), this);
    CbPaper = new QComboBox(paper);
    CbPaper->setObjectName(QStringLiteral("CbPaper"));
    for (const QPageSize& size : paperSizes())
        CbPaper->addItem(size.name(), size.size(QPageSize::Inch));
    // The custom row carries no data and stands last. paperChosen() knows it by the missing data,
    // and the match below falls back to the last index, so both must stay true.
    CbPaper->addItem(QStringLiteral("Custom size"));
    EdPaperWidth = inchBox("EdPaperWidth", 22, paper);
    EdPaperHeight = inchBox("EdPaperHeight", 22, paper);
    auto* paperForm = new QFormLayout(paper);
    paperForm->addRow(QStringLiteral("&Size:"), CbPaper);
    paperForm->addRow(QStringLiteral("&Width:"), EdPaperWidth);
    paperForm->addRow(QStringLiteral("&Height:"), EdPaperHeight);

    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    RbPortrait = new QRadioButton(QStringLiteral("&Portrait"), orientation);
    RbPortrait->setObjectName(QStringLiteral("RbPortrait"));
    RbLandscape = new QRadioButton(QStringLiteral("&Landscape"), orientation);
    RbLandscape->setObjectName(QStringLiteral("RbLandscape"));
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(RbPortrait);
    orientationLayout->addWidget(RbLandscape);
    orientationLayout->addStretch();

    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    EdMarginTop = inchBox("EdMarginTop", 10, margins);
    EdMarginBottom = inchBox("EdMarginBottom", 10, margins);
    EdMarginLeft = inchBox("EdMarginLeft", 10, margins);
    EdMarginRight = inchBox("EdMarginRight", 10, margins);
    auto* marginForm = new QFormLayout(margins);
    marginForm->addRow(QStringLiteral("&Top:"), EdMarginTop);
    marginForm->addRow(QStringLiteral("&Bottom:"), EdMarginBottom);
    marginForm->addRow(QStringLiteral("L&eft:"), EdMarginLeft);
    marginForm->addRow(QStringLiteral("&Right:"), EdMarginRight);

    auto* buttons = okCancelButtons(this, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paper);
    layout->addWidget(orientation);
    layout->addWidget(margins);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The paper as it stands upright: the orientation is chosen apart.
    QSizeF upright(inches(settings.paperWidth), inches(settings.paperHeight));
    if (upright.width() > upright.height())
        upright.transpose();
    EdPaperWidth->setValue(upright.width());
    EdPaperHeight->setValue(upright.height());
    int match = CbPaper->count() - 1;
    for (int i = 0; i + 1 < CbPaper->count(); ++i) {
        const QSizeF size = CbPaper->itemData(i).toSizeF();
        // Twips and rounded inches differ a little, so a close match counts: A4 as 11906 by 16838
        // twips is 8.268 by 11.693 inches, against 8.27 by 11.69.
        if (std::abs(size.width() - upright.width()) < 0.02 && std::abs(size.height() - upright.height()) < 0.02) {
            match = i;
            break;
        }
    }
    CbPaper->setCurrentIndex(match);
    (settings.landscape || settings.paperWidth > settings.paperHeight ? RbLandscape : RbPortrait)->setChecked(true);
    EdMarginTop->setValue(inches(settings.marginTop));
    EdMarginBottom->setValue(inches(settings.marginBottom));
    EdMarginLeft->setValue(inches(settings.marginLeft));
    EdMarginRight->setValue(inches(settings.marginRight));
    // Run by hand once, because the signal is connected afterwards. For a listed paper it also
    // replaces the near match with the listed size.
    paperChosen();
    connect(CbPaper, &QComboBox::currentIndexChanged, this, &TFrmPageSetup::paperChosen);
}

// A listed paper fills the size boxes and locks them. The custom row unlocks them and keeps the
// numbers already there, so the user starts from the last size shown.
void TFrmPageSetup::paperChosen()
{
    const QVariant size = CbPaper->currentData();
    const bool custom = !size.isValid();
    EdPaperWidth->setEnabled(custom);
    EdPaperHeight->setEnabled(custom);
    if (!custom) {
        EdPaperWidth->setValue(size.toSizeF().width());
        EdPaperHeight->setValue(size.toSizeF().height());
    }
}

// Starts from a default PageSettings. edit() replaces the caller's whole value with this one, so a
// field added to PageSettings must be carried over here too, or OK resets it.
PageSettings TFrmPageSetup::settings() const
{
    PageSettings s;
    s.landscape = RbLandscape->isChecked();
    const int width = twips(EdPaperWidth->value());
    const int height = twips(EdPaperHeight->value());
    // The orientation buttons decide which side is longer, not the order of the typed sizes: a
    // custom 11 by 8.5 inches with portrait chosen gives 12240 by 15840 twips.
    s.paperWidth = s.landscape ? std::max(width, height) : std::min(width, height);
    s.paperHeight = s.landscape ? std::min(width, height) : std::max(width, height);
    s.marginTop = twips(EdMarginTop->value());
    s.marginBottom = twips(EdMarginBottom->value());
    s.marginLeft = twips(EdMarginLeft->value());
    s.marginRight = twips(EdMarginRight->value());
    return s;
}

// Holds the window open while the margins are too wide. Upright Letter is 15840 twips high;
// margins of 5.25 and 5 inches leave 1080, under the 1440 of an inch, so OK is refused.
void TFrmPageSetup::accept()
{
    const PageSettings s = settings();
    // Less than an inch of text each way is no page a letter can be written on.
    if (s.textWidth() < kTwipsPerInch || s.paperHeight - s.marginTop - s.marginBottom < kTwipsPerInch) {
        warn(QStringLiteral("The margins leave less than one inch for the text. Make them smaller or choose a larger "
                            "paper."));
        return;
    }
    TQVRDialog::accept();
}

bool TFrmPageSetup::edit(QWidget* parent, PageSettings* settings)
{
    TFrmPageSetup dialog(*settings, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *settings = dialog.settings();
    return true;
}

// ---------------------------------------------------------------------------------------

namespace {

// The values are the row numbers of CbLineSpacing, so this order and that of its addItems() call
// must stay the same. From AtLeast on, a kind needs the number in the At box, and
// lineSpacingChosen() tests for that by comparison.
enum LineSpacing { Single, OneAndHalf, Double, AtLeast, Exactly, Multiple };

QDoubleSpinBox* numberBox(const char* name, double min, double max, const QString& suffix, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(2);
    box->setRange(min, max);
    box->setSuffix(suffix);
    return box;
}

} // namespace

TFrmParagraph::TFrmParagraph(const QTextBlockFormat& format, QWidget* parent)
    : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmParagraph"));
    setWindowTitle(QStringLiteral("Paragraph"));
    CbAlignment = new QComboBox(this);
    CbAlignment->setObjectName(QStringLiteral("CbAlignment"));
    CbAlignment->addItem(QStringLiteral("Left"), int(Qt::AlignLeft));
    CbAlignment->addItem(QStringLiteral("Centered"), int(Qt::AlignHCenter));
    CbAlignment->addItem(QStringLiteral("Right"), int(Qt::AlignRight));
    CbAlignment->addItem(QStringLiteral("Justified"), int(Qt::AlignJustify));
    const QString in = QStringLiteral(" in");
    const QString pt = QStringLiteral(" pt");
    EdIndentLeft = numberBox("EdIndentLeft", 0, 10, in, this);
    EdIndentRight = numberBox("EdIndentRight", 0, 10, in, this);
    EdIndentFirst = numberBox("EdIndentFirst", -10, 10, in, this);
    for (QDoubleSpinBox* box : {EdIndentLeft, EdIndentRight, EdIndentFirst})
        box->setSingleStep(0.25);
    EdSpaceBefore = numberBox("EdSpaceBefore", 0, 200, pt, this);
    EdSpaceAfter = numberBox("EdSpaceAfter", 0, 200, pt, this);
    CbLineSpacing = new QComboBox(this);
    CbLineSpacing->setObjectName(QStringLiteral("CbLineSpacing"));
    CbLineSpacing->addItems({QStringLiteral("Single"), QStringLiteral("1.5 lines"), QStringLiteral("Double"),
                             QStringLiteral("At least"), QStringLiteral("Exactly"), QStringLiteral("Multiple")});
    EdLineSpacingAt = numberBox("EdLineSpacingAt", 0, 400, QString(), this);

    auto* indents = new QGroupBox(QStringLiteral("Indentation"), this);
    auto* indentForm = new QFormLayout(indents);
    indentForm->addRow(QStringLiteral("&Left:"), EdIndentLeft);
    indentForm->addRow(QStringLiteral("&Right:"), EdIndentRight);
    indentForm->addRow(QStringLiteral("&First line:"), EdIndentFirst);
    auto* spacing = new QGroupBox(QStringLiteral("Spacing"), this);
    auto* spacingForm = new QFormLayout(spacing);
    spacingForm->addRow(QStringLiteral("&Before:"), EdSpaceBefore);
    spacingForm->addRow(QStringLiteral("A&fter:"), EdSpaceAfter);
    spacingForm->addRow(QStringLiteral("Li&ne spacing:"), CbLineSpacing);
    spacingForm->addRow(QStringLiteral("&At:"), EdLineSpacingAt);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Ali&gnment:"), CbAlignment);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(indents);
    layout->addWidget(spacing);
    layout->addWidget(okCancelButtons(this, [this] { accept(); }));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The mask drops vertical alignment bits. When no row matches what is left, index 0 stays,
    // which is Left.
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    int alignment = 0;
    for (int i = 0; i < CbAlignment->count(); ++i)
        if (horizontal & Qt::Alignment(CbAlignment->itemData(i).toInt()))
            alignment = i;
    CbAlignment->setCurrentIndex(alignment);
    // The format's lengths are taken as pixels at 96 to the inch, so 48 shows as 0.5 inch. Spacing
    // is shown in points, 72 to the inch: 16 pixels shows as 12 pt. apply() uses the inverse
    // factors.
    EdIndentLeft->setValue(format.leftMargin() / 96.0);
    EdIndentRight->setValue(format.rightMargin() / 96.0);
    EdIndentFirst->setValue(format.textIndent() / 96.0);
    EdSpaceBefore->setValue(format.topMargin() * 72.0 / 96.0);
    EdSpaceAfter->setValue(format.bottomMargin() * 72.0 / 96.0);
    int line = Single;
    double at = 0;
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight: {
        const double percent = format.lineHeight();
        // Three percentages have a row of their own, compared loosely because the height is a
        // floating-point number. A height of 115 percent becomes Multiple with 1.15 in the At box.
        line = qFuzzyCompare(percent, 100.0) ? Single
               : qFuzzyCompare(percent, 150.0) ? OneAndHalf
               : qFuzzyCompare(percent, 200.0) ? Double
                                               : Multiple;
        at = percent / 100.0;
        break;
    }
    case QTextBlockFormat::MinimumHeight:
        line = AtLeast;
        at = format.lineHeight() * 72.0 / 96.0;
        break;
    case QTextBlockFormat::FixedHeight:
        line = Exactly;
        at = format.lineHeight() * 72.0 / 96.0;
        break;
    default:
        break;
    }
    CbLineSpacing->setCurrentIndex(line);
    EdLineSpacingAt->setValue(at);
    // Has to follow setValue(), as it puts in a default when the chosen kind needs a number and
    // finds zero. The signal is not connected yet, so the suffix and enabled state are set by this
    // call.
    lineSpacingChosen();
    connect(CbLineSpacing, &QComboBox::currentIndexChanged, this, &TFrmParagraph::lineSpacingChosen);
}

void TFrmParagraph::lineSpacingChosen()
{
    const int line = CbLineSpacing->currentIndex();
    const bool points = line == AtLeast || line == Exactly;
    EdLineSpacingAt->setEnabled(line >= AtLeast);
    EdLineSpacingAt->setSuffix(points ? QStringLiteral(" pt") : QStringLiteral(" lines"));
    // The constructor leaves 0 here for single spacing, so a user who moves on to a kind that
    // needs a number starts at 12 pt or 1 line. A number above zero is kept.
    if (line >= AtLeast && EdLineSpacingAt->value() <= 0)
        EdLineSpacingAt->setValue(points ? 12 : 1);
}

// Takes the format by value and sets the properties this window shows, so others already in it,
// such as a background or heading level, pass through unchanged.
QTextBlockFormat TFrmParagraph::apply(QTextBlockFormat format) const
{
    format.setAlignment(Qt::Alignment(CbAlignment->currentData().toInt()));
    format.setLeftMargin(EdIndentLeft->value() * 96.0);
    format.setRightMargin(EdIndentRight->value() * 96.0);
    format.setTextIndent(EdIndentFirst->value() * 96.0);
    format.setTopMargin(EdSpaceBefore->value() * 96.0 / 72.0);
    format.setBottomMargin(EdSpaceAfter->value() * 96.0 / 72.0);
    const double at = EdLineSpacingAt->value();
    switch (CbLineSpacing->currentIndex()) {
    // Qt ignores the number for single height. The constructor's default branch shows this type as
    // Single again.
    case Single:
        format.setLineHeight(100, QTextBlockFormat::SingleHeight);
        break;
    case OneAndHalf:
        format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        break;
    case Double:
        format.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
        break;
    case AtLeast:
        format.setLineHeight(at * 96.0 / 72.0, QTextBlockFormat::MinimumHeight);
        break;
    case Exactly:
        format.setLineHeight(at * 96.0 / 72.0, QTextBlockFormat::FixedHeight);
        break;
    // Multiple holds lines and Qt wants percent, so 1.15 becomes 115. Exactly 1.5 is stored as 150
    // percent and so shows as "1.5 lines" on the next opening.
    default:
        format.setLineHeight(at * 100.0, QTextBlockFormat::ProportionalHeight);
        break;
    }
    return format;
}

bool TFrmParagraph::edit(QWidget* parent, QTextBlockFormat* format)
{
    TFrmParagraph dialog(*format, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *format = dialog.apply(*format);
    return true;
}

// ---------------------------------------------------------------------------------------

TFrmFindReplace::TFrmFindReplace(QTextEdit* area, bool replace, QWidget* parent)
    : QDialog(parent)
    , m_area(area)
{
    setObjectName(QStringLiteral("FrmFindReplace"));
    EdFind = new QLineEdit(this);
    EdFind->setObjectName(QStringLiteral("EdFind"));
    EdReplace = new QLineEdit(this);
    EdReplace->setObjectName(QStringLiteral("EdReplace"));
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(EdFind);
    LblReplace = new QLabel(QStringLiteral("Re&place with:"), this);
    LblReplace->setBuddy(EdReplace);
    CkBxCase = new QCheckBox(QStringLiteral("Match &case"), this);
    CkBxCase->setObjectName(QStringLiteral("CkBxCase"));
    CkBxWords = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    CkBxWords->setObjectName(QStringLiteral("CkBxWords"));
    BtnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    BtnFindNext->setObjectName(QStringLiteral("BtnFindNext"));
    BtnFindNext->setDefault(true);
    BtnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    BtnReplace->setObjectName(QStringLiteral("BtnReplace"));
    BtnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    BtnReplaceAll->setObjectName(QStringLiteral("BtnReplaceAll"));
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));

    auto* boxes = new QGridLayout;
    boxes->addWidget(findLabel, 0, 0);
    boxes->addWidget(EdFind, 0, 1);
    boxes->addWidget(LblReplace, 1, 0);
    boxes->addWidget(EdReplace, 1, 1);
    boxes->addWidget(CkBxCase, 2, 0, 1, 2);
    boxes->addWidget(CkBxWords, 3, 0, 1, 2);
    boxes->setRowStretch(4, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnFindNext, BtnReplace, BtnReplaceAll, BtnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(boxes, 1);
    layout->addLayout(buttons);
    EdFind->setMinimumWidth(220);

    // The lambda drops the checked flag that clicked() carries; a direct connection would pass it
    // on as the quiet argument.
    connect(BtnFindNext, &QPushButton::clicked, this, [this] { findNext(); });
    connect(BtnReplace, &QPushButton::clicked, this, &TFrmFindReplace::replaceCurrent);
    connect(BtnReplaceAll, &QPushButton::clicked, this, [this] {
        const int count = replaceAll();
        inform(count == 0 ? QStringLiteral("Cannot find \"%1\".").arg(EdFind->text())
                          : QStringLiteral("%1 replacement(s) made.").arg(count));
    });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    const auto enable = [this] {
        const bool any = !EdFind->text().isEmpty();
        for (QPushButton* b : {BtnFindNext, BtnReplace, BtnReplaceAll})
            b->setEnabled(any);
    };
    connect(EdFind, &QLineEdit::textChanged, this, enable);
    enable();
    // A selection within one paragraph becomes the search text. Qt marks a paragraph break with a
    // separator character, and a plain text search does not cross paragraphs, so longer selections
    // are left out.
    if (m_area->textCursor().hasSelection() && !m_area->textCursor().selectedText().contains(QChar::ParagraphSeparator))
        EdFind->setText(m_area->textCursor().selectedText());
    setReplaceMode(replace);
}

void TFrmFindReplace::setReplaceMode(bool replace)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    for (QWidget* w : std::initializer_list<QWidget*>{LblReplace, EdReplace, BtnReplace, BtnReplaceAll})
        w->setVisible(replace);
    setTabOrder(EdFind, EdReplace);
    EdFind->setFocus();
    EdFind->selectAll();
    // Comes last, so that the size is worked out from the widgets now visible.
    adjustSize();
}

QTextDocument::FindFlags TFrmFindReplace::flags() const
{
    QTextDocument::FindFlags f;
    if (CkBxCase->isChecked())
        f |= QTextDocument::FindCaseSensitively;
    if (CkBxWords->isChecked())
        f |= QTextDocument::FindWholeWords;
    return f;
}

bool TFrmFindReplace::findNext(bool quiet)
{
    const QString text = EdFind->text();
    if (text.isEmpty())
        return false;
    QTextDocument* doc = m_area->document();
    // A forward search starts at the end of the cursor's selection, so a match already selected is
    // passed over and the next one is found.
    QTextCursor found = doc->find(text, m_area->textCursor(), flags());
    if (found.isNull())
        found = doc->find(text, 0, flags()); // round to the start once
    // The second search covers the whole document, so a text that occurs once is found again even
    // while it is selected. Null at this point means there is no match anywhere.
    if (found.isNull()) {
        if (!quiet)
            inform(QStringLiteral("Cannot find \"%1\".").arg(text));
        return false;
    }
    m_area->setTextCursor(found);
    m_area->ensureCursorVisible();
    return true;
}

// Searches afresh from the start of the selection and compares both ends, so the present options
// count. With "cat" selected inside "catalog" and whole words asked for, the search goes past it
// and the answer is false.
bool TFrmFindReplace::selectionMatches() const
{
    const QTextCursor cursor = m_area->textCursor();
    if (!cursor.hasSelection())
        return false;
    // The probe has no selection. A search from the area's own cursor would start behind the
    // selected text and miss it.
    QTextCursor probe(m_area->document());
    probe.setPosition(cursor.selectionStart());
    const QTextCursor found = m_area->document()->find(EdFind->text(), probe, flags());
    return !found.isNull() && found.selectionStart() == cursor.selectionStart() &&
           found.selectionEnd() == cursor.selectionEnd();
}

// When no match is selected, the first press just finds one and the next press replaces it, so the
// user sees the match before it changes.
void TFrmFindReplace::replaceCurrent()
{
    if (m_area->isReadOnly())
        return;
    if (selectionMatches()) {
        QTextCursor cursor = m_area->textCursor();
        // Inserting over a selection replaces it and leaves the cursor behind the new text. With
        // that cursor back in the area, findNext() searches on from there instead of going through
        // the replacement first.
        cursor.insertText(EdReplace->text());
        m_area->setTextCursor(cursor);
        Q_EMIT textReplaced();
    }
    findNext();
}

// Starts at the top of the document wherever the area's cursor is, and does not go round, so the
// run ends after the last match.
int TFrmFindReplace::replaceAll()
{
    const QString text = EdFind->text();
    if (text.isEmpty() || m_area->isReadOnly())
        return 0;
    QTextDocument* doc = m_area->document();
    // This cursor changes no text. It opens and closes the edit block that joins the replacements
    // into one undo step.
    QTextCursor edit(doc);
    int count = 0;
    QTextCursor found = doc->find(text, 0, flags());
    while (!found.isNull()) {
        // Opened at the first match, so a search without result opens no block. The count test
        // after the loop pairs the closing call with this one.
        if (count == 0)
            edit.beginEditBlock();
        // The match keeps the format of its first character.
        found.insertText(EdReplace->text());
        ++count;
        // The cursor now stands behind the inserted text with nothing selected, so new text is not
        // searched again. Replacing "a" with "aa" in "aba" gives "aabaa" after two rounds and
        // stops.
        found = doc->find(text, found, flags());
    }
    if (count > 0) {
        edit.endEditBlock();
        Q_EMIT textReplaced();
    }
    return count;
}

} // namespace qvr
