// A sync's phases through the library: heads derived from parents, the server's
// name in messages, a connection cut between sending and taking, a batch larger
// than one statement, and the office's search by words.

#include "SiteFixture.h"
#include "TeamServer.h"

#include "team/Heads.h"
#include "team/ServerAddress.h"
#include "team/TeamRights.h"
#include "team/TeamSchema.h"
#include "team/TeamSearch.h"
#include "team/TeamSync.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kv717;
using namespace kv717::test;

// Checks the team library at two depths: data tables for plain functions on strings and version
// links, and cases that exchange versions between site libraries in a temporary folder and a
// PostgreSQL database. QtTest calls init before each case and each table row, so every one starts
// with a fresh database, a schema, anna allowed into the group north, and an empty folder. A sync
// case fills a SiteIndex through Fill, then either walks the phases by hand (DiscoverLocal,
// AddLocal, Upload, Pull) or calls Sync for the whole. Results are read both from the laptop's
// TeamState and, past the library, by SQL on the server.
class TeamSyncTest : public QObject {
    Q_OBJECT

private slots:
    void heads_data();
    void heads();
    void serverName_data();
    void serverName();
    void prefixQuery_data();
    void prefixQuery();
    void initTestCase();
    void init();
    void cutBetweenSendingAndTaking();
    void batchLargerThanOneStatement();
    void clocksYearsApart();
    void search_data();
    void search();

private:
    /// An open site library of a laptop filled with count configurations of sites named name-i, saved into files.
    void Fill(SiteIndex &index, const QString &name, int count, const QString &address = QStringLiteral("ул. Садовая, 1"),
              const QDateTime &from = Day(1));
    // Text that is not a number reads as 0 here; the callers all expect more than 0, so a query
    // without an answer cannot pass for a right count.
    int ServerVersions() { return m_server.Sql(QStringLiteral("SELECT count(*) FROM team.versions")).toInt(); }

    // One server for the whole run; what separates the cases is the database made anew in init.
    TeamServer m_server;
    // Replaced in init, which deletes the folder of the case before. Libraries opened in it are
    // locals of their case and are gone by then.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TeamSyncTest::heads_data()
{
    QTest::addColumn<QStringList>("links");  // "id site parent parent..."
    QTest::addColumn<QStringList>("heads");  // "site head head..."
    // b names a and c names b, so c is the one version nobody names.
    QTest::newRow("one line") << QStringList{QStringLiteral("a s"), QStringLiteral("b s a"), QStringLiteral("c s b")}
                              << QStringList{QStringLiteral("s c")};
    // b and c both name a but not each other, so the site has two heads.
    QTest::newRow("made apart") << QStringList{QStringLiteral("a s"), QStringLiteral("b s a"), QStringLiteral("c s a")}
                                << QStringList{QStringLiteral("s b c")};
    // d names b and c, which takes both out of the heads and leaves d alone.
    QTest::newRow("settled by naming both") << QStringList{QStringLiteral("a s"), QStringLiteral("b s a"), QStringLiteral("c s a"),
                                                           QStringLiteral("d s b c")}
                                            << QStringList{QStringLiteral("s d")};
    // Links count within their own site: a stays the head of s, while c replaces b in t. The
    // expected lines are written in sorted order, as heads() sorts what it finds.
    QTest::newRow("two sites") << QStringList{QStringLiteral("a s"), QStringLiteral("b t"), QStringLiteral("c t b")}
                               << QStringList{QStringLiteral("s a"), QStringLiteral("t c")};
    // A parent not taken yet (another group's, or still on its way) does not hide its child.
    QTest::newRow("parent unknown") << QStringList{QStringLiteral("b s x")} << QStringList{QStringLiteral("s b")};
}

void TeamSyncTest::heads()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, heads);
    QList<VersionLink> given;
    for (const QString &link : links) {
        const QStringList parts = link.split(QLatin1Char(' '));
        // The first two words are the id and the site, the rest are parents. "d s b c" gives d, s
        // and the parents b and c; "a s" gives an empty list of parents.
        given << VersionLink{parts[0], parts[1], parts.mid(2)};
    }
    const QHash<QString, QStringList> found = HeadsBySite(given);
    QStringList lines;
    for (auto site = found.cbegin(); site != found.cend(); ++site)
        lines << (QStringList{site.key()} + site.value()).join(QLatin1Char(' '));
    // A QHash has no fixed order of keys, so the lines are sorted before comparing. Heads inside
    // one line are left as returned, so "s b c" also checks their order.
    lines.sort();
    QCOMPARE(lines, heads);
}

void TeamSyncTest::serverName_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");
    // The name for messages joins host and port and leaves out the user; the kept string drops the
    // password alone and puts every value in quotes.
    QTest::newRow("host and database") << QStringLiteral("host=db.office port=5433 dbname=sites user=anna password=s3cret")
                                       << QStringLiteral("host db.office:5433, database sites")
                                       << QStringLiteral("host='db.office' port='5433' dbname='sites' user='anna'");
    // The function gets password='a b\' c': one value with blanks and an escaped quote. Cutting at
    // blanks or at the first inner quote would leave pieces of the password in the result. With no
    // port given, the name shows none.
    QTest::newRow("quoted password with blanks") << QStringLiteral("host=h password='a b\\' c' dbname=d")
                                                 << QStringLiteral("host h, database d") << QStringLiteral("host='h' dbname='d'");
    QTest::newRow("service") << QStringLiteral("service=office") << QStringLiteral("service office")
                             << QStringLiteral("service='office'");
    // In a PostgreSQL connection string a host that begins with a slash is the folder of a Unix
    // socket, so it is worded differently from a host name.
    QTest::newRow("socket folder") << QStringLiteral("host=/run/postgresql dbname=d")
                                   << QStringLiteral("host the socket in /run/postgresql, database d")
                                   << QStringLiteral("host='/run/postgresql' dbname='d'");
}

void TeamSyncTest::serverName()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, name);
    QFETCH(QString, kept);
    QCOMPARE(ServerName(conninfo), name);
    QCOMPARE(WithoutPassword(conninfo), kept);
}

void TeamSyncTest::prefixQuery_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("query");
    // Words become lower case, :* lets each match as the start of a word, and & asks for all of
    // them.
    QTest::newRow("two words") << QStringLiteral("Садов 5") << QStringLiteral("садов:* & 5:*");
    // Operators in the typed text only separate words: a&b becomes two, and the typed c:* does not
    // end up with the mark twice.
    QTest::newRow("the query's own operators dropped") << QStringLiteral("a&b | !c:* ('d')")
                                                       << QStringLiteral("a:* & b:* & c:* & d:*");
    // Blanks and punctuation alone leave no word and so an empty query. QCOMPARE holds a null and
    // an empty QString equal.
    QTest::newRow("nothing") << QStringLiteral(" ;'& ") << QString();
}

void TeamSyncTest::prefixQuery()
{
    QFETCH(QString, words);
    QFETCH(QString, query);
    QCOMPARE(PrefixQuery(words), query);
}

void TeamSyncTest::initTestCase()
{
    const QString problem = m_server.Start();
    // QSKIP in initTestCase skips the whole class, the tables that need no server included.
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
}

void TeamSyncTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server.FreshDatabase(QStringLiteral("team"), {QStringLiteral("anna")});
    TeamConnection office(m_server.Conninfo(QStringLiteral("office")));
    QVERIFY(!office.Open());
    // The schema has to exist before a role can be allowed into a group. InitSchema answers with
    // an int when it succeeds, while Open and AllowRole return something only on a problem, hence
    // the negations.
    QVERIFY(std::holds_alternative<int>(InitSchema(office)));
    QVERIFY(!AllowRole(office, QStringLiteral("anna"), QStringLiteral("north")));
}

// A failed QVERIFY leaves only this method; the case goes on, with the failure recorded. Calls
// within one case need different names, or the later files would overwrite the earlier ones.
void TeamSyncTest::Fill(SiteIndex &index, const QString &name, int count, const QString &address, const QDateTime &from)
{
    QList<VersionInput> inputs;
    for (int i = 0; i < count; ++i) {
        const QByteArray bytes = Bytes(State(Card(QStringLiteral("%1-%2").arg(name).arg(i), address, QString::number(i))));
        const QString place = m_dir->filePath(QStringLiteral("%1-%2.cf8").arg(name).arg(i));
        QFile file(place);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Versions lie a minute apart, counted from the given time: the third one is 120 seconds
        // after the first.
        inputs << VersionInput{bytes, from.addSecs(60 * i), SavedEvent(), place, false, {}, QStringLiteral("anna")};
    }
    QVERIFY(!index.AddAll(inputs));
}

void TeamSyncTest::cutBetweenSendingAndTaking()
{
    SiteIndex index(m_dir->filePath(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    Fill(index, QStringLiteral("Объект"), 3);
    TeamState state(m_dir->filePath(QStringLiteral("team.sqlite")));
    QVERIFY(!state.Open());
    const LocalNews news = DiscoverLocal(index, state);
    QCOMPARE(news.versions.size(), 3);
    // Upload is given what state.Unsent() holds, so the news found in the index must be recorded
    // in the state first.
    QVERIFY(!state.AddLocal(news.sites, news.versions, news.keys, news.mark));
    {
        TeamConnection anna(m_server.Conninfo(QStringLiteral("anna")));
        QVERIFY(!anna.Open());
        QVERIFY(std::holds_alternative<ServerView>(DiscoverServer(anna)));
        QHash<QString, QString> groups;
        // Each site is given its group before sending; north is the one group anna was allowed
        // into.
        for (const TeamSite &site : state.Sites())
            groups.insert(site.id, QStringLiteral("north"));
        // Upload leaves the state alone: its three versions are still unsent further down, though
        // the server already has them.
        QVERIFY(!Upload(anna, state.Unsent(), groups));
        // The office cuts the laptop off after its versions went up, before it takes anything.
        m_server.Sql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'anna'"));
        const std::variant<Pulled, ServerProblem> pulled = Pull(anna, QStringLiteral("0"), {});
        QVERIFY(std::holds_alternative<ServerProblem>(pulled));
        QCOMPARE(std::get<ServerProblem>(pulled).kind, ServerFailure::Unreachable);
    }
    // Nothing recorded here: the versions still wait, and no cursor moved.
    QCOMPARE(state.Unsent().size(), 3);
    // The cursor is kept under the server's name without user or password, and none exists until a
    // sync has completed.
    QVERIFY(!state.Cursor(ServerName(m_server.Conninfo(QStringLiteral("anna")))));
    QCOMPARE(ServerVersions(), 3);

    // The server ended the earlier session, so the second try needs a connection of its own.
    TeamConnection again(m_server.Conninfo(QStringLiteral("anna")));
    QVERIFY(!again.Open());
    const std::variant<SyncOutcome, SyncFailure> done = Sync(again, state, index, {});
    QVERIFY(std::holds_alternative<SyncOutcome>(done));
    QCOMPARE(std::get<SyncOutcome>(done).sent, 3);  // sent again, taken once
    QCOMPARE(ServerVersions(), 3);
    QCOMPARE(state.Unsent().size(), 0);
    // With nothing new on either side a sync moves nothing, so both counts must be 0 for the sum
    // to be 0.
    const std::variant<SyncOutcome, SyncFailure> idle = Sync(again, state, index, {});
    QCOMPARE(std::get<SyncOutcome>(idle).sent + std::get<SyncOutcome>(idle).taken, 0);
}

void TeamSyncTest::batchLargerThanOneStatement()
{
    SiteIndex index(m_dir->filePath(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    Fill(index, QStringLiteral("Дом"), 120);
    TeamState state(m_dir->filePath(QStringLiteral("team.sqlite")));
    QVERIFY(!state.Open());
    const LocalNews news = DiscoverLocal(index, state);
    QVERIFY(!state.AddLocal(news.sites, news.versions, news.keys, news.mark));
    TeamConnection anna(m_server.Conninfo(QStringLiteral("anna")));
    QVERIFY(!anna.Open());
    QHash<QString, QString> groups;
    for (const TeamSite &site : state.Sites())
        groups.insert(site.id, QStringLiteral("north"));
    // At most 50 at a time, the 120 versions go in three parts: 50, 50 and 20.
    QVERIFY(!Upload(anna, state.Unsent(), groups, 50));
    QCOMPARE(ServerVersions(), 120);
    // Sent once more, whole: the server keeps each once.
    QVERIFY(!Upload(anna, state.Unsent(), groups, 50));
    QCOMPARE(ServerVersions(), 120);
}

void TeamSyncTest::clocksYearsApart()
{
    // One laptop's clock is twenty years ahead, the other's thirty behind: what each
    // takes is by the server's order of commits, never by the times the laptops wrote.
    struct Side {
        std::unique_ptr<SiteIndex> index;
        std::unique_ptr<TeamState> state;
    };
    Side ahead{std::make_unique<SiteIndex>(m_dir->filePath(QStringLiteral("a.sqlite"))),
               std::make_unique<TeamState>(m_dir->filePath(QStringLiteral("a-team.sqlite")))};
    Side behind{std::make_unique<SiteIndex>(m_dir->filePath(QStringLiteral("b.sqlite"))),
                std::make_unique<TeamState>(m_dir->filePath(QStringLiteral("b-team.sqlite")))};
    for (Side *side : {&ahead, &behind})
        QVERIFY(!side->index->Open() && !side->state->Open());
    const QString conninfo = m_server.Conninfo(QStringLiteral("anna"));
    // True only if both the login and the sync succeed. Each call logs in anew, and both laptops
    // do so as anna.
    const auto sync = [&](Side &side) {
        TeamConnection connection(conninfo);
        return !connection.Open() && std::holds_alternative<SyncOutcome>(Sync(connection, *side.state, *side.index, {}));
    };
    Fill(*ahead.index, QStringLiteral("Будущее"), 2, QStringLiteral("ул. Мира, 1"), Day(1).addYears(20));
    QVERIFY(sync(ahead));
    Fill(*behind.index, QStringLiteral("Прошлое"), 2, QStringLiteral("ул. Мира, 2"), Day(1).addYears(-30));
    QVERIFY(sync(behind));
    // The first sync of ahead ran before behind had sent anything, so it takes a second one. The
    // versions it now gets are dated fifty years before its own, and a cursor kept by time would
    // pass them over.
    QVERIFY(sync(ahead));
    // Two of its own and two taken make four on each side.
    QCOMPARE(ahead.state->Links().size(), 4);
    QCOMPARE(behind.state->Links().size(), 4);
    // Taken versions must also reach the SiteIndex, where the local search finds the other
    // laptop's two sites.
    QCOMPARE(ahead.index->Search(QStringLiteral("прошлое")).size(), 2);
    QCOMPARE(behind.index->Search(QStringLiteral("будущее")).size(), 2);
}

void TeamSyncTest::search_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("a word's start") << QStringLiteral("Садов") << QStringList{QStringLiteral("Сад-0"), QStringLiteral("Сад-1")};
    // "садовой" is not the beginning of "Садовая", so a match by prefix alone would miss it.
    QTest::newRow("a word in another form") << QStringLiteral("садовой") << QStringList{QStringLiteral("Сад-0"), QStringLiteral("Сад-1")};
    // These letters stand inside "Кировабадский", neither at its start nor as a form of the word.
    QTest::newRow("a part of a word") << QStringLiteral("ирова") << QStringList{QStringLiteral("Мир-0")};
    // The words may match in different places: "мир" in the name, 7 in the address.
    QTest::newRow("two words") << QStringLiteral("мир 7") << QStringList{QStringLiteral("Мир-0")};
    // Typed SQL is searched for as plain words and finds nothing; the count of versions at the end
    // of search() is taken after the query ran.
    QTest::newRow("quotes and semicolons") << QStringLiteral("'; DROP TABLE team.sites; --") << QStringList{};
}

void TeamSyncTest::search()
{
    QFETCH(QString, words);
    QFETCH(QStringList, names);
    SiteIndex index(m_dir->filePath(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    Fill(index, QStringLiteral("Сад"), 2, QStringLiteral("ул. Садовая, 3"));
    Fill(index, QStringLiteral("Мир"), 1, QStringLiteral("пр. Кировабадский, 7"));
    TeamState state(m_dir->filePath(QStringLiteral("team.sqlite")));
    QVERIFY(!state.Open());
    TeamConnection anna(m_server.Conninfo(QStringLiteral("anna")));
    QVERIFY(!anna.Open());
    QVERIFY(std::holds_alternative<SyncOutcome>(Sync(anna, state, index, {})));

    TeamConnection office(m_server.Conninfo(QStringLiteral("office")));
    QVERIFY(!office.Open());
    const std::variant<QList<TeamSiteFound>, ServerProblem> found = SearchServer(office, words, 50);
    QVERIFY(std::holds_alternative<QList<TeamSiteFound>>(found));
    QStringList got;
    for (const TeamSiteFound &site : std::get<QList<TeamSiteFound>>(found))
        got << site.name;
    // Not sorted beforehand, so the order in which the server returns the names is checked too.
    QCOMPARE(got, names);
    QCOMPARE(ServerVersions(), 3);
}

QTEST_GUILESS_MAIN(TeamSyncTest)
#include "tst_team_sync.moc"
