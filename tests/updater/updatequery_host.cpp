// The main program's start as far as the update query goes: it answers "-updatequery" and
// nothing else.
#include "veskupdatequery.h"

int main(int argc, char *argv[])
{
    if (vesk_isUpdateQuery(argc, argv))
        return vesk_runUpdateQuery(argc, argv);
    return 2;
}
