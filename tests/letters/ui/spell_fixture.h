#pragma once

#include "letters/spell_checker.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A data folder with the shipped word lists, the shared checker loaded from it for user
// "001", and the program settings kept in a folder of the test's own.
class SpellUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.filePath(QStringLiteral("config")).toUtf8());
        QString error;
        ASSERT_TRUE(qvr::InstallSpellFiles(m_folder.connection(), &error)) << error.toStdString();
        checker().load(m_folder.path(), QStringLiteral("001"));
        ASSERT_EQ(checker().loadError(), QString());
    }
    void TearDown() override
    {
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    static qvr::SpellChecker& checker() { return qvr::SpellChecker::shared(); }

    qvr::test::TestDataFolder m_folder;
    QTemporaryDir m_config;
    QByteArray m_oldConfig;
};
