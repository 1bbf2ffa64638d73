#pragma once

// The loop list report: one line per alarm loop with its loop number, zone
// number, type and event, as Windows-1251 text with CR LF line ends.

#include "model/ImageLayout.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace kv717 {

struct DeviceModel;

/// A copy of the whole request buffer; the image starts at index 2.
using FrameCopy = std::array<quint8, layout::FrameBufferSize>;

/// Name of the report file, written into the program's folder.
inline constexpr char LoopListFileName[] = "Shlf.txt";

/// Count + 1 copies of ch when count is positive, one copy otherwise.
QString CharRun(QChar ch, int count);

/// The report of an 8-loop model, every line ended by CR LF, under the title the
/// catalogue gives the 8-loop models. The sections of
/// the zone expanders switched on in the expander mask follow only when
/// withZoneExpanders is set, that is for models whose image holds their loops.
QString ShlfListText(const FrameCopy &frame, bool withZoneExpanders);

/// The report of the 2-loop partition expander, every line ended by CR LF.
QString ShlfListQ2Text(const FrameCopy &frame);

/// The report for a model as its catalogue row says, under the row's title; nothing for a
/// model without loops.
std::optional<QString> LoopListText(const FrameCopy &frame, const DeviceModel &model);

/// A report's text as its file holds it: Windows-1251.
QByteArray ReportFileBytes(const QString &text);

/// Writes text as Windows-1251 into fileName, replacing the file only once all
/// of it is written. Returns the reason of a failure.
std::optional<QString> WriteReportFile(const QString &fileName, const QString &text);

/// Writes the report of an 8-loop model. Returns the reason of a failure.
std::optional<QString> WriteShlfList(const FrameCopy &frame, bool withZoneExpanders, const QString &fileName);

/// Writes the report of the 2-loop partition expander. Returns the reason of a failure.
std::optional<QString> WriteShlfListQ2(const FrameCopy &frame, const QString &fileName);

/// Writes the report for a model with the writer its catalogue row names.
/// Returns the reason of a failure, also for a model without loops.
std::optional<QString> WriteLoopList(const FrameCopy &frame, const DeviceModel &model, const QString &fileName);

} // namespace kv717
