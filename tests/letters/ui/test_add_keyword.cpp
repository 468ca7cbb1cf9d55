#include "letters/ui/add_keyword.h"

#include "core/process_state.h"
#include "core/settings/ini_file.h"
#include "letters/merge_keywords.h"
#include "support/window_test_util.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AddKeywordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_qs).toUtf8());
        qvr::ClosingDown = false;
    }
    void TearDown() override
    {
        qvr::ClosingDown = false;
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
};

// How the user leaves the picker, and what the caller gets.
struct PickCase {
    const char* name;
    const char16_t* select; // nullptr: nothing selected
    const char* how;        // "ok", "cancel", "double-click"
    bool closingDown;
    bool accepted;
    const char16_t* item;
};

TEST_F(AddKeywordTest, ReturnsTheChosenItemOnlyOnOk)
{
    const PickCase cases[] = {
        {"OkWithKeyword", u"Patient Name", "ok", false, true, u"Patient Name"},
        {"DoubleClick", u"Provider Zip", "double-click", false, true, u"Provider Zip"},
        {"OkWithHeader", u"       [ Provider Keywords ]", "ok", false, true, u"       [ Provider Keywords ]"},
        {"OkWithNothingSelected", nullptr, "ok", false, true, u""},
        {"Cancel", u"Patient Name", "cancel", false, false, u""},
        {"OkWhileClosingDown", u"Patient Name", "ok", true, false, u""},
    };
    for (const PickCase& c : cases) {
        qvr::ClosingDown = c.closingDown;
        qvr::test::onModal(u"FrmAddKeyword"_qs, [&c](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), u"Field Keywords");
            EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::Tool));
            auto* list = dialog->findChild<QListWidget*>(u"LBKeywords"_qs);
            ASSERT_TRUE(list);
            QListWidgetItem* item = nullptr;
            if (c.select) {
                const auto found = list->findItems(QString::fromUtf16(c.select), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                item = found.first();
                list->setCurrentItem(item);
            }
            if (std::string_view(c.how) == "double-click") {
                list->scrollToItem(item);
                const QRect rect = list->visualItemRect(item);
                // A double-click is the press, release and second press that precede it.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rect.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            } else {
                const char* button = std::string_view(c.how) == "ok" ? "BtnOK" : "BtnCancel";
                dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
            }
            if (dialog->isVisible()) {
                ADD_FAILURE() << c.name << ": the picker stayed open";
                dialog->close();
            }
        });
        const std::optional<QString> picked = TFrmAddKeyword::pick(nullptr);
        EXPECT_EQ(picked.has_value(), c.accepted) << c.name;
        if (picked) {
            EXPECT_EQ(*picked, QString::fromUtf16(c.item)) << c.name;
        }
        qvr::ClosingDown = false;
    }
}

TEST_F(AddKeywordTest, KeepsItsPlaceInTheProgramSettings)
{
    QRect placed;
    {
        TFrmAddKeyword dialog;
        dialog.show();
        dialog.setGeometry(123, 145, 333, 444);
        placed = dialog.geometry();
        dialog.reject();
    }
    EXPECT_FALSE(qvr::IniFile(u"QVR.INI"_qs).readString(u"Screens"_qs, u"FrmAddKeyword"_qs).isEmpty());

    TFrmAddKeyword again;
    again.show();
    EXPECT_EQ(again.geometry(), placed);
}

} // namespace
