#pragma once

// The object card as a document for the customer and the monitoring station:
// HTML built from the card and the describer's reading of the image. The
// window prints it and the command line writes it as PDF or HTML.

#include "model/ObjectCard.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kv717 {

struct DeviceModel;

/// What a card document is made of.
struct CardDocumentSource {
    const DeviceModel *model = nullptr;
    const quint8 *image = nullptr;  ///< model->imageSize bytes
    ObjectCard card;
    QDate date;                     ///< the day the document is made
    std::optional<int> version;     ///< the device's version, when the image was read from it
};

/// The document's title, as a PDF or a print job names it: "Карточка объекта",
/// with the object's name when it has one.
QString CardDocumentTitle(const ObjectCard &card);

/// The card's part of a page (HTML): the object fields, the date, the model and the
/// version when known, the table of zones, then the device's other settings that the
/// window sets (WindowSettings). Every value is the describer's; every text is escaped.
QString CardDocumentBody(const CardDocumentSource &source);

/// The card as a whole HTML page (UTF-8 when written out): the object fields,
/// the date, the model and the version when known, the table of zones, then the
/// device's other settings that the window sets (WindowSettings). Every value is the
/// describer's; every text is escaped.
QString CardDocumentHtml(const CardDocumentSource &source);

} // namespace kv717
