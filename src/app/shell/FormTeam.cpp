// The team library in the window: «Сервис» → «Общая база объектов...», the sync in
// a thread of its own (never in the way of a Read, a Write or a series) and its
// state in words in the status bar.

#include "app/desktop/BackgroundWork.h"
#include "app/dialogs/SitesWindow.h"
#include "app/dialogs/TeamServerDialog.h"
#include "app/shell/Form1.h"

#include "model/Settings.h"
#include "platform/SecretStore.h"
#include "team/ServerAddress.h"
#include "team/TeamState.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace {

/// After the last journal entry of a burst.
constexpr int SyncDelayMs = 3000;
/// The "N мин назад" kept true.
constexpr int ClockMs = 30000;

// Read from the settings on each call, so a server chosen in the dialog is used by the next sync
// without a restart.
QString Server() { return kv717::ReadSetting(QString::fromLatin1(kv717::SettingTeamServer), {}); }

/// "1 версия ждёт", "3 версии ждут", "5 версий ждут".
QString Waiting(int count)
{
    // Russian plurals follow the last digit, except for 11 to 14, which the last two digits
    // decide. So 21 gives "версия" and 22 "версии", while 11 and 112 (tens is 12) give "версий".
    const int tens = count % 100, ones = count % 10;
    const bool one = ones == 1 && tens != 11;
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QStringLiteral("%1 %2 %3 отправки")
        .arg(count)
        .arg(one ? QStringLiteral("версия") : few ? QStringLiteral("версии") : QStringLiteral("версий"),
             one ? QStringLiteral("ждёт") : QStringLiteral("ждут"));
}

QString Ago(const QDateTime &synced)
{
    // Whole minutes, rounded down: 59 seconds is 0 and reads as just now, 90 minutes reads as 1
    // hour, and from 1440 minutes on the local date and time are shown. A time ahead of this clock
    // gives zero or less and also reads as just now.
    const qint64 minutes = synced.secsTo(QDateTime::currentDateTimeUtc()) / 60;
    if (minutes < 1)
        return QStringLiteral("Синхронизировано только что");
    if (minutes < 60)
        return QStringLiteral("Синхронизировано %1 мин назад").arg(minutes);
    if (minutes < 24 * 60)
        return QStringLiteral("Синхронизировано %1 ч назад").arg(minutes / 60);
    return QStringLiteral("Синхронизировано %1").arg(synced.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

QString FailureText(kv717::ServerFailure kind)
{
    switch (kind) {
    case kv717::ServerFailure::Unreachable:
        return QStringLiteral("Нет связи с сервером");
    case kv717::ServerFailure::LoginRefused:
        return QStringLiteral("Сервер не принял вход");
    case kv717::ServerFailure::NotTeam:
        return QStringLiteral("На сервере нет общей базы объектов");
    case kv717::ServerFailure::Newer:
        return QStringLiteral("Общая база объектов новее программы");
    case kv717::ServerFailure::NoRights:
        return QStringLiteral("Нет прав на общую базу объектов");
    // Leaves the switch to share the general text at the end with a value that has no case.
    case kv717::ServerFailure::Other:
        break;
    }
    return QStringLiteral("Синхронизация не удалась");
}

} // namespace

// Can be called again: the label and both timers are made once, with the label as the mark that
// they exist. They must come before the sync, because SyncTeam does nothing but refresh the state
// while there is no label.
void TForm1::KeepTeamSynced()
{
    if (!TeamStateLabel) {
        TeamStateLabel = new QLabel(statusBar());
        TeamStateLabel->setObjectName(QStringLiteral("TeamStateLabel"));
        statusBar()->addPermanentWidget(TeamStateLabel);
        m_teamDelay = new QTimer(this);
        m_teamDelay->setObjectName(QStringLiteral("TeamSyncDelay"));
        // Starting a running timer begins its wait again, so entries at 0, 1 and 2 seconds lead to
        // one sync at about 5 seconds.
        m_teamDelay->setSingleShot(true);
        m_teamDelay->setInterval(SyncDelayMs);
        connect(m_teamDelay, &QTimer::timeout, this, [this] { SyncTeam(false); });
        m_teamClock = new QTimer(this);
        m_teamClock->setInterval(ClockMs);
        // Nothing else redraws the label as time passes between syncs, so the age in the text
        // would stand still.
        connect(m_teamClock, &QTimer::timeout, this, &TForm1::ShowTeamState);
        m_teamClock->start();
    }
    SyncTeam(false);
}

void TForm1::TeamServerItemClick()
{
    kv717app::TeamServerDialog dialog(Server(), m_teamPassword, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The password is taken out before the comparison and the write, so the setting holds the
    // address without it and a changed password alone does not count as another server.
    const QString conninfo = kv717::WithoutPassword(dialog.Conninfo());
    if (conninfo != Server()) {
        // Another server's state is not this one's.
        m_teamLast.reset();
        kv717::WriteSetting(QString::fromLatin1(kv717::SettingTeamServer), conninfo);
    }
    // Taken even when the server is the same, so the dialog also serves to correct a password.
    // KeepPassword is only a wish at this point; the worker in SyncTeam stores it after a
    // successful run.
    m_teamPassword = dialog.Password();
    m_teamKeep = dialog.KeepPassword();
    // The first use builds the label and timers and syncs quietly. Later ones sync as asked, which
    // lets TeamSynced prompt for a refused password.
    if (!TeamStateLabel)
        KeepTeamSynced();
    else
        SyncTeam(true);
}

// Starts one run in the background, with TeamSynced as its end. The asked flag means the user
// requested it: only such a run may open the password prompt, a timed one just shows its failure.
void TForm1::SyncTeam(bool asked)
{
    const QString conninfo = Server();
    if (conninfo.trimmed().isEmpty() || !TeamStateLabel) {
        ShowTeamState();
        return;
    }
    // One run at a time: a request made meanwhile is remembered, and several fold into one. If a
    // single one of them was asked for by the user, the repeat counts as asked.
    if (m_teamSyncing) {
        m_teamAgain = true;
        m_teamAgainAsked = m_teamAgainAsked || asked;
        return;
    }
    // This run also covers what the delay was waiting for, so the pending timer would only cause a
    // second one.
    m_teamDelay->stop();
    m_teamSyncing = true;
    ShowTeamState();
    // The worker gets copies of the password and the flag, since the window's members may change
    // on the window's thread while it runs.
    const QString password = m_teamPassword;
    // An empty password is never kept, so it cannot overwrite one already in the secret store.
    const bool keep = m_teamKeep && !password.isEmpty();
    m_teamThread = kv717app::RunInBackground<kv717::SyncRun>(
        this,
        [conninfo, password, keep] {
            const QString key = kv717::WithoutPassword(conninfo);
            // A password typed in this session wins over the stored one. With neither, an empty
            // string goes to SyncOnce.
            const QString given = password.isEmpty() ? kv717::ReadSecret(key).value_or(QString()) : password;
            kv717::SyncRun run = kv717::SyncOnce(conninfo, given, {});
            // Kept only once the server took it.
            if (run.outcome && keep)
                kv717::StoreSecret(key, QStringLiteral("Программатор KV-717: %1").arg(kv717::ServerName(conninfo)), password);
            return run;
        },
        [this, asked](const kv717::SyncRun &run) { TeamSynced(run, asked); });
}

void TForm1::TeamSynced(const kv717::SyncRun &run, bool asked)
{
    // Cleared before anything else, because the SyncTeam calls below would otherwise only queue
    // themselves behind a run that has ended.
    m_teamSyncing = false;
    m_teamLast = run;
    // The worker has already done its storing by now, so dropping the flag keeps later syncs from
    // writing the password again.
    if (run.outcome)
        m_teamKeep = false;
    // A refused login has two forms: with wantsPassword set, the typed password is left alone;
    // otherwise it is cleared, and the next run falls back to the stored one.
    const bool login = run.failure == kv717::ServerFailure::LoginRefused;
    if (login && !run.wantsPassword)
        m_teamPassword.clear();  // a wrong one is asked for again
    // With another run queued there is no prompt yet, as that run may already carry a newer
    // password from the server dialog.
    if (login && asked && !m_teamAgain) {
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("TeamPasswordDialog"));
        ask.setWindowTitle(QStringLiteral("Общая база объектов"));
        ask.setLabelText(run.wantsPassword ? QStringLiteral("Пароль для %1:").arg(kv717::ServerName(Server()))
                                           : QStringLiteral("Сервер не принял пароль. Пароль для %1:")
                                                 .arg(kv717::ServerName(Server())));
        ask.setTextEchoMode(QLineEdit::Password);
        ask.setOkButtonText(QStringLiteral("OK"));
        ask.setCancelButtonText(QStringLiteral("Отмена"));
        if (ask.exec() == QDialog::Accepted && !ask.textValue().isEmpty()) {
            m_teamPassword = ask.textValue();
            m_teamKeep = kv717::SecretStoreAvailable();
            // The new run ends in this method again, so the rest of the work is left to that call.
            SyncTeam(true);
            return;
        }
    }
    ShowTeamState();
    // What was sent may have settled a site; what was taken is new to the list.
    if (run.outcome && run.outcome->taken + run.outcome->sent > 0 && m_sitesWindow && m_sitesWindow->isVisible())
        m_sitesWindow->Reload();
    // A colleague's newer version of the site shown is said, never put in place of it.
    const kv717::ObjectCard &card = m_state.Card;
    // Built with the same key function the library uses for a local site, so it can be looked up
    // among the sites just taken. A card without a name is not announced.
    const QString shown = kv717::LocalSiteKey(card.Field(kv717::CardField::Name), card.Field(kv717::CardField::Address),
                                              card.Field(kv717::CardField::Account), {});
    if (!card.Field(kv717::CardField::Name).isEmpty() && run.takenSites.contains(shown))
        SetStatusText(QStringLiteral("Пришла новая версия объекта «%1» от коллеги: она в «Объекты», окно не изменено")
                          .arg(card.Field(kv717::CardField::Name)));
    if (m_teamAgain) {
        // The flag is copied and both members are cleared before the call. Left set, they would
        // make each finished run start another.
        const bool again = m_teamAgainAsked;
        m_teamAgain = m_teamAgainAsked = false;
        SyncTeam(again);
    }
}

// The order of the checks is the order of importance: no server, a run in progress, no run yet,
// then the last result. An empty text makes ShowTeamState hide the label.
QString TForm1::TeamStateText() const
{
    if (Server().trimmed().isEmpty())
        return {};
    if (m_teamSyncing)
        return m_teamLast && m_teamLast->synced.isNull() ? QStringLiteral("Первая синхронизация с сервером...")
                                                         : QStringLiteral("Синхронизация...");
    if (!m_teamLast)
        return QStringLiteral("Общая база объектов: синхронизации ещё не было");
    const kv717::SyncRun &run = *m_teamLast;
    // Versions still waiting are added after a success as well as a failure, for example
    // "Синхронизировано 5 мин назад — 3 версии ждут отправки".
    if (run.outcome)
        return run.waiting > 0 ? QStringLiteral("%1 — %2").arg(Ago(run.synced), Waiting(run.waiting)) : Ago(run.synced);
    if (run.needsGroup)
        return QStringLiteral("Пользователь в нескольких группах: новые объекты отправляются командой "
                              "progkv717-cli team sync --group");
    const QString failed = run.failure ? FailureText(*run.failure) : FailureText(kv717::ServerFailure::Other);
    return run.waiting > 0 ? QStringLiteral("%1 — %2").arg(failed, Waiting(run.waiting)) : failed;
}

void TForm1::ShowTeamState()
{
    if (!TeamStateLabel)
        return;
    const QString text = TeamStateText();
    TeamStateLabel->setText(text);
    TeamStateLabel->setVisible(!text.isEmpty());
    // The run's own words appear only after a failure; a null string removes an older tool tip.
    TeamStateLabel->setToolTip(m_teamLast && !m_teamLast->outcome ? m_teamLast->text : QString());
    if (m_sitesWindow)
        m_sitesWindow->SetTeamState(text);
}
