#include "updates/ui/updater_dialogs.h"

#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "ui/date_edit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace qvr;

namespace {

constexpr int kFrequencies[] = {7, 15, 30, 90};

QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TFrmUpdaterMessage::TFrmUpdaterMessage(QWidget* parent) : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmUpdaterMessage"));
    setWindowTitle(QStringLiteral("Unable to Connect to Update Server"));
    auto* layout = new QVBoxLayout(this);
    LblHeading = new QLabel(QStringLiteral("Unable to connect to the update server."), this);
    QFont bold = LblHeading->font();
    bold.setBold(true);
    LblHeading->setFont(bold);
    LblStatus = new QLabel(QStringLiteral("Error Status:  "), this);
    LblDetail = wrapped(QString(), this);
    LblDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblDetail->hide();
    layout->addWidget(LblHeading);
    layout->addWidget(LblStatus);
    layout->addWidget(LblDetail);
    layout->addSpacing(8);
    layout->addWidget(wrapped(
        QStringLiteral("Please check the following reasons that may be preventing access to the server:"), this));
    const char* reasons[] = {
        "An Internet connection is not available for this computer or has not been established.  Verify that a "
        "connection has been established and retry.",
        "A Software Firewall could be running on your computer that is preventing access to the update server.  "
        "Temporarily disable your Firewall Software and retry your connection.",
        "Your network may have a Firewall running that requires authentication in order for your computer to access "
        "our update server.  Check with your network administrator for configuration settings that can be set through "
        "the settings option of the Quorvane Software Updates screen.",
        "Your network may access the Internet via a Proxy Server.  Check with your network administrator for "
        "configuration settings that can be set through the settings option of the Quorvane Software Updates screen.",
        "The update server may be temporarily unavailable.  Please retry your connection later.",
    };
    auto* list = new QGridLayout;
    int row = 0;
    for (const char* reason : reasons) {
        auto* number = new QLabel(QStringLiteral("%1.").arg(row + 1), this);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        list->addWidget(number, row, 0);
        list->addWidget(wrapped(QString::fromUtf8(reason), this), row, 1);
        ++row;
    }
    list->setColumnStretch(1, 1);
    layout->addLayout(list);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(520);
}

void TFrmUpdaterMessage::setMessage(int status, const QString& message, const QString& detail)
{
    setWindowTitle(message);
    LblHeading->setText(message);
    LblStatus->setText(QStringLiteral("Error Status:  %1").arg(status));
    LblDetail->setText(detail);
    LblDetail->setVisible(!detail.isEmpty());
}

void TFrmUpdaterMessage::show(QWidget* parent, int status, const QString& message, const QString& detail)
{
    TFrmUpdaterMessage dialog(parent);
    dialog.setMessage(status, message, detail);
    dialog.exec();
}

TFrmUpdaterSettings::TFrmUpdaterSettings(QString dataFolder, QString userNo, const SecretCodec& codec, QWidget* parent)
    : TQVRDialog(parent), m_dataFolder(std::move(dataFolder)), m_userNo(std::move(userNo)), m_codec(codec)
{
    setObjectName(QStringLiteral("FrmUpdaterSettings"));
    setWindowTitle(QStringLiteral("Software Update Settings"));
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);

    // Auto Update
    auto* autoTab = new QWidget(Tabs);
    auto* autoLayout = new QGridLayout(autoTab);
    autoLayout->addWidget(new QLabel(QStringLiteral("System-wide scheduled update checking:"), autoTab), 0, 0);
    RbSystemOn = new QRadioButton(QStringLiteral("On"), autoTab);
    RbSystemOff = new QRadioButton(QStringLiteral("Off"), autoTab);
    auto* systemGroup = new QButtonGroup(autoTab);
    systemGroup->addButton(RbSystemOn);
    systemGroup->addButton(RbSystemOff);
    autoLayout->addWidget(RbSystemOn, 0, 1);
    autoLayout->addWidget(RbSystemOff, 0, 2);
    LblUser = new QLabel(QStringLiteral("User %1 scheduled update checking").arg(m_userNo), autoTab);
    RbUserOn = new QRadioButton(QStringLiteral("On"), autoTab);
    RbUserOff = new QRadioButton(QStringLiteral("Off"), autoTab);
    auto* userGroup = new QButtonGroup(autoTab);
    userGroup->addButton(RbUserOn);
    userGroup->addButton(RbUserOff);
    autoLayout->addWidget(LblUser, 1, 0);
    autoLayout->addWidget(RbUserOn, 1, 1);
    autoLayout->addWidget(RbUserOff, 1, 2);
    auto* schedule = new QGroupBox(QStringLiteral(" Schedule "), autoTab);
    auto* scheduleLayout = new QGridLayout(schedule);
    LblFrequency = new QLabel(QStringLiteral("Check for updates every"), schedule);
    CbFrequency = new QComboBox(schedule);
    for (int days : kFrequencies)
        CbFrequency->addItem(QStringLiteral("%1 Days").arg(days), days);
    LblDays = new QLabel(QStringLiteral("days."), schedule);
    LblLastChecked = new QLabel(QStringLiteral("Date Last Checked:"), schedule);
    DtLastChecked = new DateEdit(schedule);
    scheduleLayout->addWidget(LblFrequency, 0, 0);
    scheduleLayout->addWidget(CbFrequency, 0, 1);
    scheduleLayout->addWidget(LblDays, 0, 2);
    scheduleLayout->addWidget(LblLastChecked, 1, 0);
    scheduleLayout->addWidget(DtLastChecked, 1, 1);
    scheduleLayout->setColumnStretch(3, 1);
    autoLayout->addWidget(schedule, 2, 0, 1, 4);
    autoLayout->setRowStretch(3, 1);
    autoLayout->setColumnStretch(3, 1);
    Tabs->addTab(autoTab, QStringLiteral("Auto Update"));

    // Advanced
    auto* advanced = new QWidget(Tabs);
    auto* advancedLayout = new QVBoxLayout(advanced);
    auto* proxy = new QGroupBox(QStringLiteral(" Proxy Settings "), advanced);
    auto* proxyLayout = new QGridLayout(proxy);
    ChkProxy = new QCheckBox(QStringLiteral("Use Proxy Server"), proxy);
    LblProxyAddress = new QLabel(QStringLiteral("Address:"), proxy);
    EdProxyAddress = new QLineEdit(proxy);
    LblProxyPort = new QLabel(QStringLiteral("Port:"), proxy);
    EdProxyPort = new QLineEdit(proxy);
    EdProxyPort->setValidator(new QIntValidator(0, 65535, EdProxyPort));
    EdProxyPort->setMaximumWidth(80);
    LblProxyAddress->setBuddy(EdProxyAddress);
    LblProxyPort->setBuddy(EdProxyPort);
    proxyLayout->addWidget(ChkProxy, 0, 0, 1, 4);
    proxyLayout->addWidget(LblProxyAddress, 1, 0);
    proxyLayout->addWidget(EdProxyAddress, 1, 1);
    proxyLayout->addWidget(LblProxyPort, 1, 2);
    proxyLayout->addWidget(EdProxyPort, 1, 3);
    proxyLayout->setColumnStretch(1, 1);
    advancedLayout->addWidget(proxy);
    auto* firewall = new QGroupBox(QStringLiteral("Firewall Settings"), advanced);
    auto* firewallLayout = new QFormLayout(firewall);
    ChkFirewall = new QCheckBox(QStringLiteral("Use Firewall"), firewall);
    CbFirewallType = new QComboBox(firewall);
    CbFirewallType->addItems({QStringLiteral("User"), QStringLiteral("Open"), QStringLiteral("Site")});
    EdFirewallUser = new QLineEdit(firewall);
    EdFirewallPassword = new QLineEdit(firewall);
    EdFirewallPassword->setEchoMode(QLineEdit::Password);
    firewallLayout->addRow(ChkFirewall);
    firewallLayout->addRow(QStringLiteral("Firewall Type:"), CbFirewallType);
    firewallLayout->addRow(QStringLiteral("User ID:"), EdFirewallUser);
    firewallLayout->addRow(QStringLiteral("Password:"), EdFirewallPassword);
    advancedLayout->addWidget(firewall);
    ChkPassiveFtp = new QCheckBox(QStringLiteral("Use FTP Passive Mode"), advanced);
    advancedLayout->addWidget(ChkPassiveFtp);
    advancedLayout->addStretch(1);
    Tabs->addTab(advanced, QStringLiteral("Advanced"));

    layout->addWidget(okCancelButtons(this, [this] {
        if (DateEdit::checkAll(this) && save())
            accept();
    }));

    load();
    connect(RbSystemOn, &QRadioButton::toggled, this, &TFrmUpdaterSettings::applyEnabling);
    connect(ChkProxy, &QCheckBox::toggled, this, &TFrmUpdaterSettings::applyEnabling);
    connect(EdFirewallPassword, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    applyEnabling();
}

void TFrmUpdaterSettings::load()
{
    const GlobalSettings settings(m_dataFolder);
    (settings.get(globalkey::ScheduleActive) ? RbSystemOn : RbSystemOff)->setChecked(true);
    (settings.excludeUser(m_userNo) ? RbUserOff : RbUserOn)->setChecked(true);
    const int index = CbFrequency->findText(QStringLiteral("%1 Days").arg(settings.get(globalkey::CheckFrequency)));
    CbFrequency->setCurrentIndex(index);
    const QDate last = settings.get(globalkey::LastCheckDate);
    DtLastChecked->setValue(last.isValid() ? last : QDate::currentDate());
    ChkProxy->setChecked(settings.get(globalkey::ProxyActive));
    EdProxyAddress->setText(settings.get(globalkey::ProxyAddress));
    EdProxyPort->setText(settings.get(globalkey::ProxyPort));
    ChkFirewall->setChecked(settings.get(globalkey::FWActive));
    CbFirewallType->setCurrentIndex(qBound(0, settings.get(globalkey::FWType), 2));
    EdFirewallUser->setText(settings.get(globalkey::FWUser));
    QString password;
    if (settings.firewallPassword(m_codec, &password, nullptr, &m_passwordWasClear))
        EdFirewallPassword->setText(password);
    ChkPassiveFtp->setChecked(settings.get(globalkey::PassiveFTP));
}

void TFrmUpdaterSettings::applyEnabling()
{
    const bool system = RbSystemOn->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{CbFrequency, DtLastChecked, LblFrequency, LblDays, LblLastChecked,
                                                      LblUser, RbUserOn, RbUserOff})
        w->setEnabled(system);
    const bool proxy = ChkProxy->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{EdProxyAddress, EdProxyPort, LblProxyAddress, LblProxyPort})
        w->setEnabled(proxy);
}

bool TFrmUpdaterSettings::save()
{
    GlobalSettings settings(m_dataFolder);
    QString why;
    const int days = CbFrequency->currentIndex() >= 0 ? CbFrequency->currentData().toInt() : 30;
    bool ok = settings.set(globalkey::ScheduleActive, RbSystemOn->isChecked(), &why) &&
              settings.set(globalkey::CheckFrequency, days, &why) &&
              settings.set(globalkey::LastCheckDate, DtLastChecked->value(), &why) &&
              settings.set(globalkey::ProxyActive, ChkProxy->isChecked(), &why) &&
              settings.set(globalkey::ProxyAddress, EdProxyAddress->text().trimmed(), &why) &&
              settings.set(globalkey::ProxyPort, EdProxyPort->text().trimmed(), &why) &&
              settings.set(globalkey::PassiveFTP, ChkPassiveFtp->isChecked(), &why) &&
              settings.set(globalkey::FWActive, ChkFirewall->isChecked(), &why) &&
              settings.set(globalkey::FWUser, EdFirewallUser->text(), &why) &&
              settings.set(globalkey::FWType, CbFirewallType->currentIndex(), &why) &&
              settings.setExcludeUser(m_userNo, RbUserOff->isChecked(), &why);
    // The password is written when it was changed here, or to protect a clear one.
    if (ok && (m_passwordEdited || m_passwordWasClear))
        ok = settings.setFirewallPassword(m_codec, EdFirewallPassword->text(), &why);
    if (!ok)
        error(QStringLiteral("The update settings could not be saved.  %1").arg(why));
    return ok;
}
