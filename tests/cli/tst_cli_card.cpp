// The card command through the real binary: PDF and HTML chosen by the output's
// suffix, with no display at all and nothing on stderr; usage errors and
// refused files write nothing.

#include "CliTestSupport.h"

#include "documents/ConfigFile.h"
#include "model/ImageLayout.h"
#include "model/ObjectCard.h"
#include "model/ProgramState.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace kv717;
using namespace kv717::test;

namespace {

/// The environment of a machine with no display and no platform chosen, and
/// no session's runtime folder (cron, su).
QProcessEnvironment Headless()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

ProgramState Zc8()
{
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717ZC8"));
    state.Image(layout::ExpanderMask) = 0x40;
    return state;
}

/// The XML reader's complaint about a page, empty when it is well-formed.
QString ParseError(const QByteArray &html)
{
    QXmlStreamReader xml(html);
    while (!xml.atEnd())
        xml.readNext();
    return xml.hasError() ? xml.errorString() : QString();
}

} // namespace

class CliCardTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void writesTheDocument_data();
    void writesTheDocument();
    void cardFromTheFile();
    void refused_data();
    void refused();

private:
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void CliCardTest::writesTheDocument_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("pdf") << "card.pdf" << QByteArray("%PDF-");
    QTest::newRow("PDF in capitals") << "CARD.PDF" << QByteArray("%PDF-");
    QTest::newRow("html") << "card.html" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("htm") << "card.htm" << QByteArray("<!DOCTYPE html>");
}

void CliCardTest::writesTheDocument()
{
    QFETCH(QString, output);
    QFETCH(QByteArray, starts);
    WriteAll(Path("in.cf8"), ConfigFileBytes(Zc8()));
    const CliRun run = Cli({"card", Path("in.cf8"), "-o", Path(output)}, Headless());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Nothing of the toolkit's on stderr: a script's log shows only what went wrong.
    QCOMPARE(run.err, QByteArray());
    const QByteArray written = ReadAll(Path(output));
    QVERIFY(written.startsWith(starts));
    if (starts.startsWith('<')) {
        const QString error = ParseError(written);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Expander 2 is on: its zones are listed under its name.
        QVERIFY(written.contains(">Расширитель 2</th>"));
        QVERIFY(!written.contains(">Расширитель 3</th>"));
    }
}

void CliCardTest::cardFromTheFile()
{
    // Needs the file reader that takes the card after the stored frame into the
    // state; until it does, the configuration loads and its card is missing here.
    ProgramState state = Zc8();
    ObjectCard card;
    card.SetField(CardField::Name, QStringLiteral("Склад \"Север\" <1> & Ко"));
    card.SetZoneName(19, QStringLiteral("Окно кухни"));
    WriteAll(Path("in.cf8"), ConfigFileBytes(state) + CardBlock(card));
    const CliRun run = Cli({"card", Path("in.cf8"), "-o", Path("card.html")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray html = ReadAll(Path("card.html"));
    QVERIFY(html.contains("<title>Карточка объекта: Склад &quot;Север&quot; &lt;1&gt; &amp; Ко</title>"));
    QVERIFY(html.contains(">Окно кухни</td>"));
}

void CliCardTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("other suffix") << QStringList{"card", "IN", "-o", "OUT.txt"} << 2 << "neither in .pdf nor in .html";
    QTest::newRow("no suffix") << QStringList{"card", "IN", "-o", "OUT"} << 2 << "neither in .pdf nor in .html";
    QTest::newRow("stdout") << QStringList{"card", "IN", "-o", "-"} << 2 << "neither in .pdf nor in .html";
    QTest::newRow("no output") << QStringList{"card", "IN"} << 2 << "-o OUT is needed";
    QTest::newRow("no file") << QStringList{"card", "-o", "OUT.pdf"} << 2 << "expects 1 argument";
    QTest::newRow("missing file") << QStringList{"card", "MISSING", "-o", "OUT.pdf"} << 1 << "MISSING";
    QTest::newRow("damaged file") << QStringList{"card", "DAMAGED", "-o", "OUT.html"} << 1 << "DAMAGED";
    QTest::newRow("a folder") << QStringList{"card", "FOLDER", "-o", "OUT.pdf"} << 1 << "FOLDER";
    QTest::newRow("output in no folder") << QStringList{"card", "IN", "-o", "NOWHERE"} << 1 << "NOWHERE";
}

void CliCardTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    WriteAll(Path("in.cf8"), ConfigFileBytes(Zc8()));
    QByteArray damaged = ConfigFileBytes(Zc8());
    damaged[damaged.size() - 1] = char(damaged.back() ^ 0x01);
    WriteAll(Path("damaged.cf8"), damaged);
    const QStringList names{"IN",           "MISSING", "DAMAGED", "FOLDER", "NOWHERE", "OUT.txt", "OUT", "OUT.pdf",
                            "OUT.html"};
    const QStringList paths{Path("in.cf8"),  Path("missing.cf8"), Path("damaged.cf8"), m_dir.path(),
                            Path("none/out.pdf"), Path("out.txt"), Path("out"), Path("out.pdf"), Path("out.html")};
    const auto real = [&](const QString &name) {
        const qsizetype i = names.indexOf(name);
        return i >= 0 ? paths[i] : name;
    };
    for (QString &argument : arguments)
        argument = real(argument);
    // Paths are told with the system's separators.
    says = QDir::toNativeSeparators(real(says));
    const CliRun run = Cli(arguments, Headless());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errText().contains(says), run.err.constData());
    QVERIFY(run.out.isEmpty());
    for (const char *output : {"out.txt", "out", "out.pdf", "out.html"})
        QVERIFY(!QFile::exists(Path(output)));
}

QTEST_GUILESS_MAIN(CliCardTest)
#include "tst_cli_card.moc"
