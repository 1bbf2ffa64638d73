#pragma once

// An HTML document laid out on A4 pages with its page numbers: printed, or
// written as PDF. The window and the command line both use it, so a printed
// card and its PDF are the same pages.

#include <QByteArray>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace kv717 {

/// Gives a printer or PDF writer the document's page: A4, portrait, its margins.
void SetDocumentPage(QPagedPaintDevice &device);

/// Lays the HTML out in document for the device's pages, as PaintDocument does.
/// Returns the size of a page's body, the page above its foot.
QSizeF LayOutDocument(QTextDocument &document, QPagedPaintDevice &device, const QString &html);

/// Lays the HTML out on the device's pages and paints them, each with
/// "Страница N из M" at its foot. Needs a QGuiApplication. Returns the number of
/// pages, 0 when the device could not be painted on (a printer that failed).
int PaintDocument(QPagedPaintDevice &device, const QString &html);

/// The HTML as the bytes of a PDF file of A4 pages, named title.
QByteArray DocumentPdf(const QString &html, const QString &title);

} // namespace kv717
