#include "veskx11windowpicker.h"

#include "veskxlib_p.h"

bool VeskX11WindowPicker::topLevelUnderPointer(WId *window)
{
    const std::unique_ptr<VeskXlib> x = VeskXlib::open("the window under the pointer is");
    if (!x)
        return false;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    // False only when the pointer is on another screen of the display than the root asked about.
    if (!x->queryPointer(x->display, DefaultRootWindow(x->display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                         &mask))
        return false;
    *window = WId(child);
    return true;
}
