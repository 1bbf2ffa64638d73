// convert, templates and new --template through the real binary: the report
// agrees with show of the result, the result writes to a simulator of its model,
// and bad input is refused with nothing written.

#include "CliTestSupport.h"
#include "SerialSimProcess.h"

#include "library/TemplateStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kv717::test;

namespace {

// Asked of the store itself, so the tests empty, inspect and damage the folder where the binary is
// expected to keep its templates. It is not under m_dir, which is why init() clears it separately.
QString TemplatesFolder() { return kv717::TemplateStore::DefaultFolder(); }

// A ZC8 as an installer leaves it: loops, delays, a zone expander with a loop set, a card.
constexpr char SiteSettings[] =
    "Прибор, шлейф 1 (зона 01): тип: Охранный\n"
    "Прибор, шлейф 2 (зона 02): тип: Пожарный\n"
    "Прибор, шлейф 5 (зона 05): тип: Дверной\n"
    "Задержки: вход: 30 с\n"
    "Задержки: выход: 60 с\n"
    "Зонные расширители: расширитель 2: вкл\n"
    "Расширитель 2, шлейф 3 (зона 19): тип: Пожарный\n"
    "Объект: название: Школа 5\n"
    "Объект: адрес: ул. Ленина, 1\n"
    "Объект: договор: 17/2026\n"
    "Прибор, шлейф 1 (зона 01): название: Вход\n"
    "Прибор, шлейф 5 (зона 05): название: Склад\n"
    "Расширитель 2, шлейф 3 (зона 19): название: Коридор\n";

/// "place: name" of a "place: name: value" line.
QString PlaceAndName(const QString &line)
{
    // Only the first two parts are used, so a value that itself contains ": " does no harm:
    // "Объект: адрес: ул. Ленина, 1" gives "Объект: адрес". A line of fewer than three parts, such
    // as the model heading, gives an empty string.
    const QStringList parts = line.split(QStringLiteral(": "));
    return parts.size() < 3 ? QString() : parts[0] + QStringLiteral(": ") + parts[1];
}

/// The value a report line leaves in the result: after "→ " when changed, without the reason.
QString ShowLineOf(const QString &reportLine)
{
    // Cuts off the outcome word, leaving "place: name: value", which for a carried line is already
    // the form show prints.
    const QString rest = reportLine.section(QStringLiteral(": "), 1);
    if (!reportLine.startsWith(u"changed: "))
        return rest;
    // A line "changed: A: b: 1 → 2 (у X)" gives "2 (у X)" here and "A: b: 2" in the end. The
    // reason is cut at the last " (у ", so an earlier one inside the value survives; with no
    // reason lastIndexOf gives -1 and left(-1) keeps the whole value.
    const QString value = rest.section(QStringLiteral(" → "), 1);
    return PlaceAndName(rest) + QStringLiteral(": ") + value.left(value.lastIndexOf(QStringLiteral(" (у ")));
}

} // namespace

// Runs the binary on one prepared site file and judges it by exit code, output and the files it
// leaves. Qt Test calls init() before every test function and every data row, so m_site and an
// empty templates folder are fresh each time. m_dir lives as long as the object, so files of
// earlier rows are still in it; tests that reuse an output name remove the file first.
class TestCliConvert : public QObject {
    Q_OBJECT

private slots:
    void init();
    void carriedSiteAgreesWithShowAndWrites_data();
    void carriedSiteAgreesWithShowAndWrites();
    void dryRunAndJson();
    void refused_data();
    void refused();
    void templatesMakeNewSites();
    void templateNamesKeptAsTyped_data();
    void templateNamesKeptAsTyped();
    void templateTroubles();

private:
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QString m_site;
};

// Builds the site with the binary's own commands: new makes a factory ZC8, apply puts SiteSettings
// on it and writes the result to m_site. If a check fails here, Qt Test does not run the test
// body.
void TestCliConvert::init()
{
    QVERIFY(m_dir.isValid());
    // Some tests compare the whole templates listing, so a template left by an earlier test would
    // fail them.
    QDir(TemplatesFolder()).removeRecursively();
    m_site = Path(QStringLiteral("school.cf8"));
    const QString factory = Path(QStringLiteral("factory.cf8"));
    // Both files survive from the previous test. With them gone, a file found afterwards must come
    // from this run.
    QFile::remove(m_site);
    QFile::remove(factory);
    QCOMPARE(Cli({"new", "KV717ZC8", "-o", factory}).exitCode, 0);
    WriteAll(Path(QStringLiteral("site.txt")), SiteSettings);
    const CliRun applied = Cli({"apply", Path(QStringLiteral("site.txt")), factory, "-o", m_site});
    QVERIFY2(applied.exitCode == 0, applied.err.constData());
}

void TestCliConvert::carriedSiteAgreesWithShowAndWrites_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("droppedSet");  // "place: name" of set settings the report must drop
    QTest::newRow("a ZH8 replaces it")
        << "KV717ZH8"
        << QStringList{"Зонные расширители: расширитель 2", "Расширитель 2, шлейф 3 (зона 19): тип",
                       "Расширитель 2, шлейф 3 (зона 19): название"};
    // droppedSet is a lower bound: the report may drop more, but these have to be among it. The Q2
    // row adds loop 5 and both delays to the expander settings, and a loop's type and its name are
    // listed apart because the report gives them separate lines.
    QTest::newRow("a Q2 replaces it")
        << "KV717Q2"
        << QStringList{"Зонные расширители: расширитель 2", "Расширитель 2, шлейф 3 (зона 19): тип",
                       "Прибор, шлейф 5 (зона 05): тип", "Прибор, шлейф 5 (зона 05): название", "Задержки: вход",
                       "Задержки: выход"};
}

// Checks the report in both directions against show of the result, then takes the result through a
// simulated device: write, read back, diff. What is written must therefore be settings the target
// model accepts, not just a file that prints well.
void TestCliConvert::carriedSiteAgreesWithShowAndWrites()
{
    QFETCH(QString, model);
    QFETCH(QStringList, droppedSet);
    const QString out = Path(model + QStringLiteral(".cf8"));
    QFile::remove(out);
    const CliRun run = Cli({"convert", m_site, "--model", model, "-o", out});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QStringList report = run.outText().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(report.first(), QStringLiteral("KV717ZC8 → ") + model);

    const CliRun show = Cli({"show", out});
    QCOMPARE(show.exitCode, 0);
    const QStringList shown = show.outText().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(shown.first(), model);
    // The model heading has no place and name, so this list holds an empty string. A dropped line
    // that cannot be split also gives an empty string, and so fails the check below instead of
    // slipping through.
    QStringList shownPlaces;
    for (const QString &line : shown)
        shownPlaces << PlaceAndName(line);
    QStringList dropped;
    // Carried and changed lines must appear in show whole, value included. For a dropped line the
    // place and name must be absent whatever the value. The heading and the line on other bytes
    // match no prefix and are checked separately.
    for (const QString &line : report) {
        if (line.startsWith(u"carried: ") || line.startsWith(u"changed: "))
            QVERIFY2(shown.contains(ShowLineOf(line)), qPrintable(line));
        else if (line.startsWith(u"dropped: ")) {
            dropped << PlaceAndName(line.section(QStringLiteral(": "), 1));
            QVERIFY2(!shownPlaces.contains(dropped.last()), qPrintable(line));
        }
    }
    // The loop above would also pass on a report with no dropped lines, so the losses known
    // beforehand are looked up here.
    for (const QString &setting : droppedSet)
        QVERIFY2(dropped.contains(setting), qPrintable(setting + QStringLiteral("\n") + run.outText()));
    QVERIFY(report.contains(QStringLiteral("Прочие байты: 17 не переносятся между моделями (у них разный смысл)")));
    QVERIFY(shown.contains(QStringLiteral("Объект: адрес: ул. Ленина, 1")));

    // The journal's entry of the carried file names where it came from.
    const CliRun journal = Cli({"journal"});
    // The journal lists the newest entry first. init() does not clear the journal, so later lines
    // may belong to other tests and only the first is looked at.
    const QString first = journal.outText().section(u'\n', 0, 0);
    QVERIFY2(first.contains(QStringLiteral("\tcarried\t")) && first.contains(m_site), qPrintable(journal.outText()));

    SerialSimProcess sim;
    QVERIFY(sim.start({"--model", model}));
    const CliRun written = Cli({"write", "--port", sim.path(), out});
    QVERIFY2(written.exitCode == 0, written.err.constData());
    const QString back = Path(QStringLiteral("back.cf8"));
    QFile::remove(back);
    // The file read back has no card while the converted one does, so diff is expected to print
    // card lines. Its exit code is not checked; instead each line must be about the object or a
    // zone's name, and a differing setting fails.
    QCOMPARE(Cli({"read", "--port", sim.path(), "--model", model, "-o", back}).exitCode, 0);
    // The device holds the settings; the card stays with the file.
    for (const QString &line : Cli({"diff", out, back}).outText().split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(u"Объект: ") || line.contains(QStringLiteral(": название: ")), qPrintable(line));
}

void TestCliConvert::dryRunAndJson()
{
    const QString out = Path(QStringLiteral("dry.cf8"));
    QFile::remove(out);
    // The model is given in lower case and must come back as KV717Q2. There is no -o: --dry-run
    // lifts the need for it, while the same command without it is refused in the "no out" row of
    // refused_data().
    const CliRun dry = Cli({"convert", m_site, "--model", "kv717q2", "--dry-run", "--json"});
    QVERIFY2(dry.exitCode == 0, dry.err.constData());
    QVERIFY(!QFile::exists(out));
    // Standard output has to be JSON and nothing else. With other text around it fromJson gives a
    // null document, the object is empty and the target comparison fails.
    const QJsonObject report = QJsonDocument::fromJson(dry.out).object();
    QCOMPARE(report.value("target").toString(), QStringLiteral("KV717Q2"));
    const QJsonArray settings = report.value("settings").toArray();
    // SiteSettings leaves loop 3 alone, so its type is still the factory one. It is dropped like
    // loop 5, but marked as factory so that a reader can tell it from a setting the installer
    // made.
    const auto loop3 = std::find_if(settings.begin(), settings.end(), [](const QJsonValue &entry) {
        return entry["place"].toString() == QStringLiteral("Прибор, шлейф 3 (зона 03)") && entry["name"] == QStringLiteral("тип");
    });
    // Has to come before the iterator is used: a failed QVERIFY returns from the test, so end() is
    // not dereferenced.
    QVERIFY(loop3 != settings.end());
    QCOMPARE((*loop3)[QStringLiteral("outcome")].toString(), QStringLiteral("dropped"));
    QCOMPARE((*loop3)[QStringLiteral("factory")].toBool(), true);

    // Onto its own model: a copy, said so.
    const CliRun copy = Cli({"convert", m_site, "--model", "KV717ZC8", "-o", out});
    QCOMPARE(copy.exitCode, 0);
    QVERIFY(copy.outText().contains(QStringLiteral("ничего не изменилось")));
    QCOMPARE(Cli({"diff", m_site, out}).exitCode, 0);
}

void TestCliConvert::refused_data()
{
    // The words are filled in by refused(), because Qt Test builds the table before init() has
    // prepared the site for its rows. Exit code 2 goes with a wrong command line, 1 with a source
    // file that cannot be used.
    QTest::addColumn<QStringList>("arguments");  // SITE stands for the site's file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown model") << QStringList{"convert", "SITE", "--model", "KV717X", "-o", "OUT"} << 2
                                   << "Unknown model: KV717X";
    QTest::newRow("no model") << QStringList{"convert", "SITE", "-o", "OUT"} << 2 << "--model MODEL is needed.";
    QTest::newRow("out is the input") << QStringList{"convert", "SITE", "--model", "KV717Q2", "-o", "SITE"} << 2
                                      << "is the command's input";
    QTest::newRow("no out") << QStringList{"convert", "SITE", "--model", "KV717Q2"} << 2 << "-o OUT is needed.";
    QTest::newRow("damaged source") << QStringList{"convert", "DAMAGED", "--model", "KV717Q2", "-o", "OUT"} << 1
                                    << "Неверный формат файла";
}

void TestCliConvert::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const QString out = Path(QStringLiteral("refused.cf8"));
    QFile::remove(out);
    const QString damaged = Path(QStringLiteral("damaged.cf8"));
    WriteAll(damaged, "cf8 but nothing more");
    // Kept to compare after the run. It matters most for the row whose output is the site itself,
    // where a late refusal could already have overwritten the source.
    const QByteArray site = ReadAll(m_site);
    // The anchors make the whole argument match, so a path that happens to contain one of these
    // words is left as it is.
    arguments.replaceInStrings(QRegularExpression("^SITE$"), m_site);
    arguments.replaceInStrings(QRegularExpression("^DAMAGED$"), damaged);
    arguments.replaceInStrings(QRegularExpression("^OUT$"), out);
    const CliRun run = Cli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errText().contains(error), run.err.constData());
    QVERIFY(!QFile::exists(out));
    QCOMPARE(ReadAll(m_site), site);
}

// A chain's template: three new sites with the settings and zone names, none with the
// first site's name, address or account.
void TestCliConvert::templatesMakeNewSites()
{
    QVERIFY(Cli({"templates", "--add", m_site, "--name", "Школа"}).exitCode == 0);
    // Compares the complete listing, which works because init() emptied the folder.
    QCOMPARE(Cli({"templates"}).outText(), QStringLiteral("Школа\tKV717ZC8\n"));
    // The folder is the user's alone, as the journal's is.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(TemplatesFolder()) & others, QFileDevice::Permissions());
    for (const QString &name : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
        const QString out = Path(name + QStringLiteral(".cf8"));
        QFile::remove(out);
        const CliRun made = Cli({"new", "--template", "Школа", "-o", out});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        const QString shown = Cli({"show", out}).outText();
        // The line break belongs to the match: without it "Объект: адрес: " would also be found in
        // front of a filled-in address.
        QVERIFY(shown.contains(QStringLiteral("Объект: адрес: \n")));
        QVERIFY(shown.contains(QStringLiteral("Объект: название: \n")));
        QVERIFY(shown.contains(QStringLiteral("Объект: договор: \n")));
        QVERIFY(shown.contains(QStringLiteral("Прибор, шлейф 5 (зона 05): название: Склад\n")));
        QVERIFY(shown.contains(QStringLiteral("Прибор, шлейф 5 (зона 05): тип: Дверной\n")));
    }
    // Onto another model, carried with its report.
    const QString q2 = Path(QStringLiteral("q2.cf8"));
    QFile::remove(q2);
    // With --model the template goes through the same conversion as convert, report included. Loop
    // 5 was set in the site and is not carried to a Q2, so its line must say dropped.
    const CliRun carried = Cli({"new", "--template", "Школа", "--model", "KV717Q2", "-o", q2});
    QVERIFY2(carried.exitCode == 0, carried.err.constData());
    QVERIFY2(carried.outText().contains(QStringLiteral("dropped: Прибор, шлейф 5 (зона 05): тип: Дверной")), carried.out.constData());
    QVERIFY(Cli({"show", q2}).outText().startsWith(QStringLiteral("KV717Q2\n")));
}

void TestCliConvert::templateNamesKeptAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("slashes") << "Аптеки/сеть\\юг";
    QTest::newRow("reserved on Windows") << "CON";
    QTest::newRow("reserved, other case") << "lpt1";
    QTest::newRow("dots and blanks") << " ../.. ";
    // "%41" reads as "A" in percent-encoding, so a name decoded once too often would be listed as
    // "100% A".
    QTest::newRow("percent") << "100% %41";
}

void TestCliConvert::templateNamesKeptAsTyped()
{
    QFETCH(QString, name);
    const CliRun added = Cli({"templates", "--add", m_site, "--name", name});
    QVERIFY2(added.exitCode == 0, added.err.constData());
    // The name is compared with its blanks, so trimming " ../.. " on the way in or out would fail.
    QCOMPARE(Cli({"templates"}).outText(), name + QStringLiteral("\tKV717ZC8\n"));
    // Kept inside the templates folder, under a name any system takes.
    const QStringList files = QDir(TemplatesFolder()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The file name may hold no path separator and no leading dot. Windows reserves CON with an
    // extension too, so for that row a file beginning with "CON." is refused in either case.
    QVERIFY2(!files.first().contains(u'/') && !files.first().contains(u'\\') && !files.first().startsWith(u'.') &&
                 !files.first().startsWith(name.trimmed().left(3) + QLatin1Char('.'), Qt::CaseInsensitive),
             qPrintable(files.first()));
    // Removing takes the typed name, not the file's, so it must arrive at the same file as adding
    // did.
    QCOMPARE(Cli({"templates", "--remove", name}).exitCode, 0);
    QCOMPARE(Cli({"templates"}).outText(), QString());
}

void TestCliConvert::templateTroubles()
{
    QCOMPARE(Cli({"templates", "--add", m_site, "--name", "Аптека"}).exitCode, 0);
    // Two of one name: refused unless replacing is asked for.
    const CliRun twice = Cli({"templates", "--add", m_site, "--name", "Аптека"});
    QCOMPARE(twice.exitCode, 1);
    QVERIFY2(twice.errText().contains(QStringLiteral("--replace")), twice.err.constData());
    QCOMPARE(Cli({"templates", "--add", m_site, "--name", "Аптека", "--replace"}).exitCode, 0);
    // An empty name is a wrong command line (2), unlike the taken name above (1), which --replace
    // can settle.
    QCOMPARE(Cli({"templates", "--add", m_site, "--name", ""}).exitCode, 2);

    // A damaged template is listed as such; one deleted by hand is told, not crashed on.
    WriteAll(QDir(TemplatesFolder()).filePath(QStringLiteral("Сломан.cf8")), "damaged");
    QVERIFY(Cli({"templates"}).outText().contains(QStringLiteral("Сломан\tdamaged: ")));
    const QString out = Path(QStringLiteral("fromBroken.cf8"));
    QCOMPARE(Cli({"new", "--template", "Сломан", "-o", out}).exitCode, 1);
    // Deletes whatever files are there, since the test does not assume under which file name the
    // store keeps "Аптека".
    for (const QString &file : QDir(TemplatesFolder()).entryList(QDir::Files))
        QVERIFY(QFile::remove(QDir(TemplatesFolder()).filePath(file)));
    const CliRun gone = Cli({"new", "--template", "Аптека", "-o", out});
    QCOMPARE(gone.exitCode, 1);
    QVERIFY2(gone.errText().contains(QStringLiteral("No template named \"Аптека\"")), gone.err.constData());
    QVERIFY(!QFile::exists(out));
    // Removing what is already gone is reported as a failure, not passed over.
    QCOMPARE(Cli({"templates", "--remove", "Аптека"}).exitCode, 1);
}

QTEST_GUILESS_MAIN(TestCliConvert)
#include "tst_cli_convert.moc"
