#pragma once

#include "ui/qvr_dialog.h"

#include <QByteArray>
#include <QString>

class QPlainTextEdit;
class QTimer;
class TQVRPlace;

// A text file shown read-only, for a look before it is used (an import file). Plain text
// in a plain-text view; nothing shown is stored. The caller sets the caption, switches word
// wrap as it needs, loads the text and runs it modally. The window keeps its place in
// `settingsFile` under "RTFDetail".
//
// A file of many megabytes opens at once: its first part shows straight away and the rest
// is added in slices while the window stays responsive.
class TFrmRTFDetail : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmRTFDetail(const QString& settingsFile, QWidget* parent = nullptr);

    void setWordWrap(bool on);
    void setText(const QString& text);
    // Reads the file as UTF-8, or as Windows-1252 when it is not valid UTF-8 (files from
    // older systems). False with the reason when it cannot be read.
    bool loadFile(const QString& path, QString* errorText = nullptr);
    // Part of a loaded file is still to be added to the view.
    bool loading() const;
    QPlainTextEdit* view() const { return wwDBRichEdit1; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void appendSlice(qsizetype bytes);

    QPlainTextEdit* wwDBRichEdit1;
    TQVRPlace* Placement1;
    QTimer* m_loader;
    QByteArray m_bytes; // the file while it is being added
    qsizetype m_pos = 0;
    bool m_utf8 = true;
    bool m_placed = false;
};
