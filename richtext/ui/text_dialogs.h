#pragma once

#include "richtext/document_properties.h"
#include "ui/qvr_dialog.h"

#include <QTextBlockFormat>
#include <QTextDocument>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace qvr {

// Paper, orientation and margins (inches) of a letter.
class TFrmPageSetup : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmPageSetup(const PageSettings& settings, QWidget* parent = nullptr);
    PageSettings settings() const;

    // Modal; the new settings on OK.
    static bool edit(QWidget* parent, PageSettings* settings);

private:
    void paperChosen();
    void accept() override;

    QComboBox* CbPaper;
    QDoubleSpinBox* EdPaperWidth;
    QDoubleSpinBox* EdPaperHeight;
    QRadioButton* RbPortrait;
    QRadioButton* RbLandscape;
    QDoubleSpinBox* EdMarginTop;
    QDoubleSpinBox* EdMarginBottom;
    QDoubleSpinBox* EdMarginLeft;
    QDoubleSpinBox* EdMarginRight;
};

// Alignment, indents (inches), spacing (points) and line spacing of paragraphs.
class TFrmParagraph : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmParagraph(const QTextBlockFormat& format, QWidget* parent = nullptr);
    // The dialog's settings put over `format`.
    QTextBlockFormat apply(QTextBlockFormat format) const;

    static bool edit(QWidget* parent, QTextBlockFormat* format);

private:
    void lineSpacingChosen();

    QComboBox* CbAlignment;
    QDoubleSpinBox* EdIndentLeft;
    QDoubleSpinBox* EdIndentRight;
    QDoubleSpinBox* EdIndentFirst;
    QDoubleSpinBox* EdSpaceBefore;
    QDoubleSpinBox* EdSpaceAfter;
    QComboBox* CbLineSpacing;
    QDoubleSpinBox* EdLineSpacingAt;
};

// Find, and find and replace, over a text area. Stays open beside the text (not modal),
// so that the user can edit between finds.
class TFrmFindReplace : public QDialog {
    Q_OBJECT
public:
    TFrmFindReplace(QTextEdit* area, bool replace, QWidget* parent = nullptr);

    void setReplaceMode(bool replace);
    // Selects the next match after the cursor, going round to the start once. False when
    // there is none (and says so unless `quiet`).
    bool findNext(bool quiet = false);
    // Replaces the selected match and finds the next.
    void replaceCurrent();
    // Every match in the document, as one undo step; the number replaced.
    int replaceAll();

Q_SIGNALS:
    void textReplaced();

private:
    QTextDocument::FindFlags flags() const;
    bool selectionMatches() const;

    QTextEdit* m_area;
    QLabel* LblReplace;
    QLineEdit* EdFind;
    QLineEdit* EdReplace;
    QCheckBox* CkBxCase;
    QCheckBox* CkBxWords;
    QPushButton* BtnFindNext;
    QPushButton* BtnReplace;
    QPushButton* BtnReplaceAll;
    QPushButton* BtnClose;
};

} // namespace qvr
