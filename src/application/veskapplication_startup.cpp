#include "veskapplication.h"

#include <cstdio>

bool VeskApplication::initApp()
{
    fputs("vesk7: this build has no start-up sequence yet\n", stderr);
    return false;
}

void VeskApplication::clearApp() { }
