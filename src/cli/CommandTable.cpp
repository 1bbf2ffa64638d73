/*
 * Holds the fixed table that ties a command's name to its help sentence and the function that runs
 * it, and hands it out through Commands() as a read-only view.
 */
#include "cli/Command.h"

#include "cli/Commands.h"

#include <array>

namespace kv717::cli {
namespace {

// The size is written by hand and must follow the rows: one row too many does not compile, while
// one too few compiles and leaves an empty entry at the end. Rows without a fourth value take that
// member's default.
constexpr std::array<Command, 17> Table = {{
    {"new", "Write a configuration file holding a model's factory settings.", RunNew},
    {"show", "Print the settings a configuration file holds.", RunShow},
    {"report", "Write the loop list of a configuration file.", RunReport},
    {"card", "Write the object card of a configuration file as PDF or HTML.", RunCard, true},
    {"read", "Read a device's settings into a configuration file.", RunRead},
    {"write", "Write a configuration file into a device and verify its echo.", RunWrite},
    {"apply", "Set settings given as text, as show prints them, in a file.", RunApply},
    {"diff", "Print the settings that differ between two configuration files.", RunDiff},
    {"verify", "Read a device and print where it differs from a configuration file.", RunVerify},
    {"journal", "List the configurations read, written, overwritten or left unsaved.", RunJournal},
    {"detect", "Ask serial ports for a device and print the model found on each.", RunDetect},
    {"ports", "List the serial ports the system reports.", RunPorts},
    {"series", "Write a configuration file into one device after another.", RunSeries, true},
    {"sites", "Find sites programmed, with their history; export or import one.", RunSites},
    {"convert", "Carry a file's settings to another model, with a report.", RunConvert},
    {"templates", "List, add or remove the templates new --template uses.", RunTemplates},
    {"team", "Share sites with the other installers through a PostgreSQL server.", RunTeam},
}};

} // namespace

// The span points into a constant with static storage, so callers may keep it for as long as the
// program runs.
std::span<const Command> Commands() { return Table; }

} // namespace kv717::cli
