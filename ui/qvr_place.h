#pragma once

#include "core/settings/placement.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

// Keeps a window's position, size and state in a settings file under [Screens], one
// entry per window. Owned by the window it places (a QObject child of it). An MDI child
// form is placed through its sub-window.
class TQVRPlace : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString IniFileName READ iniFileName WRITE setIniFileName)
    Q_PROPERTY(QString Entry READ entry WRITE setEntry)

public:
    explicit TQVRPlace(QWidget* owner);

    // "RAZIDU.INI" (in the per-user configuration folder) when none is set.
    QString iniFileName() const;
    void setIniFileName(const QString& fileName);
    // The owning window's objectName when none is set.
    QString entry() const;
    void setEntry(const QString& entry);

    // The owning window's placement now; false (with the reason) when there is no window.
    bool currentPlacement(qvr::PlacementValue* value, QString* errorText = nullptr) const;

    // Writes the placement under [Screens] Entry. Never shows a message.
    virtual bool SavePlacement(QString* errorText = nullptr);
    // Gives the saved placement back to the window when there is one with a real normal
    // rectangle; false when nothing was restored.
    virtual bool RestorePlacement();
    // What a window calls once, when it is first shown: the saved placement, or without
    // one, for an MDI child, a place fully inside the MDI area (FitIntoWorkspace). A window
    // of its own is left where the window system puts it. True when a saved placement was
    // restored.
    bool PlaceOnOpen();
    // Moves and sizes an MDI child so that it lies fully inside the MDI area's visible part,
    // at its preferred size as far as there is room, never smaller than its controls need.
    // Where the area cannot hold the window's smallest size, that smallest size gives way
    // down to what its layout needs; an area smaller still keeps the window's top left
    // corner in sight. Maximized and minimized windows are left alone.
    void FitIntoWorkspace();
    // The visible part of the MDI area, in the coordinates of the sub-window's parent; an
    // empty rectangle for a window of its own.
    QRect workspace() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* target() const;
    bool isMdiChild() const;
    QRect normalRect() const;

    QPointer<QWidget> m_owner;
    QString m_iniFileName;
    QString m_entry;
    QRect m_lastNormal; // sub-windows keep no normal geometry of their own
};
