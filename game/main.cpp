/* main: the process entry; creates the instance, runs the framework's loop, shuts down. */
#include "game/instance.h"
#include "game/picture_key.h"
#include "r7f/r7f.h"

#include <cstdio>

int main(int argc, char **argv)
{
    QB_INSTANCE *instance = qb_create_instance();
    if(!instance)
    {
        r7f_log(R7F_LOG_ERROR, "Failed to create instance!");
        return -1;
    }
    if(!qb_initialize(argc, argv, instance))
    {
        /* a second copy for the same user ends at once, having touched none of its files */
        bool second_copy = r7f_other_copy_running();
        if(!second_copy)
            r7f_log(R7F_LOG_ERROR, "Failed to initialize game!");
        qb_destroy_instance(instance);
        return second_copy ? 1 : -1;
    }
    r7f_set_picture_key_proc(qb_picture_key);
    r7f_run();
    qb_exit(instance);
    r7f_finish();
    qb_destroy_instance(instance);
    return 0;
}
