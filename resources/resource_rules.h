#pragma once

#include "core/settings/secret_codec.h"
#include "core/settings/settings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace qvr {

// The maker's three web sites, kept in the shared settings file so that an office can
// point them elsewhere (a mirror, a test site).
namespace resourcekey {
inline constexpr TextKey<GlobalFile> MembershipSite{"Resources", "MembershipSite", "https://members.corvenna.com/",
                                                    true};
inline constexpr TextKey<GlobalFile> MembershipName{"Resources", "MembershipName", "Corvenna Appeal Letters", true};
inline constexpr TextKey<GlobalFile> ProductSite{"Resources", "ProductSite", "https://www.quorvane.com/", true};
inline constexpr TextKey<GlobalFile> ProductName{"Resources", "ProductName", "quorvane.com", true};
inline constexpr TextKey<GlobalFile> CorporateSite{"Resources", "CorporateSite", "https://www.corvenna.com/", true};
} // namespace resourcekey

struct ResourceSites {
    QUrl membership;
    QString membershipName;
    QUrl product;
    QString productName;
    QUrl corporate;
};
ResourceSites ReadResourceSites(const GlobalSettings& settings);

// The membership site's sign-in page: "login.php" under the site's address.
QUrl SignInAddress(const QUrl& membershipSite);
// A password goes only where the connection is encrypted.
bool IsSecureAddress(const QUrl& address);

// Form encoding of a sign-in field: letters, digits and ! $ ' ( ) * - . @ _ kept, a blank
// as "+", every other byte of the UTF-8 text as "%" and two lowercase hex digits.
QByteArray FormEncode(const QString& text);
QByteArray SignInBody(const QString& userName, const QString& password);

// [KTSWeb] Username and PW of the user settings file. PW is kept in the codec's protected
// form; a clear value left by an older version is still read and *wasClear set, so that
// the caller stores it protected again.
bool ReadSignIn(const UserSettings& settings, const SecretCodec& codec, QString* userName, QString* password,
                bool* wasClear = nullptr, QString* errorText = nullptr);
bool WriteSignIn(UserSettings& settings, const SecretCodec& codec, const QString& userName, const QString& password,
                 QString* errorText = nullptr);

// The manual's folder in the program folder ("Manual/"), and the manual page that
// explains the window with the given object name ("index.html" for any other).
QString ManualFolder(const QString& programFolder);
QString ManualPageForWindow(const QString& objectName);
// What the documentation links show: the PDF of the program folder ("QVRManual.pdf",
// "Quick Start Tutorial.pdf") when there is one, else the manual's own HTML page.
enum class ResourceDocument { Manual, QuickStart };
QString ResourceDocumentPath(const QString& programFolder, ResourceDocument which);

} // namespace qvr
