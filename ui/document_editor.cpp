#include "ui/document_editor.h"

#include <QDialog>

namespace qvr {
namespace {
DocumentEditor& installed()
{
    static DocumentEditor editor;
    return editor;
}
} // namespace

void setDocumentEditor(DocumentEditor editor)
{
    installed() = std::move(editor);
}

bool hasDocumentEditor()
{
    return bool(installed());
}

int editDocument(QWidget* parent, const DocumentEditRequest& request)
{
    return installed() ? installed()(parent, request) : int(QDialog::Rejected);
}

} // namespace qvr
