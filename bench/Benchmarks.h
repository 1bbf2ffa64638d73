#pragma once

// The benchmarks of progkv717-bench; each prints its figures and returns false when it
// could not measure.

#include <QList>
#include <QString>

namespace kv717 {
struct DeviceModel;
}

namespace bench {

/// Reads of each model from SendData to the result against the simulator at 9600 bit/s,
/// as ratios to the wire time of request plus reply.
bool RunReadRatio(const QString &simProgram, const QList<const kv717::DeviceModel *> &models, int runs);

/// A series of devices KV717LD through the simulator replugging at 9600 bit/s: each
/// device's time from the previous one leaving to its verified write, as a ratio to
/// the replug gap (gapMs) plus the wire time of a read and a write.
bool RunSeriesPace(const QString &simProgram, int devices, int gapMs);

/// Start-up of the window beside an empty main window with a menu bar: time from creating
/// the application to the first paint, and resident memory and PSS a second later, each
/// in its own process.
bool RunStartup(const QString &benchProgram, int runs);

/// The child process of RunStartup: builds one window ("window" or "empty") and prints
/// its figures. The clock runs from before the application exists.
int StartupChild(int &argc, char **argv, const QString &which);

/// Reads through the window against the simulator, with resident memory every 100 reads.
bool RunSoak(const QString &simProgram, int reads);

/// The site library's search over sites sites holding versions versions in all: the
/// time to index them, then each search's best and median of five.
bool RunSiteSearch(int sites, int versions);

/// The team library against a cluster started here: a sync of 100 new versions and one
/// with nothing new, laptops x versionsEach converging, then the server's search over
/// sites sites holding versions versions.
bool RunTeamSync(int laptops, int versionsEach, int sites, int versions);

} // namespace bench
