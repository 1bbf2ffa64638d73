/*
 * Reads one line from the terminal with echo off, then puts the saved terminal state back.
 */
#include "cli/PasswordPrompt.h"

#include "cli/Command.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace kv717::cli {

std::optional<QString> AskPassword(const QString &prompt)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    Err(prompt);
    termios shown{};
    tcgetattr(STDIN_FILENO, &shown);
    termios hidden = shown;
    hidden.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH drops input typed before the prompt, so it cannot become part of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    std::string line;
    for (int c; (c = std::getchar()) != EOF && c != '\n';)
        line.push_back(char(c));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &shown);
    Err(QStringLiteral("\n"));
    return QString::fromStdString(line);
}

} // namespace kv717::cli
