#pragma once

#include <QStringList>

#include <memory>

class QApplication;
class TForm1;

namespace kv717app {

/// The program's window as its entry makes it, not yet shown: the toolkit speaking
/// Russian, the program's icon, the command line's files, the site library kept up to
/// date, and the system's end (a signal, a session's end) closing it without questions.
/// The start-up benchmark makes the very same window.
std::unique_ptr<TForm1> StartWindow(QApplication &app, const QStringList &files);

} // namespace kv717app
