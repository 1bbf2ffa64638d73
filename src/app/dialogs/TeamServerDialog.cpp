/*
 * Splits a PostgreSQL connection string into form fields and composes a new one from them, and
 * lets the user try the server before closing the form. The constructor fills the fields;
 * Conninfo() reads whatever they hold at the moment it is called. Check() hands that string and
 * the typed password to background work, and Checked() puts the answer into words under the form.
 * The password travels beside the connection string, not inside it, so a caller takes it
 * separately through Password().
 */
#include "app/dialogs/TeamServerDialog.h"

#include "app/desktop/BackgroundWork.h"

#include "platform/SecretStore.h"
#include "team/ServerAddress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv717app {
namespace {

// PostgreSQL's usual port, shown when the connection string names none.
constexpr int DefaultPort = 5432;

// One row of the protection list: mode is the libpq sslmode value that goes into the connection
// string, text is the UTF-8 line the user reads.
struct SslMode {
    const char *mode;
    const char *text;
};
// verify-full first: it is the one for a server outside the office.
constexpr SslMode SslModes[] = {
    {"verify-full", "verify-full — шифровать, проверять сертификат и имя сервера"},
    {"verify-ca", "verify-ca — шифровать, проверять сертификат"},
    {"require", "require — шифровать, сертификат не проверять"},
    {"prefer", "prefer — шифровать, если сервер умеет"},
    {"disable", "disable — не шифровать"},
};

} // namespace

// The driver's text is looked at before the kind, because a failed TLS handshake can arrive under
// a general kind. Unreachable with "SSL error: certificate verify failed" gives the sentence about
// the certificate, not the one about a lost connection.
QString ServerProblemText(const kv717::ServerProblem &problem)
{
    const QString said = problem.text;
    if (said.contains(QLatin1String("certificate"), Qt::CaseInsensitive) ||
        said.contains(QLatin1String("SSL"), Qt::CaseSensitive) || said.contains(QLatin1String("root.crt")))
        return QStringLiteral("Защищённая связь с сервером не установлена: сертификат сервера не проверен или "
                              "сервер не поддерживает выбранную защиту.");
    switch (problem.kind) {
    case kv717::ServerFailure::Unreachable:
        return QStringLiteral("Нет связи с сервером: он не отвечает или связь прервалась.");
    case kv717::ServerFailure::LoginRefused:
        return QStringLiteral("Сервер не принял вход: неверное имя пользователя или пароль.");
    case kv717::ServerFailure::NotTeam:
        return QStringLiteral("В этой базе данных нет общей базы объектов; её создаёт офис командой "
                              "progkv717-cli team init.");
    case kv717::ServerFailure::Newer:
        return QStringLiteral("Общая база объектов на сервере новее этой программы: установите новую версию программы.");
    case kv717::ServerFailure::NoRights:
        return QStringLiteral("У пользователя нет прав на общую базу объектов: офис даёт их командой "
                              "progkv717-cli team allow.");
    // Has no sentence of its own and leaves the switch for the general one below.
    case kv717::ServerFailure::Other:
        break;
    }
    return QStringLiteral("Сервер ответил ошибкой.");
}

// The widgets are made without a parent; the dialog comes to own them when the layouts and the
// button box take them in.
TeamServerDialog::TeamServerDialog(const QString &conninfo, const QString &password, QWidget *parent)
    : QDialog(parent), m_host(new QLineEdit), m_port(new QSpinBox), m_database(new QLineEdit), m_service(new QLineEdit),
      m_user(new QLineEdit), m_sslMode(new QComboBox), m_password(new QLineEdit), m_keep(new QCheckBox),
      m_check(new QPushButton(QStringLiteral("&Проверить"))), m_result(new QLabel)
{
    setObjectName(QStringLiteral("TeamServerDialog"));
    setWindowTitle(QStringLiteral("Общая база объектов"));
    m_host->setObjectName(QStringLiteral("TeamHost"));
    m_host->setPlaceholderText(QStringLiteral("имя или адрес сервера"));
    m_port->setObjectName(QStringLiteral("TeamPort"));
    // The range has to be set before the value: a new QSpinBox stops at 99, so 5432 set first
    // would be cut down to 99.
    m_port->setRange(1, 65535);
    m_database->setObjectName(QStringLiteral("TeamDatabase"));
    m_service->setObjectName(QStringLiteral("TeamService"));
    m_service->setPlaceholderText(QStringLiteral("имя из pg_service.conf вместо сервера и базы"));
    m_user->setObjectName(QStringLiteral("TeamUser"));
    m_sslMode->setObjectName(QStringLiteral("TeamSslMode"));
    // The mode rides along as item data, which findData() and Conninfo() use, so the visible text
    // can be reworded freely.
    for (const SslMode &mode : SslModes)
        m_sslMode->addItem(QString::fromUtf8(mode.text), QString::fromLatin1(mode.mode));
    m_password->setObjectName(QStringLiteral("TeamPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("если сервер его спросит"));
    m_password->setText(password);
    m_keep->setObjectName(QStringLiteral("TeamKeepPassword"));
    m_keep->setText(QStringLiteral("Запомнить пароль в хранилище паролей системы"));
    // Without a system store the box stays visible but disabled, and KeepPassword() then answers
    // false.
    m_keep->setEnabled(kv717::SecretStoreAvailable());
    if (!m_keep->isEnabled())
        m_keep->setToolTip(QStringLiteral("В этой системе нет хранилища паролей; libpq прочтёт пароль из файла .pgpass"));
    m_check->setObjectName(QStringLiteral("TeamCheck"));
    m_result->setObjectName(QStringLiteral("TeamCheckResult"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const auto value = [&conninfo](const char *key) { return kv717::ConninfoValue(conninfo, QString::fromLatin1(key)); };
    m_host->setText(value("host"));
    m_port->setValue(value("port").isEmpty() ? DefaultPort : value("port").toInt());
    m_database->setText(value("dbname"));
    m_service->setText(value("service"));
    m_user->setText(value("user"));
    // findData() gives -1 for a missing mode and for one outside the table, such as "allow"; both
    // end up on row 0, verify-full.
    const int mode = m_sslMode->findData(value("sslmode"));
    // A new server is set up the safe way.
    m_sslMode->setCurrentIndex(mode >= 0 ? mode : 0);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Сервер:"), m_host);
    form->addRow(QStringLiteral("П&орт:"), m_port);
    form->addRow(QStringLiteral("&База данных:"), m_database);
    form->addRow(QStringLiteral("или сл&ужба:"), m_service);
    form->addRow(QStringLiteral("По&льзователь:"), m_user);
    form->addRow(QStringLiteral("&Защита связи:"), m_sslMode);
    auto *advice = new QLabel(QStringLiteral("Для сервера вне сети офиса выберите verify-full: связь шифруется, "
                                             "а сертификат сервера проверяется по root.crt."));
    advice->setObjectName(QStringLiteral("TeamSslAdvice"));
    advice->setWordWrap(true);
    form->addRow(QString(), advice);
    form->addRow(QStringLiteral("Паро&ль:"), m_password);
    form->addRow(QString(), m_keep);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // The action role keeps this button out of accepted and rejected, so checking leaves the
    // dialog open.
    buttons->addButton(m_check, QDialogButtonBox::ActionRole);
    // OK closes the dialog without a check having been made, and also with no server named;
    // Conninfo() is then empty.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_check, &QPushButton::clicked, this, &TeamServerDialog::Check);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_result);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // Half as wide again as the longest-worded first mode, measured in the dialog's font, so the
    // width follows the font size.
    setMinimumWidth(fontMetrics().horizontalAdvance(QString::fromUtf8(SslModes[0].text)) * 3 / 2);
}

// The check reports to this dialog, so its thread is waited for before the members go. Closing can
// therefore last as long as CheckServer() still needs. The QPointer is null when no check was
// started or its thread object is already deleted.
TeamServerDialog::~TeamServerDialog()
{
    if (m_checking)
        m_checking->wait();
}

// A service name wins over the server fields: with service "office" and host "db1" both typed, the
// string carries service, user and sslmode, while host, port and database are left out. Blanks
// around the typed text are dropped, so a field holding only spaces counts as empty.
QString TeamServerDialog::Conninfo() const
{
    if (!m_service->text().trimmed().isEmpty())
        return kv717::ComposeConninfo({{QStringLiteral("service"), m_service->text().trimmed()},
                                       {QStringLiteral("user"), m_user->text().trimmed()},
                                       {QStringLiteral("sslmode"), m_sslMode->currentData().toString()}});
    if (m_host->text().trimmed().isEmpty())
        return {};
    return kv717::ComposeConninfo({{QStringLiteral("host"), m_host->text().trimmed()},
                                   {QStringLiteral("port"), QString::number(m_port->value())},
                                   {QStringLiteral("dbname"), m_database->text().trimmed()},
                                   {QStringLiteral("user"), m_user->text().trimmed()},
                                   {QStringLiteral("sslmode"), m_sslMode->currentData().toString()}});
}

// Not trimmed, unlike the other fields: a blank may be part of the password.
QString TeamServerDialog::Password() const { return m_password->text(); }

bool TeamServerDialog::KeepPassword() const { return m_keep->isEnabled() && m_keep->isChecked(); }

void TeamServerDialog::Check()
{
    const QString conninfo = Conninfo();
    if (conninfo.isEmpty()) {
        m_result->setText(QStringLiteral("Укажите сервер или службу."));
        return;
    }
    // One check at a time: a second assignment would lose the pointer the destructor waits on. The
    // pointer clears when the thread object is deleted, not when Checked() runs.
    if (m_checking)
        return;
    m_check->setEnabled(false);
    m_result->setText(QStringLiteral("Проверка..."));
    // Read here because widgets may only be touched on the GUI thread; the work gets its own
    // copies of both strings, so typing during a check doesn't affect it.
    const QString password = m_password->text();
    m_checking = RunInBackground<kv717::ServerCheck>(
        this, [conninfo, password] { return kv717::CheckServer(conninfo, password); },
        [this](const kv717::ServerCheck &check) { Checked(check); });
}

// Tells three outcomes apart in order: the server wants a password, something failed, or the login
// was taken. The scope guard resizes the dialog on each way out, after the new text is set. It
// touches widgets, so it has to run on the GUI thread.
void TeamServerDialog::Checked(const kv717::ServerCheck &check)
{
    m_check->setEnabled(true);
    // The answer's lines get their room, the advice above keeps its own.
    const auto fit = qScopeGuard([this] { adjustSize(); });
    if (check.wantsPassword) {
        m_result->setText(QStringLiteral("Сервер отвечает и просит пароль: введите его и проверьте ещё раз."));
        m_password->setFocus();
        return;
    }
    if (check.problem) {
        const bool login = check.problem->kind == kv717::ServerFailure::LoginRefused;
        // The Russian sentence comes first and the driver's own words on the next line, since one
        // sentence can stand for several causes.
        m_result->setText(ServerProblemText(*check.problem) + QStringLiteral("\n") + check.problem->text);
        if (login) {
            // A wrong password is asked for again, never kept.
            m_password->selectAll();
            m_password->setFocus();
        }
        return;
    }
    // A user without groups still gets the success text, with a hint in place of the list; groups
    // "a" and "b" read as "a, b".
    m_result->setText(QStringLiteral("Сервер отвечает, вход принят (%1).\nОбщая база объектов версии %2.\n%3")
                          .arg(check.login)
                          .arg(check.version)
                          .arg(check.groups.isEmpty()
                                   ? QStringLiteral("Пользователь не входит ни в одну группу: офис добавляет его командой "
                                                    "progkv717-cli team allow.")
                                   : QStringLiteral("Группы пользователя: %1.").arg(check.groups.join(QStringLiteral(", ")))));
}

} // namespace kv717app
