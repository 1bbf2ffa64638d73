// progkv717-bench: the read ratio against the simulator at the real line rate, a series
// of devices through the replugging simulator, the window's start-up beside an empty main window, a soak of reads through the window,
// and the site library's search over a large library.

#include "BenchSupport.h"
#include "Benchmarks.h"

#include "model/DeviceCatalogue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Exit status for a command line that main refuses after parsing; bench::RunError instead marks a
// benchmark that returned false or a temporary folder that could not be made.
constexpr int UsageError = 2;
// Both the names accepted on the command line and the order of a default run. main picks the
// function to call by index into this list, so moving or inserting a name means changing that
// chain too.
const QStringList Benchmarks = {QStringLiteral("read"), QStringLiteral("startup"), QStringLiteral("soak"),
                                 QStringLiteral("sites"), QStringLiteral("series"), QStringLiteral("team")};
// No option changes this count, and the help text spells it out as "ten", so the two have to
// change together.
constexpr int SeriesDevices = 10;

// Folds every bad value into 0, which callers test for: "abc", "12x", "-3", "0" and a number too
// large for int all give 0, while "5" gives 5.
int PositiveValue(const QCommandLineParser &parser, const QString &name)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    return ok && value >= 1 ? value : 0;
}

} // namespace

// Settles the environment first, then checks the whole command line, and only then runs anything,
// so a typing error cannot surface after a long benchmark. Options are checked even when the
// chosen benchmark ignores them: "read --gap 50" is refused.
int main(int argc, char *argv[])
{
    // Has to come before the parser, which has no such option and would end the process with an
    // error. Returning here also leaves the inherited environment as it is, so a child does not
    // make a store of its own.
    if (argc == 3 && qstrcmp(argv[1], "--startup-child") == 0)
        return bench::StartupChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    // The windows need no screen unless one is asked for, and they read and store their
    // settings like the program does: in a private store here, never the user's. The
    // start-up children inherit both.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removes the folder when it goes out of scope. Declared before app, it is destroyed after it,
    // so the store outlasts the application object.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "progkv717-bench: cannot make a temporary folder\n");
        return bench::RunError;
    }
    // Qt looks up its settings and data folders through these variables on XDG desktops, so they
    // are set before anything can ask for a path.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));

    // The constructor loads the platform plugin, so QT_QPA_PLATFORM must have its value by now.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("progkv717-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "read: times reads from SendData to the result against progkv717-sim pacing its line at\n"
        "9600 bit/s, each as a ratio to the wire time of request plus reply.\n"
        "series: ten KV717LD devices through progkv717-sim replugging at 9600 bit/s, each from the\n"
        "previous one leaving to its verified write, as a ratio to the gap plus a read's and a write's wire time.\n"
        "startup: the window's start-up (time to first paint, resident memory and PSS a second\n"
        "later) beside an empty main window with a menu bar; under X11 with QT_QPA_PLATFORM=xcb.\n"
        "soak: reads through the window against progkv717-sim, resident memory every 100 reads.\n"
        "sites: indexes a site library of many sites and versions, then times its searches.\n"
        "team: starts a PostgreSQL cluster, times syncs of 100 new versions and of nothing new,\n"
        "laptops converging, and the server's search over --sites sites and --versions versions.\n"
        "The windows are offscreen unless QT_QPA_PLATFORM names another platform."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("benchmark"), QStringLiteral("read, startup, soak, sites, series or team (default all six)."),
                                 QStringLiteral("[benchmark...]"));
    // Defaults are texts that pass through the same checks as typed values. "model" has none, so
    // that an empty list can stand for every model.
    parser.addOptions({
        {QStringLiteral("model"), QStringLiteral("read: model to read; may be repeated (default every model)."), QStringLiteral("ID")},
        {QStringLiteral("runs"), QStringLiteral("read: reads per model; startup: starts of each window (default 5)."), QStringLiteral("N"), QStringLiteral("5")},
        {QStringLiteral("reads"), QStringLiteral("soak: reads through the window (default 1000)."), QStringLiteral("N"), QStringLiteral("1000")},
        {QStringLiteral("sites"), QStringLiteral("sites: sites in the library (default 10000)."), QStringLiteral("N"), QStringLiteral("10000")},
        {QStringLiteral("versions"), QStringLiteral("sites: versions in all (default 1000000)."), QStringLiteral("N"), QStringLiteral("1000000")},
        {QStringLiteral("laptops"), QStringLiteral("team: laptops converging (default 20)."), QStringLiteral("N"), QStringLiteral("20")},
        {QStringLiteral("each"), QStringLiteral("team: versions each laptop makes (default 5000)."), QStringLiteral("N"), QStringLiteral("5000")},
        {QStringLiteral("gap"), QStringLiteral("series: milliseconds between one device leaving and the next plugged in (default 1000)."), QStringLiteral("MS"), QStringLiteral("1000")},
        {QStringLiteral("sim"), QStringLiteral("The simulator to run (default the one built with this program)."), QStringLiteral("PATH"), QStringLiteral(PROGKV717_SIM)},
    });
    // Ends the process itself for --help or an unknown option; the code below only has to judge
    // names and values.
    parser.process(app);

    const auto usage = [](const QString &message) {
        std::fprintf(stderr, "progkv717-bench: %s\nTry 'progkv717-bench --help'.\n", qPrintable(message));
        return UsageError;
    };
    // Names run in the order given, and repeats are kept: "soak read read" runs soak once, then
    // read twice.
    QStringList chosen = parser.positionalArguments();
    for (const QString &name : chosen) {
        if (!Benchmarks.contains(name))
            return usage(QStringLiteral("unknown benchmark '%1'; choose %2").arg(name, Benchmarks.join(QStringLiteral(", "))));
    }
    if (chosen.isEmpty())
        chosen = Benchmarks;
    const int runs = PositiveValue(parser, QStringLiteral("runs"));
    if (runs == 0)
        return usage(QStringLiteral("--runs needs a whole number of at least 1"));
    const int reads = PositiveValue(parser, QStringLiteral("reads"));
    if (reads == 0)
        return usage(QStringLiteral("--reads needs a whole number of at least 1"));
    const int sites = PositiveValue(parser, QStringLiteral("sites"));
    const int versions = PositiveValue(parser, QStringLiteral("versions"));
    if (sites == 0 || versions == 0)
        return usage(QStringLiteral("--sites and --versions need a whole number of at least 1"));
    const int laptops = PositiveValue(parser, QStringLiteral("laptops"));
    const int each = PositiveValue(parser, QStringLiteral("each"));
    if (laptops == 0 || each == 0)
        return usage(QStringLiteral("--laptops and --each need a whole number of at least 1"));
    // One test covers both failures: "abc" becomes 0 and "50" stays 50, and each is below 100.
    const int gap = PositiveValue(parser, QStringLiteral("gap"));
    if (gap < 100)
        return usage(QStringLiteral("--gap needs a whole number of at least 100"));
    QStringList ids = parser.values(QStringLiteral("model"));
    if (ids.isEmpty())
        ids = kv717::CatalogueIds();
    // Holds plain pointers from FindModel, which main never deletes. A null result means an
    // unknown ID and is refused here, so the list passed on has no null entries.
    QList<const kv717::DeviceModel *> models;
    for (const QString &id : ids) {
        const kv717::DeviceModel *model = kv717::FindModel(id);
        if (!model)
            return usage(QStringLiteral("unknown model '%1'; choose one of %2").arg(id, kv717::CatalogueIds().join(QStringLiteral(", "))));
        models << model;
    }

    const QString sim = parser.value(QStringLiteral("sim"));
    for (const QString &name : chosen) {
        // "series", at index 4, matches no test and takes the last branch, as would any name added
        // to the list without a test of its own. The earlier name check keeps unknown names from
        // landing there. RunStartup gets this program's own path, since the start-up children are
        // this same executable.
        const bool ok = name == Benchmarks[0]   ? bench::RunReadRatio(sim, models, runs)
                        : name == Benchmarks[1] ? bench::RunStartup(QCoreApplication::applicationFilePath(), runs)
                        : name == Benchmarks[2] ? bench::RunSoak(sim, reads)
                        : name == Benchmarks[3] ? bench::RunSiteSearch(sites, versions)
                        : name == Benchmarks[5] ? bench::RunTeamSync(laptops, each, sites, versions)
                                                : bench::RunSeriesPace(sim, SeriesDevices, gap);
        // The first failure ends the run: if "startup" fails in a default run, soak, sites, series
        // and team are not started.
        if (!ok)
            return bench::RunError;
    }
    return 0;
}
