#include "resources/resource_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>


namespace qvr {

namespace {

const QString kSignInSection = QStringLiteral("KTSWeb");
const QString kUserName = QStringLiteral("Username");
const QString kPassword = QStringLiteral("PW");

QUrl siteAddress(const GlobalSettings& settings, const TextKey<GlobalFile>& key)
{
    return QUrl(settings.get(key).trimmed());
}

} // namespace

ResourceSites ReadResourceSites(const GlobalSettings& settings)
{
    ResourceSites sites;
    sites.membership = siteAddress(settings, resourcekey::MembershipSite);
    sites.membershipName = settings.get(resourcekey::MembershipName);
    sites.product = siteAddress(settings, resourcekey::ProductSite);
    sites.productName = settings.get(resourcekey::ProductName);
    sites.corporate = siteAddress(settings, resourcekey::CorporateSite);
    return sites;
}

QUrl SignInAddress(const QUrl& membershipSite)
{
    QUrl base = membershipSite;
    QString path = base.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    base.setPath(path);
    return base.resolved(QUrl(QStringLiteral("login.php")));
}

bool IsSecureAddress(const QUrl& address)
{
    return address.isValid() && address.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
           !address.host().isEmpty();
}

QByteArray FormEncode(const QString& text)
{
    static const QByteArray kept = QByteArrayLiteral("!$'()*-.@_");
    static const char hex[] = "0123456789abcdef";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kept.contains(c)) {
            out += c;
        } else if (u == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    return out;
}

QByteArray SignInBody(const QString& userName, const QString& password)
{
    return QByteArrayLiteral("submit=ok&username=") + FormEncode(userName) + QByteArrayLiteral("&password=") +
           FormEncode(password);
}

bool ReadSignIn(const UserSettings& settings, const SecretCodec& codec, QString* userName, QString* password,
                bool* wasClear, QString* errorText)
{
    if (userName)
        *userName = settings.ini().readString(kSignInSection, kUserName);
    const QString stored = settings.ini().readString(kSignInSection, kPassword);
    if (wasClear)
        *wasClear = !stored.isEmpty() && !codec.isProtected(stored);
    if (stored.isEmpty() || !codec.isProtected(stored)) {
        if (password)
            *password = stored;
        return true;
    }
    QString clear;
    if (!codec.decrypt(stored, &clear, errorText)) {
        if (password)
            password->clear();
        return false;
    }
    if (password)
        *password = clear;
    return true;
}

bool WriteSignIn(UserSettings& settings, const SecretCodec& codec, const QString& userName, const QString& password,
                 QString* errorText)
{
    QString stored;
    if (!password.isEmpty()) {
        if (!codec.encrypt(password, &stored, errorText))
            return false;
        if (!codec.isProtected(stored)) {
            if (errorText)
                *errorText = QStringLiteral("The password could not be protected.");
            return false;
        }
    }
    return settings.ini().writeString(kSignInSection, kUserName, userName, errorText) &&
           settings.ini().writeString(kSignInSection, kPassword, stored, errorText);
}

QString ManualFolder(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Manual")) + u'/';
}

QString ManualPageForWindow(const QString& objectName)
{
    static const QHash<QString, QString> pages{
        {QStringLiteral("FrmPatientCenter"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmAccounts"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmNewAccount"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmAccountFilter"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmAccountGroups"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmNewGroup"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmGroupProperties"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmNotes"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmQckView"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmViewClaim"), QStringLiteral("accounts.html")},
        {QStringLiteral("FrmImport"), QStringLiteral("import.html")},
        {QStringLiteral("FrmExport"), QStringLiteral("import.html")},
        {QStringLiteral("FrmConfigSet"), QStringLiteral("import.html")},
        {QStringLiteral("FrmFieldPosition"), QStringLiteral("import.html")},
        {QStringLiteral("Frm835Log"), QStringLiteral("import.html")},
        {QStringLiteral("FrmMaintainCAS02"), QStringLiteral("import.html")},
        {QStringLiteral("FrmMasterLetter"), QStringLiteral("letters.html")},
        {QStringLiteral("FrmEditor"), QStringLiteral("letters.html")},
        {QStringLiteral("FrmSelectLetter"), QStringLiteral("letters.html")},
        {QStringLiteral("FrmForms"), QStringLiteral("letters.html")},
        {QStringLiteral("FrmNewForm"), QStringLiteral("letters.html")},
        {QStringLiteral("FrmAddKeyword"), QStringLiteral("letters.html")},
        {QStringLiteral("FrmSpellCheck"), QStringLiteral("letters.html")},
        {QStringLiteral("FrmReportCenter"), QStringLiteral("reports.html")},
        {QStringLiteral("FrmReportSettings"), QStringLiteral("reports.html")},
        {QStringLiteral("FrmReport"), QStringLiteral("reports.html")},
        {QStringLiteral("FrmFilterCriteria"), QStringLiteral("reports.html")},
        {QStringLiteral("FrmBackup"), QStringLiteral("backup.html")},
        {QStringLiteral("FrmBupStatus"), QStringLiteral("backup.html")},
    };
    return pages.value(objectName, QStringLiteral("index.html"));
}

QString ResourceDocumentPath(const QString& programFolder, ResourceDocument which)
{
    const QString pdf = QDir(programFolder)
                            .filePath(which == ResourceDocument::Manual ? QStringLiteral("QVRManual.pdf")
                                                                        : QStringLiteral("Quick Start Tutorial.pdf"));
    if (QFileInfo::exists(pdf))
        return pdf;
    return ManualFolder(programFolder) +
           (which == ResourceDocument::Manual ? QStringLiteral("index.html") : QStringLiteral("start.html"));
}

} // namespace qvr
