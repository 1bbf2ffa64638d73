#include "app/desktop/WindowArguments.h"
#include "app/shell/Form1.h"
#include "app/shell/WindowStart.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

void Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList files;
    {
        // --help and --version answer where no display is (a terminal over ssh, the
        // build writing the manual pages), so they are settled before the window's toolkit starts.
        QCoreApplication probe(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(PROGKV717_VERSION));
        const kv717app::WindowArguments arguments = kv717app::ParseWindowArguments(QCoreApplication::arguments());
        if (arguments.exitCode) {
            Print(stdout, arguments.out);
            Print(stderr, arguments.err);
            return *arguments.exitCode;
        }
        files = arguments.files;
    }
    QApplication app(argc, argv);
    const std::unique_ptr<TForm1> window = kv717app::StartWindow(app, files);
    window->show();
    return app.exec();
}
