// The team library against a PostgreSQL cluster started here: a sync of 100 new
// versions and one with nothing new (connect and login included), many laptops
// converging, and the office's search over a large server.

#include "Benchmarks.h"

#include "TeamServer.h"

#include "documents/ConfigFile.h"
#include "library/SiteIndex.h"
#include "model/ProgramState.h"
#include "team/Heads.h"
#include "team/TeamRights.h"
#include "team/TeamSchema.h"
#include "team/TeamSearch.h"
#include "team/TeamSync.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace bench {
namespace {

/// One laptop: its own site library and team state in a folder.
struct Laptop {
    // The folder has to exist before the databases are opened. RunTeamSync creates it first and
    // then calls Open on both.
    explicit Laptop(const QString &folder)
        : index(folder + QStringLiteral("/sites.sqlite")), state(folder + QStringLiteral("/team.sqlite")), dir(folder)
    {
    }
    kv717::SiteIndex index;
    kv717::TeamState state;
    QString dir;
};

/// count new configurations saved by the laptop, each a site of its own.
bool Make(Laptop &laptop, const QString &prefix, int count)
{
    // One state serves the whole loop, with only name and address changing. Addresses repeat after
    // 97 rounds, but the number in the name does not, so each configuration differs from the
    // others.
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, QStringLiteral("KV717Q8"));
    QList<kv717::VersionInput> inputs;
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
    for (int i = 0; i < count; ++i) {
        state.Card.SetField(kv717::CardField::Name, QStringLiteral("%1 %2").arg(prefix).arg(i));
        state.Card.SetField(kv717::CardField::Address, QStringLiteral("ул. Садовая, %1").arg(i % 97 + 1));
        const QByteArray bytes = kv717::ConfigFileBytes(state);
        // The prefix has to be new for the laptop: a second call with the same one would write
        // over the files of the first. The first laptop uses "Сто" and later "Ноутбук0".
        const QString place = QStringLiteral("%1/%2-%3.cf8").arg(laptop.dir, prefix).arg(i);
        QFile file(place);
        // A short write counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        inputs << kv717::VersionInput{bytes, start.addSecs(i), kv717::SavedEvent(), place, false, {}, prefix};
    }
    // AddAll returns something only when it failed, hence the negation.
    return !laptop.index.AddAll(inputs);
}

/// A whole sync as the command line runs it: connect, log in, every phase. Milliseconds, or -1.
double TimedSync(const QString &conninfo, Laptop &laptop, kv717::SyncOutcome *outcome = nullptr)
{
    // Started before the connection is made, so that connecting and logging in are part of the
    // figure.
    QElapsedTimer clock;
    clock.start();
    kv717::TeamConnection connection(conninfo);
    if (const auto problem = connection.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem->text));
        return -1;
    }
    const auto result = kv717::Sync(connection, laptop.state, laptop.index, {});
    if (const auto *failure = std::get_if<kv717::SyncFailure>(&result)) {
        std::fprintf(stderr, "%s\n", qPrintable(failure->text));
        return -1;
    }
    // Written only after a successful sync; on failure the caller's outcome keeps the values it
    // had.
    if (outcome)
        *outcome = std::get<kv717::SyncOutcome>(result);
    // The result is worked out before connection is destroyed, so closing it is not counted.
    return clock.nsecsElapsed() / 1e6;
}

// Sorted, so that two laptops holding the same versions compare equal whatever order their links
// come in.
QStringList Ids(const kv717::TeamState &state)
{
    QStringList ids;
    for (const kv717::VersionLink &link : state.Links())
        ids << link.id;
    ids.sort();
    return ids;
}

// Fills the server with generated sites and times searches over them. RunTeamSync empties both
// tables beforehand, so the counts printed here are those of the generated rows.
bool Search(kv717::test::TeamServer &server, int sites, int versions)
{
    // The rows are made inside the server, with the user triggers of team.versions off during the
    // insert and on again after it. PostgreSQL arrays count from 1, hence the + 1: site 12 becomes
    // "Гараж 12" at "ул. Садовая, 13" with account 100012. Every site is paired with every v, so
    // 1000 sites and 5000 versions give 5 rows a site. ANALYZE gives the planner fresh statistics
    // after the bulk insert.
    const QString make = QStringLiteral(
        "ALTER TABLE team.versions DISABLE TRIGGER USER;"
        "INSERT INTO team.sites(id, grp, name, address, account, words)"
        " SELECT gen_random_uuid(), 'north', (ARRAY['Склад','Магазин','Офис','Аптека','Гараж','Кафе','Школа','Дача'])[i % 8 + 1] || ' ' || i,"
        " 'ул. ' || (ARRAY['Ленина','Мира','Садовая','Гагарина','Школьная','Лесная','Советская','Молодёжная','Набережная','Заводская'])[i % 10 + 1]"
        " || ', ' || (i % 97 + 1), (100000 + i)::text, 'Коридор Холл Подсобка' FROM generate_series(1, %1) AS i;"
        "INSERT INTO team.versions(id, site_id, parents, content_hash, model, made_at, event, source, who, bytes, name, address,"
        " account, words, sender, sent_at, xid)"
        " SELECT gen_random_uuid(), s.id, '{}', md5(v::text), 'KV717Q8', now(), 'saved', '', 'bench', '\\x00', '', '', '', '',"
        " 'bench', now(), pg_current_xact_id() FROM (SELECT id, row_number() OVER () AS n FROM team.sites) s,"
        " generate_series(1, %2) AS v;"
        "ALTER TABLE team.versions ENABLE TRIGGER USER; ANALYZE team.sites; ANALYZE team.versions;")
                             .arg(sites)
                             .arg(std::max(1, versions / sites));
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    server.Sql(make, QStringLiteral("office"), QStringLiteral("team"), &ok);
    if (!ok)
        return false;
    std::printf("team search: %s sites, %s versions made on the server in %.1f s\n",
                qPrintable(server.Sql(QStringLiteral("SELECT count(*) FROM team.sites"))),
                qPrintable(server.Sql(QStringLiteral("SELECT count(*) FROM team.versions"))), clock.elapsed() / 1000.0);
    // Opened once, outside the timed part: unlike the sync figures, the search times leave out
    // connecting and logging in.
    kv717::TeamConnection office(server.Conninfo(QStringLiteral("office")));
    if (office.Open())
        return false;
    std::printf("%-16s %8s %24s\n", "words", "found", "first 50: best / median ms");
    // The words try a full street name, another ending of it, a capitalised beginning and a piece
    // from its middle. No site is called "Склад 12", as number 12 is a "Гараж", but "Склад 120"
    // and "Склад 128" begin that way. "вокзал" is in none of the generated texts.
    for (const QString &words : {QStringLiteral("садовая"), QStringLiteral("садовой"), QStringLiteral("Садов"),
                                 QStringLiteral("склад 12"), QStringLiteral("адов"), QStringLiteral("100123"),
                                 QStringLiteral("вокзал")}) {
        QList<double> times;
        qsizetype found = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer one;
            one.start();
            const auto result = kv717::SearchServer(office, words, 50);
            // Read before the result is unpacked, so only the search itself is timed.
            times << one.nsecsElapsed() / 1e6;
            if (const auto *list = std::get_if<QList<kv717::TeamSiteFound>>(&result))
                found = list->size();
            else
                return false;
        }
        std::sort(times.begin(), times.end());
        // arg pads to 16 characters. The width in printf counts bytes, and a Cyrillic letter takes
        // two of them in UTF-8, which would push the columns out of line.
        std::printf("%s %8lld %11.1f / %8.1f\n", qPrintable(QStringLiteral("%1").arg(words, -16)), qint64(found),
                    times.first(), times[2]);
    }
    return true;
}

} // namespace

// laptops and sites must both be at least 1: the first laptop is used without a check, and Search
// divides by sites.
bool RunTeamSync(int laptops, int versionsEach, int sites, int versions)
{
    kv717::test::TeamServer server;
    const QString problem = server.Start();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "team: %s\n", qPrintable(problem));
        return false;
    }
    QStringList roles;
    for (int i = 0; i < laptops; ++i)
        roles << QStringLiteral("laptop%1").arg(i);
    server.FreshDatabase(QStringLiteral("team"), roles);
    {
        // The block closes the office's connection before any laptop is timed.
        kv717::TeamConnection office(server.Conninfo(QStringLiteral("office")));
        // Open reports a problem by returning one, while InitSchema signals success by holding an
        // int, so the two tests point opposite ways.
        if (office.Open() || !std::holds_alternative<int>(kv717::InitSchema(office)))
            return false;
        // All laptops are allowed the same group, "north", so that they share one set of versions
        // and can converge.
        for (const QString &role : std::as_const(roles)) {
            if (kv717::AllowRole(office, role, QStringLiteral("north")))
                return false;
        }
    }
    // Declared before all, so the laptops and their databases are gone before the folder is
    // deleted.
    QTemporaryDir folder;
    std::vector<std::unique_ptr<Laptop>> all;
    for (int i = 0; i < laptops; ++i) {
        const QString dir = folder.filePath(roles[i]);
        // SQLite creates a missing database file but not a missing folder.
        QDir().mkpath(dir);
        all.push_back(std::make_unique<Laptop>(dir));
        if (all.back()->index.Open() || all.back()->state.Open())
            return false;
    }

    // One laptop: 100 new versions, then nothing new, each a whole sync.
    Laptop &first = *all.front();
    if (!Make(first, QStringLiteral("Сто"), 100))
        return false;
    kv717::SyncOutcome outcome;
    const double hundred = TimedSync(server.Conninfo(roles[0]), first, &outcome);
    // The sync just before has sent the hundred, so this one measures a sync that finds nothing to
    // do.
    const double idle = TimedSync(server.Conninfo(roles[0]), first);
    std::printf("team sync: %d new versions sent in %.1f ms (target < 200); nothing new: %.1f ms (target < 50)\n",
                outcome.sent, hundred, idle);

    // Every laptop makes its own, then all sync twice.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < laptops; ++i) {
        if (!Make(*all[i], QStringLiteral("Ноутбук%1").arg(i), versionsEach))
            return false;
    }
    std::printf("team converge: %d laptops x %d versions made locally in %.1f s\n", laptops, versionsEach,
                clock.elapsed() / 1000.0);
    // Restarted so that making the files locally is left out of the converging time.
    clock.restart();
    qint64 sent = 0;
    qint64 taken = 0;
    // In the first round an early laptop syncs before the later ones have sent anything: of three,
    // laptop 0 misses what 1 and 2 made. After that round everything is on the server, and the
    // second lets the early ones catch up.
    for (int round = 0; round < 2; ++round) {
        for (auto &laptop : all) {
            kv717::SyncOutcome one;
            // laptop refers to the element inside the vector, so the difference of addresses is
            // its index and picks the matching role. The time itself is dropped; only a negative
            // one, a failed sync, matters here.
            if (TimedSync(server.Conninfo(roles[&laptop - &all.front()]), *laptop, &one) < 0)
                return false;
            sent += one.sent;
            taken += one.taken;
        }
    }
    const QStringList expected = Ids(all.front()->state);
    // Comparing each laptop with the first is enough to show that all hold the same set. It does
    // not show that the set is complete, which is why the server's own count is printed beside it.
    const bool same = std::all_of(all.cbegin(), all.cend(), [&](const auto &laptop) { return Ids(laptop->state) == expected; });
    std::printf("team converge: %.1f s; %lld sent, %lld taken; server %s versions; every laptop holds %lld: %s\n",
                clock.elapsed() / 1000.0, sent, taken, qPrintable(server.Sql(QStringLiteral("SELECT count(*) FROM team.versions"))),
                qint64(expected.size()), same ? "the same set" : "DIFFERENT SETS");
    if (!same)
        return false;
    // The same idle sync as before, now with every laptop's versions in the library, to show
    // whether its cost grows with what the laptop holds.
    const double idleFull = TimedSync(server.Conninfo(roles[0]), first);
    std::printf("team sync: nothing new on a laptop holding %lld versions: %.1f ms\n", qint64(expected.size()), idleFull);
    // The laptops keep their records of versions that are now gone from the server, so all syncs
    // have to come before this.
    server.Sql(QStringLiteral("TRUNCATE team.versions, team.sites"));
    return Search(server, sites, versions);
}

} // namespace bench
