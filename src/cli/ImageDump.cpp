/*
 * Turns a device's programmed bytes into a plain text listing. DescribeImage starts a list with
 * the model id and passes it to helpers that append their own lines, so the order of the calls is
 * the order of the text. The model's family, loop set and expander role decide which helpers run
 * and how the shared bytes are read. The helpers only read the state; a code without a name is
 * printed as its number.
 */
#include "cli/ImageDump.h"

#include "model/BitOps.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"

#include <QStringList>

namespace kv717::cli {
namespace {

using namespace layout;

QString TypeName(int code) { return LoopTypeNameOf(code).value_or(QString::number(code)); }

QString EventName(quint8 code) { return EventTextOf(code).value_or(QString::number(code)); }

// On loops that offer a power reset, bit 7 is the reset flag and the rest the
// type; elsewhere the whole byte is the type.
QString LoopLine(const QString &label, int zone, quint8 typeByte, quint8 eventByte, bool offersReset)
{
    QString line = QStringLiteral("%1 zone %2: ").arg(label).arg(zone);
    // A byte of 0x83 on a loop with reset is type 3 with power reset on. On any other loop the
    // same byte is looked up whole, as 131.
    if (offersReset) {
        line += TypeName(typeByte & ~FireResetFlag);
        line += (typeByte & FireResetFlag) ? QStringLiteral(", power reset on") : QStringLiteral(", power reset off");
    } else {
        line += TypeName(typeByte);
    }
    return line + QStringLiteral(", event ") + EventName(eventByte);
}

// With a step of 5 s, index 3 gives "15 s". An index above maxIndex is not multiplied but shown
// raw, so a byte that holds no valid delay stays visible in the listing.
QString Delay(int index, int maxIndex, int stepSeconds)
{
    return index <= maxIndex ? QStringLiteral("%1 s").arg(index * stepSeconds)
                             : QStringLiteral("index %1 (not a setting)").arg(index);
}

// Bits for expanders 1 and 3 give "1, 3". Bits that belong to no expander number are left out.
QString ExpanderList(quint8 mask)
{
    QStringList on;
    for (int e = 1; e <= Expanders; ++e) {
        if (BitIsSet(mask, ExpanderBit(e)))
            on << QString::number(e);
    }
    return on.isEmpty() ? QStringLiteral("none") : on.join(QStringLiteral(", "));
}

// The radio check period spans two bytes: a low byte of 44 and a high byte of 1 make 44 + 256 =
// 300 s.
void Head(const ProgramState &s, QStringList &lines)
{
    lines << QStringLiteral("Transmissions per alarm: %1").arg(s.Image(AlarmTxCount))
          << QStringLiteral("Transmissions per change: %1").arg(s.Image(ChangeTxCount))
          << QStringLiteral("Radio check period: %1 s")
                 .arg(s.Image(RadioCheckPeriodLow) + 256 * s.Image(RadioCheckPeriodHigh));
}

void Delays(const ProgramState &s, QStringList &lines)
{
    // Both delay indexes share this byte. The entry index is only masked, so its field has to
    // start at bit 0; the exit index is masked and then shifted down.
    const quint8 delay = s.Image(DelayByte);
    lines << QStringLiteral("Entry delay: ") + Delay(delay & EntryDelayMask, EntryDelayIndexMax, EntryDelayStepSeconds)
          << QStringLiteral("Exit delay: ")
                 + Delay((delay & ExitDelayMask) >> ExitDelayShift, ExitDelayIndexMax, ExitDelayStepSeconds);
}

void ExpanderMaskLine(const DeviceModel &model, quint8 mask, QStringList &lines)
{
    switch (model.expanders) {
    case ExpanderRole::Zone:
        lines << QStringLiteral("Zone expanders on: ") + ExpanderList(mask);
        break;
    case ExpanderRole::Partition:
        lines << QStringLiteral("Partition expanders on: ") + ExpanderList(mask);
        break;
    case ExpanderRole::Carried:
        lines << QStringLiteral("Expander byte (not used): %1").arg(mask);
        break;
    case ExpanderRole::None:
        break;
    }
}

void Options(const ProgramState &s, QStringList &lines)
{
    const quint8 flags = s.Image(OptionFlags);
    lines << QStringLiteral("POW input active level: %1").arg(BitIsSet(flags, PowLevelBit) ? 1 : 0)
          << QStringLiteral("Radio channel check: %1")
                 .arg(BitIsSet(flags, SlowCheckBit) ? QStringLiteral("slow") : QStringLiteral("quick"));
}

void PanelLoopLines(const ProgramState &s, QStringList &lines)
{
    for (int n = 1; n <= PanelLoops; ++n) {
        lines << LoopLine(QStringLiteral("Loop %1").arg(n), ZoneNumber(0, n), s.Image(PanelLoopTypeOffset(n)),
                          s.Image(PanelLoopEventOffset(n)), n >= FirstResetPanelLoop);
    }
}

void Q2LoopLines(const ProgramState &s, QStringList &lines)
{
    // The loops are numbered from 1 for the reader, but their bytes lie at the panel positions
    // from Q2FirstPanelLoop up: loop 1 reads that position, loop 2 the next. The zone number is
    // the shown number, not the panel position.
    for (int n = 1; n <= PanelLoops - Q2FirstPanelLoop + 1; ++n) {
        const int layoutLoop = Q2FirstPanelLoop + n - 1;
        lines << LoopLine(QStringLiteral("Loop %1").arg(n), n, s.Image(PanelLoopTypeOffset(layoutLoop)),
                          s.Image(PanelLoopEventOffset(layoutLoop)), true);
    }
}

void ZoneExpanderLoopLines(const ProgramState &s, QStringList &lines)
{
    // The mask only sets the on/off word in the heading. The loops of an expander that is off are
    // listed as well, because their bytes are still in the image.
    const quint8 mask = s.Image(ExpanderMask);
    for (int e = 1; e <= Expanders; ++e) {
        lines << QStringLiteral("Zone expander %1 (%2):").arg(e).arg(BitIsSet(mask, ExpanderBit(e)) ? "on" : "off");
        for (int n = 1; n <= LoopsPerExpander; ++n) {
            lines << LoopLine(QStringLiteral("  Loop %1").arg(n), ZoneNumber(e, n),
                              s.Image(ExpanderLoopTypeOffset(e, n)), s.Image(ExpanderLoopEventOffset(e, n)), true);
        }
    }
}

} // namespace

QString DescribeImage(const ProgramState &state)
{
    // The state must already have a model, as it is dereferenced here before anything else is
    // read.
    const DeviceModel &model = *state.Model();
    QStringList lines{model.Id()};
    Head(state, lines);
    if (model.family == Family::EightLoop)
        Delays(state, lines);
    ExpanderMaskLine(model, state.Image(ExpanderMask), lines);
    if (model.family == Family::Transmitter)
        Options(state, lines);
    switch (model.loops) {
    case LoopSet::Panel8:
        PanelLoopLines(state, lines);
        break;
    case LoopSet::Q2Pair:
        Q2LoopLines(state, lines);
        break;
    case LoopSet::None:
        break;
    }
    if (model.HasZoneExpanderArea())
        ZoneExpanderLoopLines(state, lines);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace kv717::cli
