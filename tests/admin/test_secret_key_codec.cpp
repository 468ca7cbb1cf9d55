#include "admin/secret_key_codec.h"

#include "core/settings/settings.h"
#include "support/qt_print.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;

namespace {

TEST(KeyFileSecretCodec, DictionaryPasswordIsKeptOnlyInProtectedForm)
{
    QTemporaryDir data, home, otherHome;
    const KeyFileSecretCodec codec(home.filePath(QStringLiteral("keys/secret.key")));
    GlobalSettings global(data.path() + u'/');
    ASSERT_TRUE(global.set(globalkey::PracticeDictionaryUser, QStringLiteral("billing")));
    QString error;
    ASSERT_TRUE(global.setPracticeDictionaryPassword(codec, QStringLiteral("Pa55, \"word\""), &error))
        << error.toStdString();

    QFile file(data.filePath(QStringLiteral("QVRGlobal.cfg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("DictionaryUser=billing"));
    EXPECT_FALSE(bytes.contains("Pa55"));
    EXPECT_TRUE(bytes.contains("DictionaryPassword=qvrbox1:"));

    // The key file is the user's alone.
    EXPECT_EQ(QFile::permissions(home.filePath(QStringLiteral("keys/secret.key"))) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    QString clear;
    bool wasClear = true;
    ASSERT_TRUE(global.practiceDictionaryPassword(codec, &clear, &error, &wasClear)) << error.toStdString();
    EXPECT_EQ(clear, u"Pa55, \"word\"");
    EXPECT_FALSE(wasClear);
    EXPECT_EQ(global.get(globalkey::PracticeDictionaryUser), u"billing");

    // Another account's key (or none) cannot read it; a changed text is refused.
    const KeyFileSecretCodec stranger(otherHome.filePath(QStringLiteral("secret.key")));
    EXPECT_FALSE(global.practiceDictionaryPassword(stranger, &clear, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
    QString stored;
    ASSERT_TRUE(stranger.encrypt(QStringLiteral("x"), &stored, &error));
    EXPECT_FALSE(global.practiceDictionaryPassword(stranger, &clear, &error));
    EXPECT_EQ(error, u"The stored password was protected with another key, or is damaged.");
    QString tampered;
    ASSERT_TRUE(codec.encrypt(QStringLiteral("secret"), &tampered, &error));
    // One bit of the sealed bytes changed (not a Base64 padding bit, which would change nothing).
    const qsizetype prefix = tampered.indexOf(u':') + 1;
    QByteArray sealed = QByteArray::fromBase64(tampered.mid(prefix).toLatin1());
    sealed[sealed.size() - 1] = char(sealed[sealed.size() - 1] ^ 1);
    tampered = tampered.left(prefix) + QString::fromLatin1(sealed.toBase64());
    EXPECT_FALSE(codec.decrypt(tampered, &clear, &error));

    // Two protections of the same text differ (a fresh nonce each time).
    QString again;
    ASSERT_TRUE(codec.encrypt(QStringLiteral("secret"), &again, &error));
    EXPECT_NE(again, tampered);
    EXPECT_TRUE(codec.decrypt(again, &clear, &error));
    EXPECT_EQ(clear, u"secret");

    // Clearing the password leaves no value.
    ASSERT_TRUE(global.setPracticeDictionaryPassword(codec, QString(), &error));
    ASSERT_TRUE(global.practiceDictionaryPassword(codec, &clear, &error));
    EXPECT_EQ(clear, QString());
}

} // namespace
