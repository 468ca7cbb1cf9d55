#pragma once

#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// The pieces the Import and Export Wizards are built of alike.

inline const QString kWizardNext = QStringLiteral("&Next  >");
inline const QString kWizardFinish = QStringLiteral("&Finish");

// A text that wraps at the page's width, set at the top left.
QLabel* wrappedLabel(const QString& text, QWidget* parent);

// The first page's heading on a band of its own ("PnlHeading"): the heading in large bold
// type ("LblWelcome") over one line of text.
QWidget* wizardBanner(const QString& heading, const QString& line, QWidget* parent);

// Lays out the wizard: its pages over a rule and the row Back, Next (the default), Cancel
// ("BtnBack", "BtnNext", "BtnCancel"); the caller connects them.
struct WizardButtons {
    QPushButton* back;
    QPushButton* next;
    QPushButton* cancel;
};
WizardButtons layOutWizard(QDialog* wizard, QWidget* pages);
