#pragma once

#include "ui/qvr_dialog.h"

#include <QWidget>

// "About Quorvane": product, version, maker and the maker's addresses (links open the
// desktop's mail program or browser).
class TFrmAbout : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);
};

// The borderless start-up picture, centred on the screen until the main window shows.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);
};
