#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qvr {
class Table;

// Windows below the letters (configuration, account groups) open the letter editor on a
// rich-text field of their table through this; the program installs the editor at start.
// The editor's mode for a header or a footer: nothing merged, no page setup.
inline constexpr int kHeaderFooterEditorMode = 8;

struct DocumentEditRequest {
    Table* table = nullptr; // with the record to edit current
    QString field;
    int mode = 0;
    QString statusText;
};

using DocumentEditor = std::function<int(QWidget* parent, const DocumentEditRequest& request)>;

void setDocumentEditor(DocumentEditor editor);
bool hasDocumentEditor();
// The editor's dialog result (QDialog::Accepted after a save); Rejected when none is installed.
int editDocument(QWidget* parent, const DocumentEditRequest& request);

} // namespace qvr
