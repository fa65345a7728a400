/* ending: ends that come from outside the program. The signals a desktop sends
   (SIGTERM, SIGHUP, SIGINT) become a close request taken by the main loop; a lost
   X display saves everything once and ends the process at once. */
#ifndef R7F_ENDING_H
#define R7F_ENDING_H

/* the application's part of the final saves: writes its state into the two
   configurations and saves its own files (file writes only) */
typedef void (*R7F_FINAL_SAVE_PROC)(void *data);

/* sets the application's part of the final saves, which are then due again; null
   leaves only the two configurations */
void r7f_set_final_save_proc(R7F_FINAL_SAVE_PROC proc, void *data);
/* saves everything once: the application's part, then settings and user data; later
   calls do nothing, and a call from another thread meanwhile waits for the first */
void r7f_save_everything(void);

#endif
