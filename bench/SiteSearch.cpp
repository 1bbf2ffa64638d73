// The site library's search over a library of many sites and versions: the time
// from the words to the listed sites, for words matching many sites, few and one.

#include "Benchmarks.h"

#include "documents/ConfigFile.h"
#include "library/SiteIndex.h"
#include "model/ProgramState.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// The lengths of these lists set how common a word is: each street falls on one site in ten, each
// kind on one in eight.
const QStringList Streets = {QStringLiteral("Ленина"), QStringLiteral("Мира"), QStringLiteral("Садовая"),
                             QStringLiteral("Гагарина"), QStringLiteral("Школьная"), QStringLiteral("Лесная"),
                             QStringLiteral("Советская"), QStringLiteral("Молодёжная"), QStringLiteral("Набережная"),
                             QStringLiteral("Заводская")};
const QStringList Kinds = {QStringLiteral("Склад"), QStringLiteral("Магазин"), QStringLiteral("Офис"),
                           QStringLiteral("Аптека"), QStringLiteral("Гараж"), QStringLiteral("Кафе"),
                           QStringLiteral("Школа"), QStringLiteral("Дача")};
const QStringList Zones = {QStringLiteral("Коридор"), QStringLiteral("Холл"), QStringLiteral("Подсобка"),
                           QStringLiteral("Торговый зал"), QStringLiteral("Кабинет"), QStringLiteral("Тамбур")};
const QStringList Events = {QStringLiteral("read"), QStringLiteral("saved"), QStringLiteral("written"),
                            QStringLiteral("unsaved"), QStringLiteral("replaced"), QStringLiteral("overwritten")};

// The card depends on the number alone, so every run searches the same library. Site 123 becomes
// "Аптека 123" at "ул. Гагарина, 27" with account 100123 and a phone ending in 0000123.
kv717::ObjectCard CardOf(int site)
{
    kv717::ObjectCard card;
    card.SetField(kv717::CardField::Name, QStringLiteral("%1 %2").arg(Kinds[site % Kinds.size()]).arg(site));
    card.SetField(kv717::CardField::Address,
                  QStringLiteral("ул. %1, %2").arg(Streets[site % Streets.size()]).arg(site % 97 + 1));
    card.SetField(kv717::CardField::Account, QString::number(100000 + site));
    card.SetField(kv717::CardField::Phone, QStringLiteral("+7 495 %1").arg(site, 7, 10, QLatin1Char('0')));
    // Four neighbouring names out of six, so a card never repeats one and each name turns up on
    // two sites in three. Site 123 starts with Zones[124 % 6], "Кабинет 1".
    for (int zone = 1; zone <= 4; ++zone)
        card.SetZoneName(zone, Zones[(site + zone) % Zones.size()] + QLatin1Char(' ') + QString::number(zone));
    return card;
}

} // namespace

// sites must be above zero, since versions is divided by it.
bool RunSiteSearch(int sites, int versions)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    // Declared after folder, so the index is destroyed before the folder that holds its file is
    // removed.
    kv717::SiteIndex index(folder.filePath(QStringLiteral("sites.sqlite")));
    if (const auto failed = index.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(*failed));
        return false;
    }
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, QStringLiteral("KV717Q8"));
    const QDateTime start(QDate(2025, 1, 1), QTime(9, 0));
    QElapsedTimer timer;
    timer.start();
    // Whole division with a floor of one: 10 versions over 3 sites make 3 each, 9 in all, and 2
    // versions over 3 sites make 3. The printed totals use perSite, so they show what was really
    // indexed.
    const int perSite = std::max(1, versions / sites);
    for (int site = 0; site < sites; ++site) {
        state.Card = CardOf(site);
        QList<kv717::VersionInput> inputs;
        for (int v = 0; v < perSite; ++v) {
            // Two images a site: the one the device holds and an edit of it.
            state.Image(0) = quint8(v % 2);
            // Versions of a site lie a day apart and neighbouring sites a minute apart: version 3
            // of site 2 is dated 4 January, 09:02.
            inputs << kv717::VersionInput{kv717::ConfigFileBytes(state), start.addSecs(qint64(site) * 60 + qint64(v) * 86400),
                                          Events[v % Events.size()],
                                          QStringLiteral("/library/%1/%2.cf8").arg(site).arg(v), v % 2 == 0, {}, {}};
        }
        // AddAll gives back a message only on failure. It is called once for each site, so inputs
        // never holds more than perSite files.
        if (const auto failed = index.AddAll(inputs)) {
            std::fprintf(stderr, "%s\n", qPrintable(*failed));
            return false;
        }
        if ((site + 1) % 1000 == 0)
            std::printf("  %d sites, %lld versions indexed (%.0f s)\n", site + 1, qint64(site + 1) * perSite,
                        timer.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    std::printf("sites: %d sites, %lld versions indexed in %.1f s\n", sites, qint64(sites) * perSite, timer.elapsed() / 1000.0);

    // "Склад" and "Ленина" meet only on sites whose number divides by 40, "100123" is the account
    // of site 123, and "вокзал" is on no card. A library of 123 sites or fewer has no such
    // account.
    const QStringList searches = {QStringLiteral("ленина"), QStringLiteral("склад"), QStringLiteral("холл"),
                                  QStringLiteral("СКЛАД ЛЕН"), QStringLiteral("100123"), QStringLiteral("кор 3"),
                                  QStringLiteral("вокзал"), QString()};
    constexpr int Runs = 5;
    // A list shows a screenful; the command line lists every match.
    constexpr int Screenful = 100;
    // Gives the fastest and the middle of the five times; found is passed back through the
    // reference and holds the count of the last run.
    const auto time = [&index](const QString &words, int limit, qsizetype &found) {
        QList<double> times;
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            found = index.Search(words, limit).size();
            // The count is taken before the clock is read, so a time covers the search and the
            // making of its list.
            times << clock.nsecsElapsed() / 1e6;
        }
        std::sort(times.begin(), times.end());
        return std::pair{times.first(), times[Runs / 2]};
    };
    std::printf("%-14s %8s %22s %22s\n", "words", "sites", "first 100: best / med", "all: best / median ms");
    for (const QString &words : searches) {
        qsizetype shown = 0;
        qsizetype found = 0;
        const auto [screenBest, screenMedian] = time(words, Screenful, shown);
        // The printed number of sites comes from this call, not from the one limited to 100.
        const auto [allBest, allMedian] = time(words, -1, found);
        std::printf("%-14s %8lld %10.1f / %8.1f %10.1f / %8.1f\n",
                    qPrintable(words.isEmpty() ? QStringLiteral("(all)") : words), qint64(found), screenBest,
                    screenMedian, allBest, allMedian);
    }
    return true;
}

} // namespace bench
