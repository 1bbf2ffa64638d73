// Showing the whole image: each page shows its own part, by the model's traits.

#include "app/pages/LoopsPage.h"
#include "app/shell/Form1.h"

#include "model/DeviceCatalogue.h"

void TForm1::RefreshControls()
{
    const kv717::DeviceModel *model = m_state.Model();
    if (!model)
        return;

    switch (model->expanders) {
    case kv717::ExpanderRole::Partition:
        PageRazd->Show();
        break;
    case kv717::ExpanderRole::Zone:  // on the loop page
    case kv717::ExpanderRole::Carried:
    case kv717::ExpanderRole::None:
        break;
    }
    // The loop page shows its zone switch, rows and delays by the model's loop set.
    PageShlf->Refresh();
    switch (model->loops) {
    case kv717::LoopSet::Panel8:
        PageRadio->ShowRadioFigures();
        break;
    case kv717::LoopSet::Q2Pair:
    case kv717::LoopSet::None:
        break;
    }
    switch (model->family) {
    case kv717::Family::EightLoop:
        break;
    case kv717::Family::Transmitter:
        PageRadio->ShowRadioFigures();
        PageRadio->ShowCheckSpeed();
        PageInput2->Show();
        break;
    }
    RefreshObjectPage();
}
