#include "app/pages/DeviceProfiles.h"

#include "model/ImageLayout.h"

#include <array>

namespace kv717app {
namespace {

constexpr std::array<LoopRowPlace, 8> PanelRows = {{
    {1, 1, AllTypesList},
    {2, 2, PanelTypesList},
    {3, 3, PanelTypesList},
    {4, 4, PanelTypesList},
    {5, 5, PanelTypesList},
    {6, 6, PanelTypesList},
    {7, 7, PanelTypesList},
    {8, 8, PanelTypesList},
}};
// The 2-loop expander's loops are the panel loops 7 and 8, shown in the places of rows 1 and 2.
constexpr std::array<LoopRowPlace, 2> PairRows = {{
    {7, 1, PairTypesList},
    {8, 2, PairTypesList},
}};

using kv717::ExpanderRole;
using kv717::Family;
using kv717::LoopSet;

void ShapeLoops(DeviceProfile &profile, LoopSet loops)
{
    profile.loopsPage = profile.loopListEnabled = !LoopRowsOf(loops).empty();
    if (!profile.loopsPage)
        profile.frontPage = Page::Radio;
}

void ShapeExpanders(DeviceProfile &profile, ExpanderRole expanders)
{
    switch (expanders) {
    case ExpanderRole::Partition:
        profile.partitionsPage = true;
        return;
    case ExpanderRole::Zone:  // the loop page shows its switch
    case ExpanderRole::Carried:
    case ExpanderRole::None:
        return;
    }
}

void ShapeFamily(DeviceProfile &profile, Family family)
{
    switch (family) {
    case Family::EightLoop:
        return;
    case Family::Transmitter:
        // The transmitters keep their figures out of sight and offer the channel check instead.
        profile.radioPage = profile.inputsPage = true;
        profile.hideRadioFigures = profile.showRadioCheckGroup = true;
        return;
    }
}

} // namespace

DeviceProfile ProfileOf(const kv717::DeviceModel &model)
{
    // Every model's shape follows from its traits; no model differs from them.
    DeviceProfile profile;
    ShapeLoops(profile, model.loops);
    ShapeExpanders(profile, model.expanders);
    ShapeFamily(profile, model.family);
    return profile;
}

std::span<const LoopRowPlace> LoopRowsOf(kv717::LoopSet loops)
{
    switch (loops) {
    case LoopSet::Panel8:
        return PanelRows;
    case LoopSet::Q2Pair:
        return PairRows;
    case LoopSet::None:
        return {};
    }
    return {};
}

const quint8 *FactoryImageOf(const kv717::DeviceModel *model)
{
    return (model ? *model : kv717::DeviceCatalogue().front()).defaultImage.data();
}

} // namespace kv717app
