#pragma once

#include <QString>
#include <QUrl>

namespace qvr {

enum class LinkCheck {
    Ok,
    Scheme,           // not a web (http, https) or e-mail (mailto) address
    ControlCharacter, // a line break or other control character in the address
};

// Whether a link target taken from a document may be handed to the desktop. Documents
// come from anywhere (pasted text, imported files), and the desktop would start any
// program or file a link named, so only web pages and mail addresses are followed.
LinkCheck CheckLinkTarget(const QString& target);

// The address as it goes into the shortcut file (percent-encoded); empty when refused.
QString LinkShortcutUrl(const QString& target);

// Writes the Internet shortcut "Temp/LINKS.URL" of the data folder (section
// "InternetShortcut", key "URL"), replacing the one before (whatever the case of its
// name), and returns its path; empty with a reason when the link is refused or the file
// cannot be written. Nothing is written for a refused link.
QString WriteLinkShortcut(const QString& dataFolder, const QString& target, QString* errorText = nullptr);

// What the desktop is asked to open for a followed link: the shortcut file where the
// shell follows such files, the checked address itself elsewhere.
QUrl ShellTargetForLink(const QString& shortcutPath, const QString& target);

// Follows a link clicked in a document: checks it, writes the shortcut file and asks the
// desktop to open it. Refusals and failures are shown to the user; true when the desktop
// took the request.
bool FollowLink(const QString& dataFolder, const QString& target);

} // namespace qvr
