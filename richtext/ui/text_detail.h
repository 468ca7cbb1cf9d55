#pragma once

#include "ui/qvr_dialog.h"

#include <QString>

class QPlainTextEdit;
class TQVRPlace;

// A text file shown read-only, for a look before it is used (an import file). Plain text
// in a plain-text view, so that a file of many megabytes opens at once; nothing shown is
// stored. The caller sets the caption, switches word wrap as it needs, loads the text and
// runs it modally. The window keeps its place in `settingsFile` under "RTFDetail".
class TFrmRTFDetail : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmRTFDetail(const QString& settingsFile, QWidget* parent = nullptr);

    void setWordWrap(bool on);
    void setText(const QString& text);
    // Reads the whole file as UTF-8, or as Windows-1252 when it is not valid UTF-8 (files
    // from older systems). False with the reason when it cannot be read.
    bool loadFile(const QString& path, QString* errorText = nullptr);
    QPlainTextEdit* view() const { return wwDBRichEdit1; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* wwDBRichEdit1;
    TQVRPlace* Placement1;
    bool m_placed = false;
};
