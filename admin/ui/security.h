#pragma once

#include "core/storage/table.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QTableView;
class TQVRPlace;

// Menu.adt as the Menu Security grid shows it: the description (read-only) and the
// access level, which is written to the table as soon as a new level is chosen.
class MenuSecurityModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Description, AccessLevel, ColumnCount };

    explicit MenuSecurityModel(qvr::Table& menu, QObject* parent = nullptr);
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        qint64 rowId;
        QString description;
        int level;
    };
    qvr::Table& m_menu;
    QList<Row> m_rows;
};

// Drop-down list "1" to "10" for the access level column.
class AccessLevelDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TFrmSecurity : public QWidget {
    Q_OBJECT
public:
    // `menu` is the data module's shared Menu.adt table (open on index "KEY").
    TFrmSecurity(qvr::Table& menu, const QString& userSettingsFile, QWidget* parent = nullptr);
    ~TFrmSecurity() override;

    MenuSecurityModel* model() const { return m_model; }

public Q_SLOTS:
    void BtnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    qvr::Table& m_menu;
    MenuSecurityModel* m_model;
    QTableView* GridSecurity;
    TQVRPlace* Placement1;
    bool m_placed = false;
};
