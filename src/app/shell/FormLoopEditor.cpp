// The loop page's specified names on the window: forwards to the page, which holds the
// loop rows, the zone expander switch and the delays.

#include "app/pages/LoopsPage.h"
#include "app/shell/Form1.h"

void TForm1::ExtSwitch(int view) { PageShlf->ExtSwitch(view); }

void TForm1::ExpToggle(int number, bool on)
{
    if (PageShlf->StoreExpander(number, on))
        RefreshControls();
}

void TForm1::TypeBoxItemsSet(QComboBox *box, int variant) { kv717app::TypeBoxItemsSet(box, variant); }

void TForm1::SetShlfTypeBox(QComboBox *box, int code) { kv717app::SetShlfTypeBox(box, code); }
