// apply through the real binary: show's text and JSON taken back byte for byte,
// refused input refused with its line and nothing written.

#include "CliTestSupport.h"
#include "RandomCard.h"

#include "documents/ConfigFile.h"
#include "model/DeviceCatalogue.h"
#include "model/SettingsText.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace kv717;
using namespace kv717::test;

namespace {

/// Runs progkv717-cli with input on stdin.
CliRun CliWithInput(const QStringList &arguments, const QByteArray &input)
{
    // A program that does not start, runs past 30 seconds or crashes gives a default CliRun, with
    // none of its output kept.
    QProcess process;
    process.start(QStringLiteral(PROGKV717_CLI), arguments);
    if (!process.waitForStarted(30000))
        return {};
    process.write(input);
    // Closing the channel sends end of input once the written bytes are through. Without it a
    // command reading "-" would wait for more until the timeout below.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The generator is taken by reference and moves on with each call, so two files made in one test
// differ in image and card. Without a card, an empty ObjectCard is passed.
QByteArray RandomFile(const DeviceModel &model, QRandomGenerator &random, bool withCard)
{
    QByteArray image(model.imageSize, Qt::Uninitialized);
    // The loop sets every byte, which is why the image may start uninitialized. Values run from 0
    // to 255, so NUL, CR and LF can all turn up.
    for (char &byte : image)
        byte = char(random.bounded(256));
    return ConfigFileBytes(model.Id(), reinterpret_cast<const quint8 *>(image.constData()), model.imageSize,
                           withCard ? RandomCard(model, random) : ObjectCard{});
}

} // namespace

// All tests and rows share one temporary folder and reuse fixed file names in it, so a file left
// by an earlier row is still there when the next one starts.
class CliApplyTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void showThenApplyGivesTheFile_data();
    void showThenApplyGivesTheFile();
    void templateFile();
    void refused_data();
    void refused();

private:
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void CliApplyTest::showThenApplyGivesTheFile_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("withCard");
    // Four rows for each model. The first flag is json, the second withCard, in the order of the
    // columns above.
    for (const DeviceModel &model : DeviceCatalogue()) {
        QTest::addRow("%s, text", model.id) << model.Id() << false << false;
        QTest::addRow("%s, JSON", model.id) << model.Id() << true << false;
        QTest::addRow("%s, text, with a card", model.id) << model.Id() << false << true;
        QTest::addRow("%s, JSON, with a card", model.id) << model.Id() << true << true;
    }
}

void CliApplyTest::showThenApplyGivesTheFile()
{
    QFETCH(QString, model);
    QFETCH(bool, json);
    QFETCH(bool, withCard);
    // The seed depends on the row alone, so a row gets the same bytes whether it runs by itself or
    // after others. The flags add 0 to 3: JSON with a card adds 1 + 2 = 3.
    QRandomGenerator random(quint32(qHash(model)) + json + 2 * withCard);
    const DeviceModel &device = *FindModel(model);
    const QString wanted = Path(QStringLiteral("F.cf8"));
    const QString base = Path(QStringLiteral("BASE.cf8"));
    const QString result = Path(QStringLiteral("G.cf8"));
    WriteAll(wanted, RandomFile(device, random, withCard));
    // The card's lines replace every field and zone name the base's card had.
    if (withCard)
        WriteAll(base, RandomFile(device, random, true));
    else
        QCOMPARE(Cli({"new", model, "-o", base}).exitCode, 0);

    const CliRun shown = Cli(json ? QStringList{"show", "--json", wanted} : QStringList{"show", wanted});
    QCOMPARE(shown.exitCode, 0);
    // The JSON rows take the file from stdout, whose bytes must pass unchanged: a
    // console's text mode would add a CR before every LF of the image.
    const CliRun applied = CliWithInput({"apply", "-", base, "-o", json ? QStringLiteral("-") : result}, shown.out);
    QVERIFY2(applied.exitCode == 0, applied.err.constData());
    // JSON rows must compare stdout, since they write no G.cf8 and one from an earlier text row
    // may still lie there. Hex keeps a mismatch in binary data readable.
    QCOMPARE((json ? applied.out : ReadAll(result)).toHex(' '), ReadAll(wanted).toHex(' '));
}

void CliApplyTest::templateFile()
{
    // A template that explains itself, applied to a file on disk.
    const QString text = Path(QStringLiteral("fire.txt"));
    WriteAll(text, "# Loops 7 and 8: fire, with power reset\n"
                   "KV717ZH8\n\n"
                   "Прибор, шлейф 7 (зона 07): тип: Пожарный\n"
                   "Прибор, шлейф 7 (зона 07): сброс питания: вкл\n"
                   "Прибор, шлейф 8 (зона 08): тип: Пожарный\n"
                   "Прибор, шлейф 8 (зона 08): сброс питания: выкл\n");
    const QString base = Path(QStringLiteral("base.cf8"));
    const QString result = Path(QStringLiteral("out.cf8"));
    QCOMPARE(Cli({"new", "KV717ZH8", "-o", base}).exitCode, 0);
    const CliRun applied = Cli({"apply", text, base, "-o", result});
    QVERIFY2(applied.exitCode == 0, applied.err.constData());
    const CliRun differences = Cli({"diff", base, result});
    QCOMPARE(differences.exitCode, 4);
    // The whole output is compared, so this is also the check that apply changed nothing else diff
    // reports. The other three settings in the template already have these values in a new file.
    QCOMPARE(differences.outText(),
             QStringLiteral("Прибор, шлейф 8 (зона 08): сброс питания: вкл → выкл\n"));
}

void CliApplyTest::refused_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("baseModel");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("a value that is none")
        << QByteArray("# fire\nПрибор, шлейф 7 (зона 07): тип: Пажарный\n") << "KV717ZH8" << 1
        << "stdin: line 2: \"Пажарный\" is not a value of this setting; values: Отключен, Тревожный, Тихий тревожный, "
           "Пожарный, Служебный, Охранный, Внутренний, Дверной\n"
           "  Прибор, шлейф 7 (зона 07): тип: Пажарный\n";
    QTest::newRow("another model") << QByteArray("KV717LM\n") << "KV717ZH8" << 1
                                   << "stdin: line 1: the settings are for KV717LM, the file holds a KV717ZH8\n  KV717LM\n";
    // The byte C0 never occurs in UTF-8. The two valid lines before it make the expected line
    // number 3.
    QTest::newRow("not UTF-8") << QByteArray("# ok\n# ok\nРадиоканал: \xC0\xE1\n") << "KV717LD" << 1
                               << "stdin: line 3: not UTF-8 text\n";
    QTest::newRow("endless input") << QByteArray(MaxSettingsTextSize + 4096, '\n') << "KV717LD" << 1
                                   << "stdin: more than 1048576 bytes of settings\n";
    // "damaged" is no model but a mark for refused(), which then writes a broken base. The empty
    // message asks only for something on stderr.
    QTest::newRow("damaged base") << QByteArray() << "damaged" << 1 << "";
}

void CliApplyTest::refused()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, baseModel);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString base = Path(QStringLiteral("base.cf8"));
    const QString result = Path(QStringLiteral("out.cf8"));
    // templateFile() leaves an out.cf8 in the shared folder. Unless it is removed first, the last
    // check would fail even though apply wrote nothing.
    QFile::remove(result);
    if (baseModel == QStringLiteral("damaged"))
        WriteAll(base, "cf8 (Merovata Configuration Hex) but nothing after it");
    else
        QCOMPARE(Cli({"new", baseModel, "-o", base}).exitCode, 0);
    const CliRun run = CliWithInput({"apply", "-", base, "-o", result}, input);
    QCOMPARE(run.exitCode, exitCode);
    // Only the start of stderr is compared, so text after the expected message does not fail the
    // row.
    if (!message.isEmpty())
        QVERIFY2(run.errText().startsWith(message), run.err.constData());
    else
        QVERIFY(!run.err.isEmpty());
    QVERIFY(!QFile::exists(result));
}

// The test needs no display, as this main creates a QCoreApplication. The moc file is included
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(CliApplyTest)
#include "tst_cli_apply.moc"
