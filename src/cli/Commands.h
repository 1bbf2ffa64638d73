#pragma once

#include <QStringList>

namespace kv717::cli {

/// new MODEL -o FILE: a configuration file with MODEL's factory image.
int RunNew(const QStringList &arguments);
/// show FILE: the model id, then every setting of the file's image.
int RunShow(const QStringList &arguments);
/// report FILE [-o OUT]: the loop list of the file's image.
int RunReport(const QStringList &arguments);
/// card FILE -o OUT: the object card of a configuration file as PDF or HTML.
int RunCard(const QStringList &arguments);
/// read --port PORT --model MODEL -o FILE: the device's settings into a configuration file.
int RunRead(const QStringList &arguments);
/// write --port PORT FILE: a configuration file's settings into the device, verified.
int RunWrite(const QStringList &arguments);
/// diff A B: the settings that differ between two configuration files.
int RunDiff(const QStringList &arguments);
/// verify --port PORT FILE: the settings that differ between a file and the device.
int RunVerify(const QStringList &arguments);
/// journal [--model MODEL] [-n N] [--folder]: the journal's entries, newest first.
int RunJournal(const QStringList &arguments);
/// apply TEXT BASE -o OUT: settings given as text written into a configuration file's image.
int RunApply(const QStringList &arguments);
/// detect [--port PORT]...: which device answers on which port, asked with read requests only.
int RunDetect(const QStringList &arguments);
/// ports: the serial ports the system reports.
int RunPorts(const QStringList &arguments);
/// series FILE --port PORT...: a configuration file written into one device after another.
int RunSeries(const QStringList &arguments);
/// sites [WORDS] | --history SITE | --rebuild | --export SITE -o OUT | --import ARCHIVE: the site library.
int RunSites(const QStringList &arguments);
/// team init|allow|deny|groups|sync|status|search: the team library on a PostgreSQL server.
int RunTeam(const QStringList &arguments);

/// convert FILE --model MODEL -o OUT: the file's settings carried to another model, with a report.
int RunConvert(const QStringList &arguments);
/// templates [--add FILE --name NAME | --remove NAME]: the templates kept in the user's data folder.
int RunTemplates(const QStringList &arguments);
} // namespace kv717::cli
