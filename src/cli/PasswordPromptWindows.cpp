/*
 * Reads a password from the console one UTF-16 unit at a time with echo off, then restores the
 * saved mode.
 */
#include "cli/PasswordPrompt.h"

#include "cli/Command.h"

#include <windows.h>

namespace kv717::cli {

std::optional<QString> AskPassword(const QString &prompt)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode))
        return std::nullopt;
    Err(prompt);
    SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    QString line;
    wchar_t c = 0;
    DWORD got = 0;
    // Enter arrives as CR and LF: the CR is skipped and the LF ends the line.
    while (ReadConsoleW(input, &c, 1, &got, nullptr) && got == 1 && c != L'\n') {
        if (c != L'\r')
            line += QChar(c);
    }
    SetConsoleMode(input, mode);
    Err(QStringLiteral("\n"));
    return line;
}

} // namespace kv717::cli
