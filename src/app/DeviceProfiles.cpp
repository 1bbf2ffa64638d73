#include "app/DeviceProfiles.h"

#include <QtGlobal>

namespace kv717app {
namespace {

constexpr int Row7Top8Loop = 344;
constexpr int Row8Top8Loop = 376;
// On the 2-loop expander rows 7 and 8 take the places of rows 1 and 2.
constexpr int Row7TopPair = 152;
constexpr int Row8TopPair = 184;

constexpr DeviceProfile Transmitter = {
    .radioPage = true,
    .inputsPage = true,
    .frontPage = Page::Radio,
    .hideRadioFigures = true,
    .showRadioCheckGroup = true,
};

} // namespace

DeviceProfile ProfileOf(const kv717::DeviceModel &model)
{
    using enum kv717::ModelKey;
    // No default: a new catalogue row does not compile until it has its shape here.
    switch (model.key) {
    case ZC8:
        return {.loopsPage = true, .zoneSwitch = true, .loopListEnabled = true, .loopRows = Visibility::Show,
                .row7Top = Row7Top8Loop, .row8Top = Row8Top8Loop};
    case ZH8:
        return {.loopsPage = true, .partitionsPage = true, .loopListEnabled = true, .loopRows = Visibility::Show,
                .row7Top = Row7Top8Loop, .row8Top = Row8Top8Loop, .hideFireBoxes1to6 = true};
    case Q8:
        return {.loopsPage = true, .loopListEnabled = true, .loopRows = Visibility::Show, .row7Top = Row7Top8Loop,
                .row8Top = Row8Top8Loop, .hideFireBoxes1to6 = true};
    case Q2:
        return {.loopsPage = true, .loopListEnabled = true, .loopRows = Visibility::Hide, .row7Top = Row7TopPair,
                .row8Top = Row8TopPair, .hideFireBoxes1to6 = true, .pairTypeLists = true};
    case LD:
    case LM:
        return Transmitter;
    }
    Q_UNREACHABLE();
}

} // namespace kv717app
