#pragma once

namespace kv717::cli {

/// Exit codes of progkv717-cli, the same for every command.
enum ExitCode {
    ExitSuccess = 0,        ///< done
    ExitFailure = 1,        ///< the device did not answer, or a file was refused or not written
    ExitUsage = 2,          ///< the command line was wrong
    ExitPortNotOpened = 3,  ///< the serial port could not be opened
    ExitDiffers = 4,        ///< settings differ: the device's echo from what was written, or two compared configurations
    ExitOtherModel = 5,     ///< the device is another model than the settings to be written; nothing was written
    ExitServer = 6,         ///< the team server cannot be reached, refused the login or the rights, or is no team library this program knows
};

} // namespace kv717::cli
