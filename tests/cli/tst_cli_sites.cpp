// sites through the real binary: configurations saved by new and apply are found
// by a word of their card, their history names what changed, the index survives
// --rebuild and damage, and a site goes out to an archive and back.

#include "CliTestSupport.h"

#include "journal/Journal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kv717::test;

namespace {

// One tab-separated field of each output line, counted from 0. Empty lines are skipped, so no
// output gives an empty list, while a line with too few fields adds an empty string and keeps its
// place in the list.
QStringList Column(const QByteArray &out, int column)
{
    QStringList values;
    for (const QString &line : ConsoleText(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values << line.split(QLatin1Char('\t')).value(column);
    return values;
}

} // namespace

// Each case runs the real program several times against one private data folder. init fills that
// folder with the same few configurations before every case and data row, so a case may damage,
// delete or import without touching the next one. The expected names, addresses and counts below
// all follow from what init saves, so a change there has to be carried through the cases.
class CliSitesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot before every test function and again before every data row; when it
    // fails, that test is not run.
    void init();
    void search_data();
    void search();
    void json();
    void historyNamesTheChange();
    void oneNameTwoSitesAsksForTheId();
    void rebuildKeepsTheList();
    void damagedLibraryIsMadeAgain();
    void exportRemoveImport();
    void getWritesTheNewest();
    void refused_data();
    void refused();

private:
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    // The environment goes only to the program started here. The test process keeps its own, so
    // functions called directly in it do not see the folder set in init.
    CliRun Run(const QStringList &arguments) const { return Cli(arguments, m_environment); }
    /// Writes text lines for apply and applies them to base, into out.
    void Apply(const QString &lines, const QString &base, const QString &out);
    /// The program's own data folder, where the command line keeps the journal and the library.
    QString ProgramData() const
    {
#ifdef Q_OS_WIN
        // On Windows both processes use the same profile, so the journal's folder as seen from the
        // test leads to the right place.
        return QFileInfo(kv717::Journal::DefaultFolder()).path();
#else
        // Written out because the test process does not have the XDG_DATA_HOME given to the
        // program. The first part must stay the same as the folder set in init.
        return Path(QStringLiteral("data/Merovata/ProgKV717"));
#endif
    }

    // A pointer so that init can put a new folder in place of the last one; replacing the object
    // also deletes the former folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_environment;
};

// A failing check returns from this helper alone. The case is marked as failed, but the caller
// goes on with its next line.
void CliSitesTest::Apply(const QString &lines, const QString &base, const QString &out)
{
    // The same name is used at each call, hence Truncate: the lines of a longer earlier text must
    // not remain.
    QFile text(Path(QStringLiteral("lines.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    text.write(lines.toUtf8());
    // Closed before the program starts, since buffered bytes would otherwise not be in the file
    // yet.
    text.close();
    const CliRun run = Run({QStringLiteral("apply"), text.fileName(), base, QStringLiteral("-o"), out});
    // Stderr has to be empty as well, so a complaint about a line fails the set-up even if the
    // program exits with 0.
    QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), run.err.constData());
}

void CliSitesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_environment = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
    // Windows takes the data folder from the user's profile, which no variable moves: each case empties it.
    QVERIFY(QDir(ProgramData()).removeRecursively());
#else
    // Set before the first Run, so that new and apply already save into the private folder and not
    // into the user's own.
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("data")));
#endif
    // This file names no site; the search for everything lists it as the one without an object. It
    // is also the base for the three files below.
    const QString base = Path(QStringLiteral("base.cf8"));
    QCOMPARE(Run({QStringLiteral("new"), QStringLiteral("KV717Q8"), QStringLiteral("-o"), base}).exitCode, 0);
    Apply(QStringLiteral("Объект: название: Склад\nОбъект: адрес: ул. Ленина, 5\nОбъект: договор: 1234\n"
                         "Прибор, шлейф 3 (зона 03): название: Коридор\n"),
          base, Path(QStringLiteral("склад.cf8")));
    // This file and the next share a name but differ in address, which has to make them two sites
    // and not two versions of one.
    Apply(QStringLiteral("Объект: название: Магазин\nОбъект: адрес: пр. Мира, 10\n"), base, Path(QStringLiteral("north.cf8")));
    Apply(QStringLiteral("Объект: название: Магазин\nОбъект: адрес: ул. Садовая, 2\n"
                         "Прибор, шлейф 2 (зона 02): название: Подсобка\n"),
          base, Path(QStringLiteral("south.cf8")));
    // A change saved over the file: the journal keeps what it replaced.
    Apply(QStringLiteral("Прибор, шлейф 3 (зона 03): название: Холл\nПрибор, шлейф 3 (зона 03): тип: Пожарный\n"),
          Path(QStringLiteral("склад.cf8")), Path(QStringLiteral("tmp.cf8")));
    // No lines are applied, so this only saves the settings of tmp.cf8 over the first file. The
    // detour through tmp.cf8 makes the change arrive as an overwrite of an existing file, which
    // the history case looks for.
    Apply({}, Path(QStringLiteral("tmp.cf8")), Path(QStringLiteral("склад.cf8")));
}

void CliSitesTest::search_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("addresses");
    // The word is in capitals and the address is not, so this row also checks that case is ignored
    // for Cyrillic letters.
    QTest::newRow("a word of the address") << QStringList{QStringLiteral("ЛЕНИНА")} << QStringList{QStringLiteral("Склад")}
                                           << QStringList{QStringLiteral("ул. Ленина, 5")};
    QTest::newRow("a zone's name") << QStringList{QStringLiteral("холл")} << QStringList{QStringLiteral("Склад")}
                                   << QStringList{QStringLiteral("ул. Ленина, 5")};
    // Words narrow the result together: the first matches both shops, the second is only the
    // beginning of Подсобка, a zone of the southern one, so one site is left.
    QTest::newRow("two words, two arguments") << QStringList{QStringLiteral("магазин"), QStringLiteral("под")}
                                              << QStringList{QStringLiteral("Магазин")}
                                              << QStringList{QStringLiteral("ул. Садовая, 2")};
    // Sites with one name are expected in the order of their addresses: пр. Мира before ул.
    // Садовая.
    QTest::newRow("one name, two sites") << QStringList{QStringLiteral("магазин")}
                                         << QStringList{QStringLiteral("Магазин"), QStringLiteral("Магазин")}
                                         << QStringList{QStringLiteral("пр. Мира, 10"), QStringLiteral("ул. Садовая, 2")};
    QTest::newRow("nothing") << QStringList{QStringLiteral("вокзал")} << QStringList{} << QStringList{};
    // The site without a name comes last with an empty address, although its label would sort
    // before the others by alphabet.
    QTest::newRow("everything") << QStringList{}
                                << QStringList{QStringLiteral("Магазин"), QStringLiteral("Магазин"), QStringLiteral("Склад"),
                                               QStringLiteral("Без объекта (KV717Q8)")}
                                << QStringList{QStringLiteral("пр. Мира, 10"), QStringLiteral("ул. Садовая, 2"),
                                               QStringLiteral("ул. Ленина, 5"), QString()};
}

void CliSitesTest::search()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, names);
    QFETCH(QStringList, addresses);
    // Each word is passed as its own argument; with an empty list this is a plain sites, which
    // lists everything.
    const CliRun run = Run(QStringList{QStringLiteral("sites")} + words);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errText(), QString());
    // Lists are compared, so the order of the sites counts as well as their number.
    QCOMPARE(Column(run.out, 1), names);
    QCOMPARE(Column(run.out, 2), addresses);
}

void CliSitesTest::json()
{
    // Zone 3 was renamed from Коридор to Холл. Both words could match together only if the card
    // still kept the former name beside the present one.
    const CliRun run = Run({QStringLiteral("sites"), QStringLiteral("--json"), QStringLiteral("коридор"), QStringLiteral("холл")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(run.out).array().size(), 0);  // the earlier name is gone from the card
    // The number is the contract set in init, so a search finds it too; it comes back below under
    // the key account.
    const QJsonArray sites = QJsonDocument::fromJson(Run({QStringLiteral("sites"), QStringLiteral("--json"), QStringLiteral("1234")}).out).array();
    QCOMPARE(sites.size(), 1);
    const QJsonObject site = sites[0].toObject();
    QCOMPARE(site.value(QStringLiteral("name")).toString(), QStringLiteral("Склад"));
    QCOMPARE(site.value(QStringLiteral("account")).toString(), QStringLiteral("1234"));
    // The zone's key is the plain number 3, without the leading zero that the text lines show as
    // 03.
    QCOMPARE(site.value(QStringLiteral("zones")).toObject().value(QStringLiteral("3")).toString(), QStringLiteral("Холл"));
    // init saves files but never writes to a device, so the site has to be marked as not written.
    QCOMPARE(site.value(QStringLiteral("notWritten")).toBool(), true);
}

void CliSitesTest::historyNamesTheChange()
{
    const CliRun run = Run({QStringLiteral("sites"), QStringLiteral("--history"), QStringLiteral("склад")});
    QCOMPARE(run.exitCode, 0);
    const QString out = run.outText();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Newest first: the file saved over, then the journal's copy of what it replaced, ...
    QVERIFY2(lines.value(0).contains(QStringLiteral("\tsaved\tKV717Q8\t")), qPrintable(out));
    // The line ends with a tab after the file's name: one more column follows, and it is empty for
    // this version.
    QVERIFY2(lines.value(0).endsWith(QStringLiteral("склад.cf8\t")), qPrintable(out));
    // Changes stand indented under the version they belong to, old value first. init never set
    // Внутренний; it is the type the zone had in the file made by new.
    QCOMPARE(lines.value(1), QStringLiteral("    Прибор, шлейф 3 (зона 03): тип: Внутренний → Пожарный"));
    QVERIFY(lines.contains(QStringLiteral("    Прибор, шлейф 3 (зона 03): название: Коридор → Холл")));
    QVERIFY(lines.filter(QStringLiteral("\toverwritten\t")).size() == 1);
    const QJsonArray versions = QJsonDocument::fromJson(
        Run({QStringLiteral("sites"), QStringLiteral("--history"), QStringLiteral("Склад"), QStringLiteral("--json")}).out).array();
    // Only version lines carry the model between tabs, so the filter leaves out the indented
    // changes and both forms must give the same number of versions.
    QCOMPARE(versions.size(), lines.filter(QStringLiteral("\tKV717Q8\t")).size());
    QCOMPARE(versions[0].toObject().value(QStringLiteral("changes")).toArray().size(), 3);
}

void CliSitesTest::oneNameTwoSitesAsksForTheId()
{
    const CliRun run = Run({QStringLiteral("sites"), QStringLiteral("--history"), QStringLiteral("Магазин")});
    // A shared name is refused instead of one site being picked, and the message shows both
    // addresses so the user can tell them apart.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errText().contains(QStringLiteral("2 sites are named Магазин")), run.err.constData());
    QVERIFY(run.errText().contains(QStringLiteral("пр. Мира, 10")) && run.errText().contains(QStringLiteral("ул. Садовая, 2")));
    // The id of one, as listed, names it.
    const QString id = Column(Run({QStringLiteral("sites"), QStringLiteral("садовая")}).out, 0).value(0);
    const CliRun byId = Run({QStringLiteral("sites"), QStringLiteral("--history"), id});
    QCOMPARE(byId.exitCode, 0);
    QVERIFY(byId.out.contains("south.cf8"));
    QVERIFY(!byId.out.contains("north.cf8"));
}

void CliSitesTest::rebuildKeepsTheList()
{
    // Both outputs are taken before the rebuild and compared byte for byte after it, so ids, order
    // and places have to survive along with the names.
    const QByteArray list = Run({QStringLiteral("sites")}).out;
    const QByteArray history = Run({QStringLiteral("sites"), QStringLiteral("--history"), QStringLiteral("Склад")}).out;
    const CliRun run = Run({QStringLiteral("sites"), QStringLiteral("--rebuild")});
    QCOMPARE(run.exitCode, 0);
    // The four are the warehouse, the two shops and the base file without a name; tmp.cf8 belongs
    // to the warehouse and adds none.
    QVERIFY2(run.out.startsWith("4 sites indexed"), run.out.constData());
    QCOMPARE(Run({QStringLiteral("sites")}).out, list);
    QCOMPARE(Run({QStringLiteral("sites"), QStringLiteral("--history"), QStringLiteral("Склад")}).out, history);
}

void CliSitesTest::damagedLibraryIsMadeAgain()
{
    const QString file = ProgramData() + QStringLiteral("/sites.sqlite");
    QFile database(file);
    QVERIFY(database.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // An SQLite file starts with a fixed text header, so a block of the letter x cannot be taken
    // for a database.
    database.write(QByteArray(4096, 'x'));
    database.close();
    const CliRun run = Run({QStringLiteral("sites"), QStringLiteral("склад")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.errText().contains(QStringLiteral("was damaged or not this program's: kept as")), run.err.constData());
    // The journal still holds the site's earlier file.
    QCOMPARE(Column(run.out, 1), QStringList{QStringLiteral("Склад")});
    // The unreadable file is moved aside in the same folder, not deleted, and exactly once.
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("sites.sqlite.aside-*")}).size(), 1);
}

void CliSitesTest::exportRemoveImport()
{
    const QString archive = Path(QStringLiteral("склад.zip"));
    const QStringList history{QStringLiteral("sites"), QStringLiteral("--history"), QStringLiteral("Склад")};
    const QByteArray before = Run(history).out;
    const CliRun exported = Run({QStringLiteral("sites"), QStringLiteral("--export"), QStringLiteral("Склад"),
                                 QStringLiteral("-o"), archive});
    QCOMPARE(exported.exitCode, 0);
    // The archive must be complete at this point, because the steps below delete the data it was
    // made from.
    QVERIFY2(exported.out.startsWith("4 versions exported"), exported.out.constData());

    // The journal and the library go together, and then the site's own files, so that the import
    // has nothing but the archive to draw on. The empty list afterwards proves it.
    QVERIFY(QDir(ProgramData()).removeRecursively());
    for (const char *name : {"склад.cf8", "tmp.cf8"})
        QVERIFY(QFile::remove(Path(QString::fromUtf8(name))));
    QCOMPARE(Run({QStringLiteral("sites")}).out, QByteArray());

    const CliRun imported = Run({QStringLiteral("sites"), QStringLiteral("--import"), archive});
    QCOMPARE(imported.exitCode, 0);
    QCOMPARE(imported.outText(), QStringLiteral("4 versions added, 0 held already.\n"));
    QCOMPARE(Column(Run({QStringLiteral("sites")}).out, 1), QStringList{QStringLiteral("Склад")});
    // The same versions and changes, their files now in the library.
    const auto withoutPlaces = [](const QByteArray &out) {
        // Keeps the first four tab-separated fields of a version line and drops the rest, where
        // the file's place stands and must differ after an import. Change lines contain no tab and
        // pass through whole, so they are still compared.
        QStringList lines;
        for (const QString &line : ConsoleText(out).split(QLatin1Char('\n')))
            lines << QStringList(line.split(QLatin1Char('\t')).mid(0, 4)).join(QLatin1Char('\t'));
        return lines;
    };
    const QByteArray after = Run(history).out;
    QCOMPARE(withoutPlaces(after), withoutPlaces(before));
    QVERIFY(after.contains((ProgramData() + QStringLiteral("/sites/")).toUtf8()));
    // Importing the same archive again must recognise the versions: the counts turn from 4 added
    // and 0 held to 0 added and 4 held.
    QCOMPARE(Run({QStringLiteral("sites"), QStringLiteral("--import"), archive}).outText(),
             QStringLiteral("0 versions added, 4 held already.\n"));
}

void CliSitesTest::getWritesTheNewest()
{
    const QString out = Path(QStringLiteral("got.cf8"));
    const CliRun run = Run({QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Склад"), QStringLiteral("-o"), out});
    QCOMPARE(run.exitCode, 0);
    // The file has to match byte for byte what was last saved for the site, not merely hold equal
    // settings.
    QCOMPARE(ReadAll(out), ReadAll(Path(QStringLiteral("склад.cf8"))));
    // A laptop that never synced gets no team state made by a read.
    QVERIFY(!QFileInfo::exists(ProgramData() + QStringLiteral("/team.sqlite")));
    const CliRun unknown = Run({QStringLiteral("sites"), QStringLiteral("--get"), QStringLiteral("Склад"), QStringLiteral("--version"),
                                QStringLiteral("0190-none"), QStringLiteral("-o"), out});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY(unknown.errText().contains(QStringLiteral("has no version")));
}

void CliSitesTest::refused_data()
{
    // A command line that is put together wrongly exits with 2; a well-formed request that cannot
    // be met, such as an unknown site, exits with 1.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("export without -o") << QStringList{QStringLiteral("--export"), QStringLiteral("Склад")} << 2
                                       << QStringLiteral("--export needs -o OUT");
    QTest::newRow("two actions") << QStringList{QStringLiteral("--rebuild"), QStringLiteral("--history"), QStringLiteral("1")}
                                 << 2 << QStringLiteral("one at a time");
    QTest::newRow("words and an action") << QStringList{QStringLiteral("--rebuild"), QStringLiteral("склад")} << 2
                                         << QStringLiteral("one at a time");
    QTest::newRow("no such site") << QStringList{QStringLiteral("--history"), QStringLiteral("Вокзал")} << 1
                                  << QStringLiteral("No site is named Вокзал");
    // Only the bare file name can stand here: Qt Test builds the rows before init runs, so the
    // folder of this case does not exist yet.
    QTest::newRow("not an archive") << QStringList{QStringLiteral("--import"), QStringLiteral("base.cf8")} << 1
                                    << QStringLiteral("is no zip archive");
}

void CliSitesTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Turns the bare name into a path inside the folder init has just made. Each row has at least
    // one argument, so last() is valid.
    if (arguments.last() == QLatin1String("base.cf8"))
        arguments.last() = Path(arguments.last());
    // Listed before and after the refused command: a refusal must leave the library as it was,
    // including for --rebuild with surplus words.
    const QByteArray list = Run({QStringLiteral("sites")}).out;
    const CliRun run = Run(QStringList{QStringLiteral("sites")} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errText().contains(message), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(Run({QStringLiteral("sites")}).out, list);
}

// As the class lives in a .cpp file, its moc output is included below it; without that the slots'
// meta-object would be missing at link time.
QTEST_GUILESS_MAIN(CliSitesTest)
#include "tst_cli_sites.moc"
