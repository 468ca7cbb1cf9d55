#pragma once

#include "ui/qvr_dialog.h"

#include <QDialog>
#include <QString>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class DateEdit;

namespace qvr {
class SecretCodec;
}

// The connection-failure dialog: the message becomes the caption and the heading, the
// status number follows "Error Status:", and the reasons to check are listed below. A
// detail (what the connection itself reported) is shown under the status when given.
class TFrmUpdaterMessage : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmUpdaterMessage(QWidget* parent = nullptr);
    void setMessage(int status, const QString& message, const QString& detail = {});

    static void show(QWidget* parent, int status, const QString& message, const QString& detail = {});

private:
    QLabel* LblHeading;
    QLabel* LblStatus;
    QLabel* LblDetail;
};

// Software Update Settings: the [AutoLoad] keys of QVRGlobal.cfg for the whole system
// and the signed-in user. OK writes every key; Cancel writes nothing.
class TFrmUpdaterSettings : public TQVRDialog {
    Q_OBJECT
public:
    // `codec` protects the firewall password; the dialog does not own it.
    TFrmUpdaterSettings(QString dataFolder, QString userNo, const qvr::SecretCodec& codec, QWidget* parent = nullptr);

    // Writes the boxes into the settings file; false (with a message shown) on failure.
    bool save();

    // The widgets, by the names tests and the manual use.
    QRadioButton* RbSystemOn;
    QRadioButton* RbSystemOff;
    QLabel* LblUser;
    QRadioButton* RbUserOn;
    QRadioButton* RbUserOff;
    QLabel* LblFrequency;
    QComboBox* CbFrequency;
    QLabel* LblDays;
    QLabel* LblLastChecked;
    DateEdit* DtLastChecked;
    QCheckBox* ChkProxy;
    QLabel* LblProxyAddress;
    QLineEdit* EdProxyAddress;
    QLabel* LblProxyPort;
    QLineEdit* EdProxyPort;
    QCheckBox* ChkFirewall;
    QComboBox* CbFirewallType;
    QLineEdit* EdFirewallUser;
    QLineEdit* EdFirewallPassword;
    QCheckBox* ChkPassiveFtp;
    QTabWidget* Tabs;

private:
    void load();
    void applyEnabling();

    QString m_dataFolder;
    QString m_userNo;
    const qvr::SecretCodec& m_codec;
    bool m_passwordWasClear = false;
    bool m_passwordEdited = false;
};
