#pragma once

#include "team/TeamRun.h"

#include <QDialog>
#include <QPointer>
#include <QThread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kv717app {

/// A server problem in Russian, for the window; the driver's own words in detail.
QString ServerProblemText(const kv717::ServerProblem &problem);

/// «Сервис» → «Общая база объектов...»: the team server (host, port, database, or a
/// service name), the user, the connection's protection, and a password asked for
/// when the server wants one, offered to the system's store. «Проверить» says what
/// the server answered. The password never goes into the program's settings.
class TeamServerDialog : public QDialog {
    Q_OBJECT
public:
    /// conninfo: the server as set now (without a password); password: the one known this session.
    TeamServerDialog(const QString &conninfo, const QString &password, QWidget *parent = nullptr);
    ~TeamServerDialog() override;

    /// The connection string made of the fields, without a password; empty when no server is named.
    QString Conninfo() const;
    QString Password() const;
    /// True when the password is to go into the system's store once the server took it.
    bool KeepPassword() const;

private:
    void Check();
    void Checked(const kv717::ServerCheck &check);

    QLineEdit *m_host;
    QSpinBox *m_port;
    QLineEdit *m_database;
    QLineEdit *m_service;
    QLineEdit *m_user;
    QComboBox *m_sslMode;
    QLineEdit *m_password;
    QCheckBox *m_keep;
    QPushButton *m_check;
    QLabel *m_result;
    QPointer<QThread> m_checking;
};

} // namespace kv717app
