// Each manual page shows its program's help whole: every line of the window's,
// the simulator's and the command line's help, and of each command's, reads the
// same in the rendered page, and the page renders without a warning; rendered
// for a terminal of 80 columns, no line runs past them.

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run Start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

/// A line with its blanks collapsed: the page indents what the help indents otherwise.
QString Collapsed(const QString &line) { return line.simplified(); }

/// The commands progkv717-cli --help lists.
QStringList CliCommands()
{
    const QString help = Start(QStringLiteral(PROGKV717_CLI), {QStringLiteral("--help")}).out;
    const qsizetype start = help.indexOf(QStringLiteral("\nCommands:\n"));
    QStringList commands;
    if (start < 0)
        return commands;
    const QRegularExpression entry(QStringLiteral("^  ([a-z]+) "), QRegularExpression::MultilineOption);
    for (auto it = entry.globalMatch(help.mid(start)); it.hasNext();)
        commands << it.next().captured(1);
    return commands;
}

/// The page of a program rendered as plain text for a terminal of width columns.
Run Render(const QString &name, int width)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QString::number(width));
    environment.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    const QString page = QStringLiteral(MAN_DIR "/%1.1").arg(name);
    return Start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                         QStringLiteral("-l"), page},
                 environment);
}

/// Every page, once per program and command of the command line.
void AddPageRows()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("progkv717") << PROGKV717_APP << "progkv717" << QStringList();
    QTest::newRow("progkv717-sim") << PROGKV717_SIM << "progkv717-sim" << QStringList();
    QTest::newRow("progkv717-cli") << PROGKV717_CLI << "progkv717-cli" << QStringList();
    const QStringList commands = CliCommands();
    QVERIFY(!commands.isEmpty());
    for (const QString &command : commands)
        QTest::addRow("progkv717-cli %s", qPrintable(command)) << PROGKV717_CLI << "progkv717-cli" << QStringList{command};
}

} // namespace

class TestManPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageShowsTheWholeHelp_data();
    void pageShowsTheWholeHelp();
    void pageFitsEightyColumns_data();
    void pageFitsEightyColumns();
};

void TestManPages::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man (man-db) is not installed");
}

void TestManPages::pageShowsTheWholeHelp_data() { AddPageRows(); }

void TestManPages::pageShowsTheWholeHelp()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);

    const Run help = Start(program, arguments + QStringList{QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);

    const QString page = QStringLiteral(MAN_DIR "/%1.1").arg(name);
    QVERIFY2(QFileInfo::exists(page), qPrintable(page));
    // Wide enough that no line of the help is folded.
    const Run rendered = Render(name, 250);
    QCOMPARE(rendered.exitCode, 0);
    QVERIFY2(rendered.err.isEmpty(), qPrintable(rendered.err));

    QStringList shown;
    for (const QString &line : rendered.out.split(QLatin1Char('\n')))
        shown << Collapsed(line);
    // The help names the program by the path it was started from; the page by its name.
    const QString text = QString(help.out).replace(program, name);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString wanted = Collapsed(line);
        if (wanted.isEmpty())
            continue;
        const bool found = std::any_of(shown.cbegin(), shown.cend(), [&](const QString &s) { return s.contains(wanted); });
        QVERIFY2(found, qPrintable(QStringLiteral("not in %1: %2").arg(page, line)));
    }
}

void TestManPages::pageFitsEightyColumns_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"progkv717", "progkv717-sim", "progkv717-cli"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

/// The page as a terminal of the usual width shows it: the help's own lines are
/// wrapped to fit, so no line runs past the edge.
void TestManPages::pageFitsEightyColumns()
{
    QFETCH(QString, name);
    constexpr int Width = 80;
    const Run rendered = Render(name, Width);
    QCOMPARE(rendered.exitCode, 0);
    QVERIFY2(rendered.err.isEmpty(), qPrintable(rendered.err));
    for (const QString &line : rendered.out.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= Width, qPrintable(QStringLiteral("%1 columns: %2").arg(line.size()).arg(line)));
}

QTEST_GUILESS_MAIN(TestManPages)
#include "tst_manpages.moc"
