/* cinema_host: lends the cut-scenes the game's music queue, sound streamer and
   select action. */
#ifndef QB_CINEMA_HOST_H
#define QB_CINEMA_HOST_H

/* installs the game's host table for the cut-scenes */
void qb_install_cinema_host(void);

#endif
