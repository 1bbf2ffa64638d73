// Which reply answers which request: progkv717-cli write against devices that
// answer late, report a kind nobody knows, or trickle a reply whose first bytes
// look like a shorter one.

#include "CliTestSupport.h"
#include "SerialSimProcess.h"

#include "documents/ConfigFile.h"
#include "frame/Crc8.h"
#include "journal/Journal.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv717;
using namespace kv717::test;

namespace {

const QString ZH8 = QStringLiteral("KV717ZH8");

QByteArray FactoryImage(const QString &model)
{
    const auto image = FindModel(model)->defaultImage;
    return QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(image.size()));
}

/// Settings unlike the factory ones the simulated device starts with.
QByteArray Settings()
{
    QByteArray image = FactoryImage(ZH8);
    image[layout::AlarmTxCount] = 3;
    image[layout::DelayByte] = 0x21;
    return image;
}

QByteArray FileOf(const QString &model, const QByteArray &image)
{
    return ConfigFileBytes(model, reinterpret_cast<const quint8 *>(image.constData()), int(image.size()));
}

/// The image a journal entry keeps; empty when the entry cannot be read.
QByteArray EntryImage(const JournalEntry &entry)
{
    ProgramState state;
    const ConfigFileReadResult read = ReadConfigFile(entry.path, state);
    if (!read.ok)
        return {};
    return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), DeviceCatalogue()[read.modelIndex].imageSize);
}

/// The newest entry of an event; nothing when the journal has none.
std::optional<JournalEntry> Newest(const QString &event)
{
    for (const JournalEntry &entry : Journal().Entries()) {
        if (entry.event == event)
            return entry;
    }
    return std::nullopt;
}

} // namespace

class CliRepliesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void lateDeviceWrite_data();
    void lateDeviceWrite();
    void unknownKindIsNotWritten_data();
    void unknownKindIsNotWritten();
    void longReplyBeginningLikeShortOne();

private:
    QTemporaryDir dir;
    SerialSimProcess sim;
};

void CliRepliesTest::init()
{
    QVERIFY(dir.isValid());
    sim.stop();
    QDir(Journal::DefaultFolder()).removeRecursively();
}

void CliRepliesTest::lateDeviceWrite_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("changed");
    QTest::addColumn<bool>("silentOnWrite");
    QTest::addColumn<int>("exitCode");
    // Just inside a read's attempt; after the first read retransmission, so its reply
    // comes while the write waits for its echo; after both read retransmissions.
    for (int delay : {1400, 1600, 3100}) {
        QTest::addRow("%d ms, echo as sent", delay) << delay << 0 << false << 0;
        QTest::addRow("%d ms, device changes a byte", delay) << delay << 1 << false << 4;
    }
    QTest::newRow("1600 ms, write never answered") << 1600 << 0 << true << 1;
}

void CliRepliesTest::lateDeviceWrite()
{
    QFETCH(int, delay);
    QFETCH(int, changed);
    QFETCH(bool, silentOnWrite);
    QFETCH(int, exitCode);

    const QString file = dir.filePath(QStringLiteral("new.cf8"));
    WriteAll(file, FileOf(ZH8, Settings()));
    QStringList arguments{"--model", ZH8, "--delay", QString::number(delay), "--change", QString::number(changed)};
    if (silentOnWrite)
        arguments << "--silent-on-write";
    QVERIFY(sim.start(arguments));

    const CliRun run = Cli({"write", "--port", sim.path(), file});
    QVERIFY2(run.exitCode == exitCode, run.err.constData());

    // The write replaced the factory settings and, when answered, the journal keeps
    // what the device holds now: the settings with the device's own changes.
    const std::optional<JournalEntry> replaced = Newest(QStringLiteral("replaced"));
    QVERIFY(replaced);
    QCOMPARE(EntryImage(*replaced), FactoryImage(ZH8));
    const std::optional<JournalEntry> written = Newest(QStringLiteral("written"));
    QCOMPARE(written.has_value(), !silentOnWrite);
    if (!written)
        return;
    QByteArray held = Settings();
    for (int i = 0; i < changed; ++i)
        held[i] = char(held.at(i) ^ 0x01);
    QCOMPARE(EntryImage(*written), held);
}

void CliRepliesTest::unknownKindIsNotWritten_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("head unit settings") << ZH8;
    QTest::newRow("expander settings") << QStringLiteral("KV717Q2");
}

void CliRepliesTest::unknownKindIsNotWritten()
{
    QFETCH(QString, model);
    const QString file = dir.filePath(QStringLiteral("settings.cf8"));
    WriteAll(file, FileOf(model, FactoryImage(model)));
    QVERIFY(sim.start({"--model", ZH8, "--kind", "99"}));

    const CliRun run = Cli({"write", "--port", sim.path(), "--trace", file});
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.errText().contains(QStringLiteral("The device is of unknown kind 99, the settings are for a %1: nothing "
                                                   "was written.\n")
                                        .arg(model)),
             run.err.constData());
    QVERIFY2(!run.errText().contains(QStringLiteral(" sent     7E 57 ")), run.err.constData());
    // The device is of no model: nothing of it is filed under one.
    QVERIFY(Journal().Entries().isEmpty());
}

void CliRepliesTest::longReplyBeginningLikeShortOne()
{
    // Settings whose reply's first 15 bytes form a valid transmitter reply: the
    // kind, the version and eight image bytes, then a CRC, CR and LF in the image.
    QByteArray image = FactoryImage(ZH8);
    const QByteArray head = QByteArray("\x7E\x44\x0A\x01", 4) + image.left(8);
    image[8] = char(Crc8Of(reinterpret_cast<const quint8 *>(head.constData()), int(head.size())));
    image[9] = '\r';
    image[10] = '\n';
    const QString held = dir.filePath(QStringLiteral("held.cf8"));
    WriteAll(held, FileOf(ZH8, image));
    const QString file = dir.filePath(QStringLiteral("new.cf8"));
    WriteAll(file, FileOf(ZH8, Settings()));
    QVERIFY(sim.start({"--file", held, "--split", "15", "--gap", "100"}));

    const CliRun run = Cli({"write", "--port", sim.path(), file});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const std::optional<JournalEntry> replaced = Newest(QStringLiteral("replaced"));
    QVERIFY(replaced);
    QCOMPARE(replaced->model, ZH8);
    QCOMPARE(EntryImage(*replaced), image);
}

QTEST_GUILESS_MAIN(CliRepliesTest)
#include "tst_cli_replies.moc"
