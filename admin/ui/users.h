#pragma once

#include "core/storage/table.h"

#include <QAbstractTableModel>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TQVRPlace;

// The rows of users.adt as the Users grid shows them. Users are few, so the model keeps
// the visible values of every row and is reloaded after each change.
class UsersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { UserNo, UserName, AccessLevel, Title, Phone, Extension, Fax, ColumnCount };

    explicit UsersModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void reload(qvr::Table& users);
    qint64 rowIdAt(int row) const;
    int rowOf(qint64 rowId) const;
    // Whether a row is marked: a level-10 user without a password, who cannot sign in
    // while other users exist.
    bool anyNeedsPassword() const;
    // Whether some level-10 user can sign in at the next start (the lone administrator of
    // a new folder, or a level-10 user with a password), as of the last reload.
    bool administratorCanSignIn() const { return m_administratorCanSignIn; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        qint64 rowId;
        QStringList values;
        bool needsPassword;
    };
    QList<Row> m_rows;
    bool m_administratorCanSignIn = true;
};

// The Users window: the user table with New, Delete and Properties.
class TFrmUsers : public QWidget {
    Q_OBJECT
public:
    explicit TFrmUsers(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmUsers() override;

    qvr::Table& table() { return TblUsers; }
    // Moves the grid and the table to this row.
    void selectRowId(qint64 rowId);

public Q_SLOTS:
    void EdFindUserChange(const QString& text);
    void BtnNewClick();
    void BtnDeleteClick();
    void BtnPropertiesClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reload();
    bool syncTableToGrid();
    // The Properties dialog over the row in edit or insert state: OK posts, Cancel cancels.
    bool runProperties();
    void updateButtons();
    // After a change (the model reloaded): warns when it left no level-10 user who can sign
    // in at the next start.
    void checkAdministratorSignIn(bool couldSignInBefore);

    qvr::Table TblUsers;
    UsersModel* m_model;
    TQVRPlace* Placement1;
    QLineEdit* EdFindUser;
    QTableView* GridUsers;
    QLabel* LblNoPassword;
    QPushButton* BtnNew;
    QPushButton* BtnDelete;
    QPushButton* BtnProperties;
    QPushButton* BtnClose;
    bool m_placed = false;
};
