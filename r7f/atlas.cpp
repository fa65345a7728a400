/* atlas: stand-in until the atlas module is complete. */
#include "r7f/atlas.h"

void r7f_unload_atlases(void)
{
}

bool r7f_rebuild_atlases(void)
{
    return true;
}
