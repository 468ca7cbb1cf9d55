#include "ui/message_box_service.h"

#include <QApplication>
#include <QMessageBox>

using namespace qvr;

namespace {

QMessageBox::Icon iconFor(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsFor(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Escape and the close button give the answer that does nothing.
QMessageBox::StandardButton escapeFor(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::YesNo:
        return QMessageBox::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::Cancel;
}

MsgAnswer answerFor(int button, MsgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
}

} // namespace

MsgAnswer MessageBoxService::show(MsgKind kind, const QString& text, MsgButtons buttons, const QString& caption)
{
    QMessageBox box(iconFor(kind), caption, text, buttonsFor(buttons), QApplication::activeWindow());
    box.setDefaultButton(buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? QMessageBox::Ok
                                                                                      : QMessageBox::Yes);
    box.setEscapeButton(escapeFor(buttons));
    return answerFor(box.exec(), buttons);
}
