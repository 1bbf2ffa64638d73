/*
 * Lays HTML out as one tall document and paints it page by page on a paged device, with a page
 * number at the foot. LayOutDocument fixes the body size, PaintDocument moves the layout up by one
 * body height per page, and DocumentPdf runs this on a writer over a memory buffer. The device
 * needs its page layout first, because the body is measured from its width and height.
 */
#include "print/PagedDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace kv717 {
namespace {

constexpr int BodyPointSize = 9;
constexpr int FooterPointSize = 8;
constexpr int PdfResolution = 300;
const QMarginsF PageMargins(18, 15, 15, 12);  // millimetres; the left one leaves room for a binder

QFont FontOfSize(int pointSize)
{
    QFont font;
    font.setPointSize(pointSize);
    return font;
}

QString PageNumberText(int page, int pages) { return QStringLiteral("Страница %1 из %2").arg(page).arg(pages); }

} // namespace

void SetDocumentPage(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, PageMargins,
                                     QPageLayout::Millimeter));
}

QSizeF LayOutDocument(QTextDocument &document, QPagedPaintDevice &device, const QString &html)
{
    // Point sizes are taken in the device's resolution, not the screen's.
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(FontOfSize(BodyPointSize));
    document.setDocumentMargin(0);
    document.setHtml(html);
    // Two footer lines, measured in the device's resolution, so the bottom-aligned number keeps a
    // gap from the body.
    const qreal footerHeight = 2 * QFontMetricsF(FontOfSize(FooterPointSize), &device).height();
    const QSizeF body(device.width(), device.height() - footerHeight);
    // A page size makes the layout break between lines and table rows, never through them.
    document.setPageSize(body);
    return body;
}

int PaintDocument(QPagedPaintDevice &device, const QString &html)
{
    QTextDocument document;
    const QSizeF body = LayOutDocument(document, device, html);
    const qreal footerHeight = device.height() - body.height();
    const QFont footerFont = FontOfSize(FooterPointSize);
    const int pages = document.pageCount();

    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    for (int page = 0; page < pages; ++page) {
        // The device starts on its first page, so a new one is asked for from the second on.
        if (page > 0 && !device.newPage())
            return 0;
        painter.save();
        // With a body 3000 units high, page index 2 is moved up by 6000 and clipped to 6000 to
        // 9000, so its neighbours stay hidden.
        painter.translate(0, -page * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(0, page * body.height()), body);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        // Drops the shift and the clip, which would otherwise hide the footer below the body.
        painter.restore();

        painter.setFont(footerFont);
        painter.drawText(QRectF(0, body.height(), body.width(), footerHeight), Qt::AlignRight | Qt::AlignBottom,
                         PageNumberText(page + 1, pages));
    }
    return painter.end() ? pages : 0;
}

QByteArray DocumentPdf(const QString &html, const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("progkv717"));
        // Set before the layout, which measures in device units.
        writer.setResolution(PdfResolution);
        SetDocumentPage(writer);
        PaintDocument(writer, html);
    }
    return buffer.data();
}

} // namespace kv717
