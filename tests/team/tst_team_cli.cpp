// The team library through the real binary against a real PostgreSQL: the
// office makes it and gives rights, laptops (homes of their own) converge,
// work done offline goes later, a diverged site is shown and settled, another
// group sees nothing, and bad servers are refused without harm.

#include "CliTestSupport.h"
#include "TeamServer.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kv717::test;

namespace {

// In each case init puts anna, boris and vera into North and carl into South.
const QString North = QStringLiteral("north");
const QString South = QStringLiteral("south");

// Gives one tab-separated field of each line, counted from 0. A line with too few fields yields an
// empty string, so it still shows up as a difference when the lists are compared.
QStringList Column(const QString &text, int column)
{
    QStringList values;
    // Indented lines tell what changed in the line above.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1Char(' ')))
            values << line.split(QLatin1Char('\t')).value(column);
    }
    return values;
}

} // namespace

// The server is shared by all cases, while the database and the folder with the laptops' homes are
// made anew for each. The cases act through the command line program: Office runs the
// administrator's commands, Save makes a version on a laptop and Sync exchanges versions. Sql then
// looks at the server directly, past the program.
class TeamCliTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void initReportsTheVersionAndIsRepeatable();
    void laptopsConverge_data();
    void laptopsConverge();
    void offlineWorkGoesLater();
    void divergedShownAndSettled();
    void otherGroupSeesNothing();
    void refusedServers_data();
    void refusedServers();
    void severalGroupsNeedOneNamed();
    void laptopsSyncingAtOnce();

private:
    /// A laptop: a home, data and settings folder of its own, logging in as role.
    QProcessEnvironment Laptop(const QString &role) const
    {
        // Starts from the real environment, so that the program still finds what it needs to run,
        // and replaces only what ties it to a user.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The folder depends on the role alone, so repeated runs as one role in a case find the
        // same library and settings. That is what lets versions wait from one run to the next.
        const QString home = m_dir->filePath(role);
        QDir().mkpath(home);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        // libpq takes the user from here when the connection string names none. A user in the
        // string wins over it.
        environment.insert(QStringLiteral("PGUSER"), role);
        // libpq would use a password left in the tester's own environment, and the runs would then
        // depend on the machine.
        environment.remove(QStringLiteral("PGPASSWORD"));
        return environment;
    }
    CliRun Run(const QString &role, const QStringList &arguments) const { return Cli(arguments, Laptop(role)); }
    /// role saves a configuration of a site: card lines and settings lines as apply takes them.
    void Save(const QString &role, const QString &file, const QString &lines, const QString &base = {});
    /// A sync that must succeed; returns its output.
    QString Sync(const QString &role, const QStringList &extra = {});
    // Runs a team subcommand as the role office, which owns the cluster, expects exit code 0 and
    // returns the output.
    QString Office(const QStringList &arguments);

    TeamServer m_server;
    // Replaced at the start of each case, which deletes the previous case's homes with all they
    // stored.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A skip here skips all cases, so a machine without the PostgreSQL server programs reports a skip
// and not a failure.
void TeamCliTest::initTestCase()
{
    const QString problem = m_server.Start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
}

// The order matters: the homes need the folder, the library needs the database, and rights can be
// given only once the library and the roles exist.
void TeamCliTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Roles belong to the cluster and outlive the database, so later cases find them already
    // there. dora gets a login but no group, which the refused servers need.
    m_server.FreshDatabase(QStringLiteral("team"), {QStringLiteral("anna"), QStringLiteral("boris"), QStringLiteral("vera"),
                                                    QStringLiteral("carl"), QStringLiteral("dora")});
    Office({QStringLiteral("init")});
    for (const QString &role : {QStringLiteral("anna"), QStringLiteral("boris"), QStringLiteral("vera")})
        Office({QStringLiteral("allow"), role, QStringLiteral("--group"), North});
    Office({QStringLiteral("allow"), QStringLiteral("carl"), QStringLiteral("--group"), South});
}

QString TeamCliTest::Office(const QStringList &arguments)
{
    // The server option goes last, so callers pass just the subcommand and its own arguments.
    const CliRun run = Cli(QStringList{QStringLiteral("team")} + arguments +
                               QStringList{QStringLiteral("--server"), m_server.Conninfo(QStringLiteral("office"))},
                           Laptop(QStringLiteral("office")));
    // QVERIFY2 leaves by a plain return, which does not compile in a function returning a string,
    // hence the lambda. A failure is recorded, but it ends only the lambda and the output is still
    // returned.
    [&] { QVERIFY2(run.exitCode == 0, qPrintable(run.errText())); }();
    return run.outText();
}

// Without a base the configuration starts from a new blank file, with one it continues that file.
// The choice changes the counts in the cases: a save from a blank adds two versions to the
// laptop's library, the blank and the result, and a save on a base adds one.
void TeamCliTest::Save(const QString &role, const QString &file, const QString &lines, const QString &base)
{
    const QString home = m_dir->filePath(role);
    QString from = base;
    if (from.isEmpty()) {
        from = home + QStringLiteral("/base.cf8");
        QCOMPARE(Run(role, {QStringLiteral("new"), QStringLiteral("KV717Q8"), QStringLiteral("-o"), from}).exitCode, 0);
    }
    WriteAll(home + QStringLiteral("/lines.txt"), lines.toUtf8());
    // The result goes to a file of its own and the base is only an input, so a case can go back to
    // the base later.
    const CliRun run = Run(role, {QStringLiteral("apply"), home + QStringLiteral("/lines.txt"), from, QStringLiteral("-o"),
                                  home + QLatin1Char('/') + file});
    // A failed check here ends Save but not the case that called it, which goes on with the
    // failure recorded.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
}

// The connection string names the same role as the home, so the laptop logs in as its owner. The
// options in extra come after it.
QString TeamCliTest::Sync(const QString &role, const QStringList &extra)
{
    const CliRun run = Run(role, QStringList{QStringLiteral("team"), QStringLiteral("sync"), QStringLiteral("--server"),
                                             m_server.Conninfo(role)} + extra);
    [&] { QVERIFY2(run.exitCode == 0, qPrintable(run.errText())); }();
    return run.outText();
}

void TeamCliTest::initReportsTheVersionAndIsRepeatable()
{
    // init has already made the library for this case, so this is the second run on the same
    // database. It must succeed and report the version again.
    QVERIFY(Office({QStringLiteral("init")}).contains(QStringLiteral("is of version 1")));
    // One line a group, with the members after a tab in alphabetical order.
    QCOMPARE(Office({QStringLiteral("groups")}), QStringLiteral("north\tanna boris vera\nsouth\tcarl\n"));
    QCOMPARE(Office({QStringLiteral("deny"), QStringLiteral("vera"), QStringLiteral("--group"), North}),
             QStringLiteral("vera no longer sees the sites of north.\n"));
    QCOMPARE(Office({QStringLiteral("groups")}), QStringLiteral("north\tanna boris\nsouth\tcarl\n"));
    // Names are quoted by the server as identifiers, never joined into the statement.
    const CliRun hostile = Cli({QStringLiteral("team"), QStringLiteral("allow"), QStringLiteral("x\"; DROP SCHEMA team; --"),
                                QStringLiteral("--group"), North, QStringLiteral("--server"), m_server.Conninfo(QStringLiteral("office"))},
                               Laptop(QStringLiteral("office")));
    QCOMPARE(hostile.exitCode, 1);
    // The whole text was looked up as the name of a role, and no such role exists.
    QVERIFY(hostile.errText().contains(QStringLiteral("has no role")));
    // Three are left after vera was denied: anna, boris and carl. The query also needs the schema
    // team, so it would fail had the name been run as a statement.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT count(*) FROM team.members")), QStringLiteral("3"));
}

void TeamCliTest::laptopsConverge_data()
{
    QTest::addColumn<QStringList>("roles");
    QTest::newRow("two laptops") << QStringList{QStringLiteral("anna"), QStringLiteral("boris")};
    QTest::newRow("three laptops") << QStringList{QStringLiteral("anna"), QStringLiteral("boris"), QStringLiteral("vera")};
}

void TeamCliTest::laptopsConverge()
{
    QFETCH(QStringList, roles);
    QStringList names;
    for (const QString &role : roles) {
        // Quotes, semicolons and comment marks go through every layer as they are.
        const QString name = QStringLiteral("Склад '%1'; DROP TABLE team.versions; -- \"x\"").arg(role);
        // The addresses differ only in the house number, 1 for the first role, 2 for the next. The
        // street they share lets one search find all the sites below.
        Save(role, QStringLiteral("site.cf8"), QStringLiteral("Объект: название: %1\nОбъект: адрес: ул. Садовая, %2\n")
                                                   .arg(name)
                                                   .arg(names.size() + 1));
        names << name;
    }
    // One round is not enough, because the first laptop syncs before the others have sent. With
    // two laptops, anna sends her versions, boris sends his and takes hers, and only in the second
    // round does anna take his.
    for (int round = 0; round < 2; ++round) {
        for (const QString &role : roles)
            Sync(role);
    }
    // The sites are expected in the order of their names, whatever order they were saved in.
    names.sort();
    for (const QString &role : roles) {
        // The word is in lower case although the address has a capital, so this also shows that
        // the search ignores case for Cyrillic letters.
        const CliRun listed = Run(role, {QStringLiteral("sites"), QStringLiteral("садовая")});
        QCOMPARE(Column(listed.outText(), 1), names);
        // Nothing new: nothing sent, nothing taken.
        QVERIFY(Sync(role).startsWith(QStringLiteral("0 versions sent, 0 taken")));
        // waiting counts the versions not yet sent, so after a full sync it must be 0.
        QVERIFY(Run(role, {QStringLiteral("team"), QStringLiteral("status")}).outText().contains(QStringLiteral("waiting\t0\n")));
    }
    // Each laptop's new blank file and its site, once each.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT count(*) FROM team.versions")), QString::number(2 * roles.size()));
    // The server gives the senders in alphabetical order, so the roles in the data table must be
    // listed alphabetically for the join to match.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT string_agg(DISTINCT sender, ' ' ORDER BY sender) FROM team.versions")),
             roles.join(QLatin1Char(' ')));
}

void TeamCliTest::offlineWorkGoesLater()
{
    Save(QStringLiteral("anna"), QStringLiteral("shop.cf8"),
         QStringLiteral("Объект: название: Магазин\nОбъект: адрес: пр. Мира, 10\n"));
    // The blank file it started from goes too.
    QVERIFY(Sync(QStringLiteral("anna")).startsWith(QStringLiteral("2 versions sent, 0 taken")));
    // Boris has saved nothing yet, so he sends none and takes both of Anna's versions.
    QVERIFY(Sync(QStringLiteral("boris")).startsWith(QStringLiteral("0 versions sent, 2 taken")));

    // Boris unplugs: he finds the site by a word of its address, with who did it, and changes it.
    QVERIFY(m_server.Stop());
    // With the server down this can be answered only from what the sync before stored on the
    // laptop.
    const CliRun found = Run(QStringLiteral("boris"), {QStringLiteral("sites"), QStringLiteral("мира")});
    QCOMPARE(Column(found.outText(), 1), QStringList{QStringLiteral("Магазин")});
    const CliRun history = Run(QStringLiteral("boris"), {QStringLiteral("sites"), QStringLiteral("--history"), QStringLiteral("Магазин")});
    // The field at index 3 of a history line is the person. Two entries here would mean the blank
    // file was counted into the history of the shop.
    QCOMPARE(Column(history.outText(), 3), QStringList{QStringLiteral("anna")});
    const QString got = m_dir->filePath(QStringLiteral("boris/got.cf8"));
    QCOMPARE(Run(QStringLiteral("boris"), {QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Магазин"),
                                           QStringLiteral("-o"), got}).exitCode, 0);
    // Building on the file just fetched makes this the next version of the same site. No blank is
    // made, so exactly one version waits below.
    Save(QStringLiteral("boris"), QStringLiteral("shop.cf8"), QStringLiteral("Прибор, шлейф 3 (зона 03): название: Касса\n"), got);

    const CliRun down = Run(QStringLiteral("boris"), {QStringLiteral("team"), QStringLiteral("sync")});
    // The same code as for a server that refuses, so a script can tell trouble with the server
    // from an error in the command.
    QCOMPARE(down.exitCode, 6);
    // The message must say which server was tried, because the command itself named none.
    QVERIFY2(down.errText().contains(QStringLiteral("host 127.0.0.1:%1, database team").arg(m_server.port())),
             qPrintable(down.errText()));
    QVERIFY(Run(QStringLiteral("boris"), {QStringLiteral("team"), QStringLiteral("status")}).outText().contains(
        QStringLiteral("waiting\t1\n")));

    // The server comes back on the same port with the same data, which the remembered connection
    // depends on.
    QVERIFY(m_server.Resume());
    // The server remembered from the first sync, without the option.
    const CliRun later = Run(QStringLiteral("boris"), {QStringLiteral("team"), QStringLiteral("sync")});
    QCOMPARE(later.exitCode, 0);
    QVERIFY2(later.outText().startsWith(QStringLiteral("1 versions sent, 0 taken")), qPrintable(later.outText()));
    // Anna already has the two versions she sent, so only Boris's change is new to her.
    QVERIFY(Sync(QStringLiteral("anna")).startsWith(QStringLiteral("0 versions sent, 1 taken")));
    // Who sent each, as the server recorded it, on either laptop.
    for (const QString &role : {QStringLiteral("anna"), QStringLiteral("boris")}) {
        const CliRun seen = Run(role, {QStringLiteral("sites"), QStringLiteral("--history"), QStringLiteral("Магазин")});
        // The newest comes first: Boris's change, then the version by Anna that it was built on.
        QVERIFY2(Column(seen.outText(), 3) == QStringList({QStringLiteral("boris"), QStringLiteral("anna")}), qPrintable(seen.outText()));
    }
    const QString current = m_dir->filePath(QStringLiteral("anna/current.cf8"));
    QCOMPARE(Run(QStringLiteral("anna"), {QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Магазин"),
                                          QStringLiteral("-o"), current}).exitCode, 0);
    // Compared byte by byte: what Anna gets as current is exactly the file Boris saved offline.
    QCOMPARE(ReadAll(current), ReadAll(m_dir->filePath(QStringLiteral("boris/shop.cf8"))));
}

void TeamCliTest::divergedShownAndSettled()
{
    Save(QStringLiteral("anna"), QStringLiteral("hall.cf8"), QStringLiteral("Объект: название: Склад\n"));
    // Anna sends and Boris takes, so both start from one common version of the site.
    Sync(QStringLiteral("anna"));
    Sync(QStringLiteral("boris"));
    const QString boris = m_dir->filePath(QStringLiteral("boris/got.cf8"));
    QCOMPARE(Run(QStringLiteral("boris"), {QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Склад"),
                                           QStringLiteral("-o"), boris}).exitCode, 0);
    // Boris and then Anna each change the name of zone 03 from that common version, with no sync
    // between. Neither version is built on the other, so the site gets two heads.
    Save(QStringLiteral("boris"), QStringLiteral("b.cf8"), QStringLiteral("Прибор, шлейф 3 (зона 03): название: Холл\n"), boris);
    Save(QStringLiteral("anna"), QStringLiteral("a.cf8"), QStringLiteral("Прибор, шлейф 3 (зона 03): название: Касса\n"),
         m_dir->filePath(QStringLiteral("anna/hall.cf8")));
    // Anna sends her head, then Boris sends his and takes hers. Anna's second sync is needed for
    // her to learn of his head, otherwise only Boris would see the divergence.
    Sync(QStringLiteral("anna"));
    Sync(QStringLiteral("boris"));
    Sync(QStringLiteral("anna"));

    for (const QString &role : {QStringLiteral("anna"), QStringLiteral("boris")}) {
        const QString status = Run(role, {QStringLiteral("team"), QStringLiteral("status")}).outText();
        const QStringList lines = status.split(QLatin1Char('\n'));
        // indexOf matches the expression against the whole line, so the closing part that takes
        // any text is needed for the heads that follow the name.
        const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("^diverged\tСклад\t.*")));
        QVERIFY2(at >= 0, qPrintable(status));
        // The first two fields are the word diverged and the site's name, and the rest are the
        // heads.
        const QStringList heads = lines[at].split(QLatin1Char('\t')).mid(2);
        QCOMPARE(heads.size(), 2);
        // A head begins with the person's name. Exactly one of the two must be Anna's, and which
        // comes first is left open.
        QCOMPARE(QStringList({heads[0].section(QLatin1Char(' '), 0, 0), heads[1].section(QLatin1Char(' '), 0, 0)}).count(QStringLiteral("anna")), 1);
        // The line below names the setting that differs and gives both values, so that a choice
        // can be made without opening the files.
        QVERIFY(lines.value(at + 1).contains(QStringLiteral("название: ")) && lines.value(at + 1).contains(QStringLiteral("Холл")) &&
                lines.value(at + 1).contains(QStringLiteral("Касса")));
        // No winner is taken: the current configuration waits for a choice.
        const CliRun get = Run(role, {QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Склад"), QStringLiteral("-o"),
                                      m_dir->filePath(role + QStringLiteral("/x.cf8"))});
        // The failure must be the same on both laptops, or each would go on from a different
        // configuration.
        QCOMPARE(get.exitCode, 1);
        QVERIFY(get.errText().contains(QStringLiteral("has diverged")));
    }

    // Anna takes Boris's head and saves what it should keep: that settles it everywhere.
    const QString status = Run(QStringLiteral("anna"), {QStringLiteral("team"), QStringLiteral("status")}).outText();
    QString borisHead;
    // Takes the rest of the diverged line and splits it at tabs. The first piece is the site's
    // name, which does not begin with "boris " and so is passed over.
    for (const QString &head : status.section(QStringLiteral("diverged\t"), 1).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t'))) {
        if (head.startsWith(QStringLiteral("boris ")))
            borisHead = head.section(QLatin1Char(' '), -1);
    }
    // Stops here if the status has changed its form, before an empty version is handed to the
    // program.
    QVERIFY(!borisHead.isEmpty());
    const QString chosen = m_dir->filePath(QStringLiteral("anna/chosen.cf8"));
    QCOMPARE(Run(QStringLiteral("anna"), {QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Склад"),
                                          QStringLiteral("--version"), borisHead, QStringLiteral("-o"), chosen}).exitCode, 0);
    // The change is to zone 02, so Boris's name for zone 03 stays as it was in the chosen file.
    Save(QStringLiteral("anna"), QStringLiteral("settled.cf8"), QStringLiteral("Прибор, шлейф 2 (зона 02): название: Подсобка\n"), chosen);
    // One sync each is enough now, because only Anna has something new and she goes first.
    Sync(QStringLiteral("anna"));
    Sync(QStringLiteral("boris"));
    for (const QString &role : {QStringLiteral("anna"), QStringLiteral("boris")}) {
        QVERIFY(!Run(role, {QStringLiteral("team"), QStringLiteral("status")}).outText().contains(QStringLiteral("diverged")));
        const QString out = m_dir->filePath(role + QStringLiteral("/now.cf8"));
        QCOMPARE(Run(role, {QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Склад"), QStringLiteral("-o"), out}).exitCode, 0);
        // Both laptops must give the very bytes Anna saved, for Boris too after a plain sync.
        QCOMPARE(ReadAll(out), ReadAll(m_dir->filePath(QStringLiteral("anna/settled.cf8"))));
    }
}

// Checks the separation twice: by what the program shows carl, and by SQL run with his own login,
// where only the server's rules can hold rows back.
void TeamCliTest::otherGroupSeesNothing()
{
    Save(QStringLiteral("anna"), QStringLiteral("n.cf8"), QStringLiteral("Объект: название: Север\n"));
    Sync(QStringLiteral("anna"));
    Save(QStringLiteral("carl"), QStringLiteral("s.cf8"), QStringLiteral("Объект: название: Юг\n"));
    // Anna's two versions are on the server by now, so taking 0 means that they were not offered
    // to carl.
    QVERIFY(Sync(QStringLiteral("carl")).startsWith(QStringLiteral("2 versions sent, 0 taken")));
    QCOMPARE(Column(Run(QStringLiteral("carl"), {QStringLiteral("sites")}).outText(), 1).contains(QStringLiteral("Север")), false);
    // The server says so too, asked with carl's own role.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT count(*) FROM team.versions"), QStringLiteral("carl")), QStringLiteral("2"));
    // The office counts two versions from each of the two laptops. This proves that the rows exist
    // and that carl's count of 2 comes from the server leaving some out.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT count(*) FROM team.versions"), QStringLiteral("office")), QStringLiteral("4"));
    // Sites without a name are left out, so that only the named ones are compared.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT string_agg(name, ',') FROM team.sites WHERE name <> ''"), QStringLiteral("carl")),
             QStringLiteral("Юг"));
    // The table has four members in this case, and carl sees only his own entry.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT count(*) FROM team.members"), QStringLiteral("carl")), QStringLiteral("1"));
    // Versions can be added, never changed or taken away.
    bool changed = true;
    // Passing the flag makes Sql report the failure through it without printing a warning. It
    // starts as true, so only a statement that really failed can turn it to false.
    m_server.Sql(QStringLiteral("UPDATE team.versions SET who = 'x'"), QStringLiteral("carl"), QStringLiteral("team"), &changed);
    QVERIFY(!changed);
    // Nor can carl send into anna's group, nor claim another sender.
    bool sneaked = true;
    m_server.Sql(QStringLiteral("INSERT INTO team.sites(id, grp) VALUES (gen_random_uuid(), 'north')"), QStringLiteral("carl"),
                 QStringLiteral("team"), &sneaked);
    QVERIFY(!sneaked);
    // Asked as the office, which sees all rows: carl still has just the two versions from his
    // sync.
    QCOMPARE(m_server.Sql(QStringLiteral("SELECT count(*) FROM team.versions WHERE sender = 'carl'"), QStringLiteral("office")),
             QStringLiteral("2"));
}

// setup is either empty, the word stop, which shuts the server down, or a statement to run in the
// database team before the sync.
void TeamCliTest::refusedServers_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("said");
    // The database plain is made for each row but never gets the library.
    QTest::newRow("no team library") << QString() << QStringLiteral("anna") << QStringLiteral("plain")
                                     << QStringLiteral("holds no team library");
    QTest::newRow("newer library") << QStringLiteral("UPDATE team.schema_version SET version = 99") << QStringLiteral("anna")
                                   << QStringLiteral("team") << QStringLiteral("newer than this program knows");
    // dora can log in but was never put into a group, so the refusal has to come from the
    // library's rights and not from the login.
    QTest::newRow("role in no group") << QString() << QStringLiteral("dora") << QStringLiteral("team") << QStringLiteral("no rights");
    QTest::newRow("no such role") << QString() << QStringLiteral("nobody_here") << QStringLiteral("team")
                                  << QStringLiteral("refused the login");
    QTest::newRow("nothing listening") << QStringLiteral("stop") << QStringLiteral("anna") << QStringLiteral("team")
                                       << QStringLiteral("cannot be reached");
}

void TeamCliTest::refusedServers()
{
    QFETCH(QString, setup);
    QFETCH(QString, role);
    QFETCH(QString, database);
    QFETCH(QString, said);
    // Made for every row, also for those that use the database team, so no row depends on another
    // having run.
    m_server.FreshDatabase(QStringLiteral("plain"), {});
    // Leaves two versions waiting, the blank and the site, to show afterwards that a refused sync
    // loses nothing.
    Save(QStringLiteral("anna"), QStringLiteral("a.cf8"), QStringLiteral("Объект: название: Склад\n"));
    if (setup == QLatin1String("stop"))
        QVERIFY(m_server.Stop());
    else if (!setup.isEmpty())
        m_server.Sql(setup);
    // Counted after setup, so that just the sync can make a difference. A stopped server cannot be
    // asked, so that row skips the comparison.
    const QString tablesBefore = setup == QLatin1String("stop") ? QString()
        : m_server.Sql(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema')"),
                       QStringLiteral("office"), database);

    // The home is Anna's in every row, even when another role logs in, because the role in the
    // connection string goes before the one in the environment.
    QProcessEnvironment environment = Laptop(QStringLiteral("anna"));
    // The server trusts local connections and needs no password. It is given so that the checks
    // below can look for it in the messages and the settings.
    const CliRun run = Cli({QStringLiteral("team"), QStringLiteral("sync"), QStringLiteral("--server"),
                            m_server.Conninfo(role, database) + QStringLiteral(" password=Secret123")},
                           environment);
    // Comes before the checks, because a failed check leaves the case at once and the next ones
    // would find the server stopped.
    if (setup == QLatin1String("stop"))
        QVERIFY(m_server.Resume());
    QCOMPARE(run.exitCode, 6);
    QVERIFY2(run.errText().contains(said), qPrintable(run.errText()));
    // The message names the database even when the server gave no answer.
    QVERIFY2(run.errText().contains(QStringLiteral("database %1").arg(database)), qPrintable(run.errText()));
    QVERIFY(!run.errText().contains(QStringLiteral("Secret123")));
    // Nothing made on the server, nothing lost here, and no password kept.
    if (setup != QLatin1String("stop"))
        QCOMPARE(m_server.Sql(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema')"),
                              QStringLiteral("office"), database),
                 tablesBefore);
    QVERIFY(Run(QStringLiteral("anna"), {QStringLiteral("team"), QStringLiteral("status")}).outText().contains(QStringLiteral("waiting\t2\n")));
    // Looks through every file under Anna's settings folder, at any depth, because the connection
    // is remembered between runs.
    QDirIterator files(m_dir->filePath(QStringLiteral("anna/config")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        QVERIFY(!ReadAll(files.next()).contains("Secret123"));
}

void TeamCliTest::severalGroupsNeedOneNamed()
{
    // Anna is now in both north and south, so the program cannot tell from her role alone which
    // group new sites belong to.
    Office({QStringLiteral("allow"), QStringLiteral("anna"), QStringLiteral("--group"), South});
    Save(QStringLiteral("anna"), QStringLiteral("a.cf8"), QStringLiteral("Объект: название: Юг-2\n"));
    const CliRun unnamed = Run(QStringLiteral("anna"), {QStringLiteral("team"), QStringLiteral("sync"), QStringLiteral("--server"),
                                                        m_server.Conninfo(QStringLiteral("anna"))});
    // Code 2 instead of 6: the command lacks an option, and the server has refused nothing.
    QCOMPARE(unnamed.exitCode, 2);
    QVERIFY(unnamed.errText().contains(QStringLiteral("--group")));
    // No one was allowed into a group named east, so naming a group does not help when it is not
    // one of hers.
    const CliRun foreign = Run(QStringLiteral("anna"), {QStringLiteral("team"), QStringLiteral("sync"), QStringLiteral("--group"),
                                                        QStringLiteral("east")});
    QCOMPARE(foreign.exitCode, 6);
    // Both versions still wait after the two failed tries and go out as soon as the group is
    // given.
    QVERIFY(Sync(QStringLiteral("anna"), {QStringLiteral("--group"), South}).startsWith(QStringLiteral("2 versions sent")));
    // Carl is only in south, so taking two shows that the site went to the group that was named.
    QVERIFY(Sync(QStringLiteral("carl")).contains(QStringLiteral("2 taken")));
}

void TeamCliTest::laptopsSyncingAtOnce()
{
    const QStringList roles{QStringLiteral("anna"), QStringLiteral("boris"), QStringLiteral("vera")};
    for (const QString &role : roles)
        Save(role, QStringLiteral("s.cf8"), QStringLiteral("Объект: название: Объект %1\n").arg(role));
    // In the first round all three send and take at once. The second runs them together again when
    // there may be little or nothing left to send.
    for (int round = 0; round < 2; ++round) {
        // A QProcess cannot be copied or moved, so the vector holds pointers. They also keep each
        // process alive until the round is over.
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QString &role : roles) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->setProcessEnvironment(Laptop(role));
            // Started directly and not through Run, which returns only with the finished result
            // and would make the syncs follow one another.
            running.back()->start(QStringLiteral(PROGKV717_CLI), {QStringLiteral("team"), QStringLiteral("sync"),
                                                                QStringLiteral("--server"), m_server.Conninfo(role)});
        }
        // Waiting begins only when all are started, so that they overlap. A program that could not
        // be started fails the wait.
        for (auto &process : running) {
            QVERIFY(process->waitForFinished(30000));
            // Working at the same moment is no excuse for a failure: each sync must end with 0,
            // with no second try by the caller.
            QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
        }
    }
    // Whatever one took while another was sending, the next sync of each completes it.
    for (const QString &role : roles)
        Sync(role);
    for (const QString &role : roles) {
        // Each laptop must list all three sites by name, its own and the two others, each of them
        // once.
        QCOMPARE(Column(Run(role, {QStringLiteral("sites"), QStringLiteral("объект")}).outText(), 1),
                 QStringList({QStringLiteral("Объект anna"), QStringLiteral("Объект boris"), QStringLiteral("Объект vera")}));
        // Nothing is left to send or take, so no version was passed over while several were
        // syncing.
        QVERIFY(Sync(role).startsWith(QStringLiteral("0 versions sent, 0 taken")));
    }
}

QTEST_GUILESS_MAIN(TeamCliTest)
#include "tst_team_cli.moc"
