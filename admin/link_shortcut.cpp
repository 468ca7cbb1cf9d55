/*
 * Checks a link's address, saves it as an Internet shortcut under the data folder and asks the
 * desktop to open it. FollowLink runs these steps in order and stops at the first failure with a
 * message to the user. The shortcut is one fixed file, so each link followed overwrites the one
 * before.
 */
#include "admin/link_shortcut.h"

#include "core/helpers/file_helpers.h"
#include "core/services/desktop_service.h"
#include "core/services/message_service.h"

#include <QDir>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace qvr {
namespace {

const QString kShortcutFolder = QStringLiteral("Temp");
const QString kShortcutFile = QStringLiteral("LINKS.URL");

// The line and paragraph separators have Unicode categories of their own, so the Other_Control
// test alone would let them through.
bool isControl(QChar ch)
{
    return ch.category() == QChar::Other_Control || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator;
}

// A long or odd address shortened for a message.
QString shown(const QString& target)
{
    QString text = target.trimmed();
    // An address of 250 characters comes out as its first 200 followed by three dots.
    if (text.size() > 200)
        text = text.left(200) + QStringLiteral("...");
    return text;
}

} // namespace

LinkCheck CheckLinkTarget(const QString& target)
{
    // Tests the text before trimming, so even a trailing line break is refused instead of being
    // silently cut off.
    if (std::any_of(target.cbegin(), target.cend(), isControl))
        return LinkCheck::ControlCharacter;
    const QUrl url(target.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return LinkCheck::Scheme;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return url.host().isEmpty() ? LinkCheck::Scheme : LinkCheck::Ok;
    // A bare "mailto:" has an accepted scheme but an empty path, so it is reported as Scheme, just
    // like a web address without a host.
    if (scheme == u"mailto")
        return url.path().isEmpty() ? LinkCheck::Scheme : LinkCheck::Ok;
    return LinkCheck::Scheme;
}

// Returns an empty string for a refused address, which WriteLinkShortcut takes as its sign to
// stop.
QString LinkShortcutUrl(const QString& target)
{
    if (CheckLinkTarget(target) != LinkCheck::Ok)
        return {};
    return QUrl(target.trimmed(), QUrl::TolerantMode).toString(QUrl::FullyEncoded);
}

QString WriteLinkShortcut(const QString& dataFolder, const QString& target, QString* errorText)
{
    const QString url = LinkShortcutUrl(target);
    if (url.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("The link is not a web or e-mail address.");
        return {};
    }
    const QString folder = matchPathCase(withTrailingSlash(dataFolder) + kShortcutFolder);
    if (!QDir().mkpath(folder)) {
        if (errorText)
            *errorText = QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    // An existing "links.url" in any case is reused, so the folder keeps one such file.
    const QString path = matchPathCase(folder + u'/' + kShortcutFile);
    // The fully encoded URL holds only ASCII characters (a space has become %20), so toLatin1()
    // loses nothing.
    const QByteArray content = "[InternetShortcut]\r\nURL=" + url.toLatin1() + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an earlier shortcut intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(content) != content.size() ||
        !file.commit()) {
        if (errorText)
            *errorText = QStringLiteral("The file %1 cannot be written: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        return {};
    }
    return path;
}

QUrl ShellTargetForLink(const QString& shortcutPath, const QString& target)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(target)
    return QUrl::fromLocalFile(shortcutPath);
#else
    // Other desktops show an Internet shortcut file as text instead of following it, so
    // they get the address the file holds, checked above.
    Q_UNUSED(shortcutPath)
    return QUrl(target);
#endif
}

bool FollowLink(const QString& dataFolder, const QString& target)
{
    // WriteLinkShortcut would refuse a bad address as well, but checking here first gives each
    // kind of refusal its own message.
    switch (CheckLinkTarget(target)) {
    case LinkCheck::Ok:
        break;
    case LinkCheck::ControlCharacter:
        warn(QStringLiteral("This link was not opened: its address holds control characters."));
        return false;
    case LinkCheck::Scheme:
        warn(QStringLiteral("The link \"%1\" was not opened: only web (http, https) and e-mail (mailto) links are "
                            "followed.")
                 .arg(shown(target)));
        return false;
    }
    QString reason;
    // The file is written on every platform, even where ShellTargetForLink ignores its path, so a
    // failed write stops the link everywhere.
    const QString path = WriteLinkShortcut(dataFolder, target, &reason);
    if (path.isEmpty()) {
        error(QStringLiteral("The link could not be opened. ") + reason);
        return false;
    }
    if (!desktopService().openUrl(ShellTargetForLink(path, target))) {
        error(QStringLiteral("The link \"%1\" could not be opened: no program on this computer took it.")
                  .arg(shown(target)));
        return false;
    }
    return true;
}

} // namespace qvr
