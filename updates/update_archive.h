#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Installing update archives. Nothing of an archive is unpacked before its detached
// signature ("NAME.ZIP.sig", Ed25519) has been checked against the key built into the
// program and every entry has been checked (no absolute paths, no "..", no links). The
// entries are unpacked into a staging folder beside their target (same file system) and
// then put in place by renames, so a running program or a loaded library is replaced,
// never written over; a failure at any step puts the previous files back.

namespace qvr {

// The releases' signing key (the Ed25519 public key, 32 bytes).
const QByteArray& ReleaseUpdateKey();
// The key downloads are checked against: the release key, unless a test trusts its own.
const QByteArray& UpdatePublicKey();
// Tests sign their archives with a key of their own and trust it with this, in their own
// process only: nothing read from a file or the network can change the key.
void TrustUpdateKeyForTests(const QByteArray& publicKey);

// Empty when `signatureFile` is a valid signature of `archiveFile` by `publicKey`;
// otherwise why not, fit to show.
QString VerifyArchiveSignature(const QString& archiveFile, const QString& signatureFile,
                               const QByteArray& publicKey = UpdatePublicKey());

struct ArchiveEntry {
    QString path; // relative, with "/" separators
    bool isFolder = false;
    int mode = -1; // permission bits stored in the archive, -1 when none
    quint64 index = 0;
};

// The entries of a ZIP archive; false with the reason when it cannot be read or an entry
// is refused (absolute, "..", a link).
bool ReadArchiveEntries(const QString& archiveFile, QList<ArchiveEntry>* entries, QString* errorText);

struct InstallItem {
    QString archiveFile;  // the downloaded archive; its signature is archiveFile + ".sig"
    QString targetFolder; // where its entries go
};

struct InstallResult {
    bool ok = false;
    bool changed = false; // false: every target is as it was before
    QString message;      // why it failed, fit to show
    QStringList errors;   // "Skipped <entry> (reason: <why>)"
};

// Told which archive (its index in the items) is about to be unpacked.
using InstallProgress = std::function<void(qsizetype item)>;

// Installs the archives in order as one step: all are checked (signatures, entries, that
// the user may write every folder concerned) before anything changes, and a failure
// after that restores every file replaced so far.
InstallResult InstallArchives(const QList<InstallItem>& items, const QByteArray& publicKey = UpdatePublicKey(),
                              const InstallProgress& progress = {});

} // namespace qvr
