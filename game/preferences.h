/* preferences: the places of the player's preferences in the instance's preference
   array, in the order they are kept. */
#ifndef QB_PREFERENCES_H
#define QB_PREFERENCES_H

#define QB_PREFERENCE_CONTROLS            0
#define QB_PREFERENCE_MUSIC_VOLUME        1
#define QB_PREFERENCE_SOUND_VOLUME        2
#define QB_PREFERENCE_UPLOAD_SCORES       3
#define QB_PREFERENCE_FIRST_RUN           4
#define QB_PREFERENCE_DISABLE_CENSORSHIP  5
#define QB_PREFERENCE_VIDEO_MODE          6

#endif
