// The team library in the window, against a PostgreSQL cluster the test starts:
// the window is one installer (this test's home), the command line in a home of
// its own the other. Set up in the dialog, a colleague's site with who sent it,
// a server down at start, and a diverged site settled by choosing one head.

#include "CliTestSupport.h"
#include "TeamServer.h"
#include "WindowFixture.h"

#include "app/dialogs/SitesWindow.h"
#include "model/Settings.h"

#include <QAction>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace fixture;
using namespace kv717::test;

namespace {

// Drives anna's window in this process and boris's command line in a separate home, both working
// with one team database on m_server. init empties anna's data and settings and has the office set
// up the database and its roles through the command line. A case then makes versions with Save,
// exchanges boris's with BorisSyncs, and follows anna's side through the window's labels and
// lists, found by object name. The window syncs while the event loop runs, so its results are
// awaited with the QTRY macros instead of being read at once.
const QString North = QStringLiteral("north");
// An upper limit, not a delay: the QTRY macros go on as soon as their condition holds.
constexpr int SyncWaitMs = 30000;

/// The rows of a list, each row's columns joined by '|'.
QStringList Rows(const QTreeWidget *list)
{
    QStringList rows;
    // Top-level rows only. Empty columns keep their separator, so the start of a row is its first
    // column and the text after the last bar its last one.
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QStringList columns;
        for (int column = 0; column < list->columnCount(); ++column)
            columns << list->topLevelItem(row)->text(column);
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// Each window is a local of its case, so it is destroyed before init empties the data folder for
// the next one.
class TeamWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void setUpInTheDialog();
    void colleaguesSiteWithItsGroupAndSender();
    void serverDownAtStart();
    void divergedSettledByChoosingOne();
    void wrongPasswordAskedAgain();

private:
    /// The other installer: a home of its own, logging in as boris.
    QProcessEnvironment Boris() const;
    /// Saves a configuration of a site: card and settings lines as apply takes them, over base.
    void Save(const QProcessEnvironment &home, const QString &file, const QString &lines, const QString &base = {});
    void BorisSyncs();
    /// A window started with the server set for anna, its sync kept going.
    std::unique_ptr<TForm1> AnnasWindow();
    static QString State(const TForm1 &window) { return Find<QLabel>(&window, "TeamStateLabel")->text(); }
    // The action returns with the sites window already there, so it can be looked up right away
    // and used beside the main window.
    static kv717app::SitesWindow *OpenSites(TForm1 &window)
    {
        Find<QAction>(&window, "SitesItem")->trigger();
        return Find<kv717app::SitesWindow>(&window, "SitesWindow");
    }

    // Started once for all cases; a case that stops it must bring it back for those after it.
    TeamServer m_server;
    // Holds the homes of boris and the office, the maker's data, and the working files of Save;
    // renewed for each case.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TeamWindowTest::initTestCase()
{
    // QTEST_MAIN has created the application by now, so this serves the command line runs, which
    // inherit this process's environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString problem = m_server.Start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
}

void TeamWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // This test's home is anna's: its data emptied of the case before.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // Guards the recursive removal below. An unset variable gives an empty string, which QDir
    // takes for the current folder; the check fails on it and stops the case before anything is
    // deleted.
    QVERIFY(data.startsWith(QDir::homePath()));
    QDir(data).removeRecursively();
    SetSettings({});
    m_server.FreshDatabase(QStringLiteral("team"), {QStringLiteral("anna"), QStringLiteral("boris"), QStringLiteral("vera")});
    // The order matters: init creates the schema that the three allow commands write to. The
    // second entry, for example, becomes "team allow anna --group north --server ...".
    for (const QStringList &office : {QStringList{QStringLiteral("init")},
                                      QStringList{QStringLiteral("allow"), QStringLiteral("anna"), QStringLiteral("--group"), North},
                                      QStringList{QStringLiteral("allow"), QStringLiteral("boris"), QStringLiteral("--group"), North},
                                      QStringList{QStringLiteral("allow"), QStringLiteral("vera"), QStringLiteral("--group"), North}}) {
        QProcessEnvironment home = Boris();
        home.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("office")));
        const CliRun run = Cli(QStringList{QStringLiteral("team")} + office +
                                   QStringList{QStringLiteral("--server"), m_server.Conninfo(QStringLiteral("office"))},
                               home);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
    }
}

QProcessEnvironment TeamWindowTest::Boris() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = m_dir->filePath(QStringLiteral("boris"));
    // Also creates the folder into which cases save boris's files. mkpath succeeds on an existing
    // folder, so calling Boris() again is harmless.
    QDir().mkpath(home);
    environment.insert(QStringLiteral("HOME"), home);
    // Both XDG variables take precedence over HOME. Changing HOME alone would leave boris with
    // anna's data folder, inherited from this process.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    return environment;
}

// Runs in two steps: without a base it makes a blank configuration first, then applies the lines
// to the base and writes the result to file. The second run uses the given home, so the version
// belongs to that installer. A base taken from an earlier version makes the new one its
// descendant, which the diverged case depends on.
void TeamWindowTest::Save(const QProcessEnvironment &home, const QString &file, const QString &lines, const QString &base)
{
    QString from = base;
    if (from.isEmpty()) {
        // Made in a home of its own: a base is no installer's version.
        QProcessEnvironment maker = home;
        maker.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("maker")));
        from = m_dir->filePath(QStringLiteral("base.cf8"));
        QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717Q8"), QStringLiteral("-o"), from}, maker).exitCode, 0);
    }
    // The same file is rewritten on every call; the command has finished reading it by the time
    // Save returns.
    const QString linesFile = m_dir->filePath(QStringLiteral("lines.txt"));
    WriteAll(linesFile, lines.toUtf8());
    const CliRun run = Cli({QStringLiteral("apply"), linesFile, from, QStringLiteral("-o"), file}, home);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
}

// Waits for the command to end, so on return boris's versions are on the server and the others'
// are in his library.
void TeamWindowTest::BorisSyncs()
{
    const CliRun run = Cli({QStringLiteral("team"), QStringLiteral("sync"), QStringLiteral("--server"),
                            m_server.Conninfo(QStringLiteral("boris"))},
                           Boris());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
}

std::unique_ptr<TForm1> TeamWindowTest::AnnasWindow()
{
    auto window = std::make_unique<TForm1>();
    // Written before KeepTeamSynced, which needs a server in the settings: without one the team
    // state stays hidden, as setUpInTheDialog checks. The method returns without waiting for the
    // first sync, so callers wait for the state themselves.
    kv717::WriteSetting(QString::fromLatin1(kv717::SettingTeamServer), m_server.Conninfo(QStringLiteral("anna")));
    window->KeepTeamSynced();
    return window;
}

void TeamWindowTest::setUpInTheDialog()
{
    const auto window = StartWindow();
    window->KeepTeamSynced();
    // isVisibleTo asks whether the label would show along with its window, so the answer does not
    // depend on the window being on screen.
    QVERIFY(!Find<QLabel>(window.get(), "TeamStateLabel")->isVisibleTo(window.get()));
    QString checked;
    // Opening the dialog blocks until it closes, so the steps are queued beforehand and run inside
    // the dialog's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = Find<QDialog>(window.get(), "TeamServerDialog");
        // A new server is set up the safe way, and the dialog says why.
        QCOMPARE(Find<QComboBox>(dialog, "TeamSslMode")->currentData().toString(), QStringLiteral("verify-full"));
        QVERIFY(Find<QLabel>(dialog, "TeamSslAdvice")->text().contains(QStringLiteral("вне сети офиса")));
        Find<QLineEdit>(dialog, "TeamHost")->setText(QStringLiteral("127.0.0.1"));
        Find<QSpinBox>(dialog, "TeamPort")->setValue(m_server.port());
        Find<QLineEdit>(dialog, "TeamDatabase")->setText(QStringLiteral("team"));
        Find<QLineEdit>(dialog, "TeamUser")->setText(QStringLiteral("anna"));
        // The test's server speaks no TLS: verify-full is refused with the reason.
        Find<QPushButton>(dialog, "TeamCheck")->click();
        auto *result = Find<QLabel>(dialog, "TeamCheckResult");
        QTRY_VERIFY_WITH_TIMEOUT(result->text().contains(QStringLiteral("Защищённая связь")), SyncWaitMs);
        QVERIFY(Choose(Find<QComboBox>(dialog, "TeamSslMode"), QStringLiteral("disable — не шифровать")));
        Find<QPushButton>(dialog, "TeamCheck")->click();
        QTRY_VERIFY_WITH_TIMEOUT(result->text().contains(QStringLiteral("вход принят")), SyncWaitMs);
        // Copied while the dialog is open, for the checks that follow its closing.
        checked = result->text();
        // Ends the dialog's loop, and only then does the trigger below return.
        dialog->accept();
    });
    Find<QAction>(window.get(), "TeamServerItem")->trigger();
    // If a step in the dialog failed, the lambda returned early, checked is still empty, and this
    // fails as well.
    QVERIFY2(checked.contains(QStringLiteral("Общая база объектов версии 1")), qPrintable(checked));
    QVERIFY2(checked.contains(QStringLiteral("Группы пользователя: north")), qPrintable(checked));
    const QString kept = Setting(QString::fromLatin1(kv717::SettingTeamServer));
    QVERIFY(kept.contains(QStringLiteral("user='anna'")));
    QVERIFY(kept.contains(QStringLiteral("sslmode='disable'")));
    // Not even the key may appear in the kept string, whatever its value.
    QVERIFY(!kept.contains(QStringLiteral("password")));
    // Accepting the dialog is enough to begin syncing; nothing here asks for it again.
    QTRY_COMPARE_WITH_TIMEOUT(State(*window), QStringLiteral("Синхронизировано только что"), SyncWaitMs);
}

void TeamWindowTest::colleaguesSiteWithItsGroupAndSender()
{
    Save(Boris(), m_dir->filePath(QStringLiteral("boris/hall.cf8")),
         QStringLiteral("Объект: название: Склад\nОбъект: адрес: ул. Садовая, 5\n"));
    // Boris sends before anna's window exists, so her first sync already brings his site.
    BorisSyncs();
    const auto window = AnnasWindow();
    QTRY_COMPARE_WITH_TIMEOUT(State(*window), QStringLiteral("Синхронизировано только что"), SyncWaitMs);
    kv717app::SitesWindow *sites = OpenSites(*window);
    QVERIFY(Find<QPushButton>(sites, "SitesSync")->isVisibleTo(sites));
    QCOMPARE(Find<QLabel>(sites, "SitesTeamState")->text(), QStringLiteral("Синхронизировано только что"));
    const QStringList rows = Rows(Find<QTreeWidget>(sites, "SitesList"));
    // Anna has saved nothing herself, so the single row can only be the one boris sent.
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows.first().startsWith(QStringLiteral("Склад|ул. Садовая, 5|")), qPrintable(rows.first()));
    // The last column is the site's group, which boris got from his role: Save gave none.
    QVERIFY2(rows.first().endsWith(QStringLiteral("|north")), qPrintable(rows.first()));
    const QStringList history = Rows(Find<QTreeWidget>(sites, "SitesHistory"));
    QCOMPARE(history.size(), 1);
    // Who sent it, as the server recorded it.
    QVERIFY2(history.first().endsWith(QStringLiteral("|boris")), qPrintable(history.first()));
}

void TeamWindowTest::serverDownAtStart()
{
    const QString file = QDir::homePath() + QStringLiteral("/shop.cf8");
    // Saved with this process's environment, thus into anna's own library, where it is the one
    // version waiting to be sent.
    Save(QProcessEnvironment::systemEnvironment(), file, QStringLiteral("Объект: название: Магазин\n"));
    QVERIFY(m_server.Stop());
    // Whatever fails below, the next case has its server.
    auto restart = qScopeGuard([this] { m_server.Resume(); });
    QElapsedTimer opening;
    // The time covers building the window, starting its sync and showing it, all with the server
    // stopped.
    opening.start();
    const auto window = AnnasWindow();
    window->show();
    // The window does not wait for the server.
    QVERIFY2(opening.elapsed() < 2000, qPrintable(QString::number(opening.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(State(*window), QStringLiteral("Нет связи с сервером — 1 версия ждёт отправки"), SyncWaitMs);
    // Local work goes on meanwhile: the site is in the list.
    kv717app::SitesWindow *sites = OpenSites(*window);
    QCOMPARE(Find<QTreeWidget>(sites, "SitesList")->topLevelItemCount(), 1);
    QVERIFY(m_server.Resume());
    // The server is back, so the guard must not resume it a second time. If the line above fails,
    // the guard is still armed and tries again.
    restart.dismiss();
    // Asks for a sync now, so the case does not depend on when the window would next try by
    // itself.
    Find<QPushButton>(sites, "SitesSync")->click();
    QTRY_COMPARE_WITH_TIMEOUT(State(*window), QStringLiteral("Синхронизировано только что"), SyncWaitMs);
    QCOMPARE(Find<QLabel>(sites, "SitesTeamState")->text(), QStringLiteral("Синхронизировано только что"));
    // With exactly one version on the server, the answer is a single name.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT sender FROM team.versions")), QStringLiteral("anna"));
}

void TeamWindowTest::divergedSettledByChoosingOne()
{
    const QProcessEnvironment anna = QProcessEnvironment::systemEnvironment();
    const QString home = QDir::homePath();
    // The common ancestor. Anna's window sends it and boris takes it, so both later changes start
    // from the same version.
    Save(anna, home + QStringLiteral("/hall.cf8"), QStringLiteral("Объект: название: Склад\n"));
    auto window = AnnasWindow();
    QTRY_COMPARE_WITH_TIMEOUT(State(*window), QStringLiteral("Синхронизировано только что"), SyncWaitMs);
    BorisSyncs();
    const QString got = m_dir->filePath(QStringLiteral("boris/got.cf8"));
    // Writes boris's copy of the site to a file, which then serves as the base of his change.
    QCOMPARE(Cli({QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Склад"), QStringLiteral("-o"), got}, Boris()).exitCode, 0);
    // Each changes the same site before seeing the other's change.
    Save(Boris(), m_dir->filePath(QStringLiteral("boris/b.cf8")), QStringLiteral("Прибор, шлейф 3 (зона 03): название: Холл\n"), got);
    BorisSyncs();
    // Based on hall.cf8 and not on boris's version, so both b.cf8 and a.cf8 have the same parent
    // and neither names the other: two heads. It is saved by the command line while the window is
    // open, and the next sync picks it up.
    Save(anna, home + QStringLiteral("/a.cf8"), QStringLiteral("Прибор, шлейф 3 (зона 03): название: Касса\n"),
         home + QStringLiteral("/hall.cf8"));
    kv717app::SitesWindow *sites = OpenSites(*window);
    Find<QPushButton>(sites, "SitesSync")->click();
    // The label may still show this text from the first sync, so it does not prove the new one has
    // ended; the wait for the list below does.
    QTRY_COMPARE_WITH_TIMEOUT(State(*window), QStringLiteral("Синхронизировано только что"), SyncWaitMs);
    // value(0) gives an empty string when the list has no rows, so a list being refilled only
    // prolongs the wait.
    QTRY_VERIFY_WITH_TIMEOUT(Rows(Find<QTreeWidget>(sites, "SitesList")).value(0).contains(QStringLiteral("Расхождение")),
                             SyncWaitMs);
    QVERIFY(Find<QWidget>(sites, "SitesDiverged")->isVisibleTo(sites));
    // Both heads side by side, each with its maker and what it has unlike the other.
    QStringList sides;
    for (int head = 0; head < 2; ++head)
        sides << Find<QPlainTextEdit>(sites, "SitesHeadChanges", head)->toPlainText();
    QVERIFY2(sides.join(QLatin1Char('\n')).contains(QStringLiteral("Холл")), qPrintable(sides.join(QLatin1Char('\n'))));
    QVERIFY2(sides.join(QLatin1Char('\n')).contains(QStringLiteral("Касса")), qPrintable(sides.join(QLatin1Char('\n'))));
    // Boris's head is taken.
    const int boris = Find<QWidget>(sites, "SitesHead", 0)->findChild<QLabel *>()->text().startsWith(QStringLiteral("boris")) ? 0 : 1;
    Find<QPushButton>(sites, "SitesTakeHead", boris)->click();
    // Settling adds a version that names both heads as parents, the only one here with two. The
    // query runs anew at every poll until that version has reached the server.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.Sql(QStringLiteral("SELECT count(*) FROM team.versions WHERE cardinality(parents) = 2")) ==
                                 QLatin1String("1"),
                             SyncWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!Find<QWidget>(sites, "SitesDiverged")->isVisibleTo(sites), SyncWaitMs);
    // Boris has to take the settling version before his own status can stop showing the site as
    // diverged.
    BorisSyncs();
    const CliRun status = Cli({QStringLiteral("team"), QStringLiteral("status")}, Boris());
    QVERIFY2(!status.outText().contains(QStringLiteral("diverged")), qPrintable(status.outText()));
    const QString now = m_dir->filePath(QStringLiteral("boris/now.cf8"));
    QCOMPARE(Cli({QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Склад"), QStringLiteral("-o"), now}, Boris()).exitCode, 0);
    // Taking a head keeps its configuration byte for byte: what boris gets now equals the b.cf8 he
    // saved.
    QCOMPARE(ReadAll(now), ReadAll(m_dir->filePath(QStringLiteral("boris/b.cf8"))));
}

void TeamWindowTest::wrongPasswordAskedAgain()
{
    // vera is used by no other case, so anna and boris go on logging in without a password.
    QVERIFY(m_server.RequirePassword(QStringLiteral("vera"), QStringLiteral("верный пароль")));
    QTest::qWait(500);  // the server reads its rules again
    auto window = std::make_unique<TForm1>();
    kv717::WriteSetting(QString::fromLatin1(kv717::SettingTeamServer), m_server.Conninfo(QStringLiteral("vera")));
    window->KeepTeamSynced();
    // At start nobody is asked: the state says it.
    QTRY_COMPARE_WITH_TIMEOUT(State(*window), QStringLiteral("Сервер не принял вход"), SyncWaitMs);
    // Asked for, the password is asked; a wrong one is asked for again.
    QStringList answers{QStringLiteral("неверный"), QStringLiteral("верный пароль")};
    QStringList asked;
    // The password dialog comes up at a moment the case cannot know, in the middle of a sync, so a
    // timer looks for it every 50 ms.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *ask = window->findChild<QInputDialog *>(QStringLiteral("TeamPasswordDialog"));
        // Does nothing while no dialog is on screen. Once both answers are spent, a third question
        // would stay unanswered and the wait for the state below would fail.
        if (!ask || !ask->isVisible() || answers.isEmpty())
            return;
        // The wording is noted before accepting, since the first and the second question are
        // compared afterwards.
        asked << ask->labelText();
        QCOMPARE(ask->textEchoMode(), QLineEdit::Password);
        ask->setTextValue(answers.takeFirst());
        ask->accept();
    });
    answer.start(50);
    kv717app::SitesWindow *sites = OpenSites(*window);
    Find<QPushButton>(sites, "SitesSync")->click();
    QTRY_COMPARE_WITH_TIMEOUT(State(*window), QStringLiteral("Синхронизировано только что"), SyncWaitMs);
    // One question for the wrong answer and one for the right: after the right one nothing more is
    // asked.
    QCOMPARE(asked.size(), 2);
    QVERIFY2(asked.at(0).startsWith(QStringLiteral("Пароль для host 127.0.0.1")), qPrintable(asked.at(0)));
    // The second question opens by saying that the password was refused, so the user can tell it
    // from the first.
    QVERIFY2(asked.at(1).startsWith(QStringLiteral("Сервер не принял пароль.")), qPrintable(asked.at(1)));
    // No password in the program's settings, right or wrong.
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    for (const QString &key : store.allKeys())
        QVERIFY(!store.value(key).toString().contains(QStringLiteral("пароль")));
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TeamWindowTest)
#include "tst_team_window.moc"
