// The floor under the game's own start: Allegro, an 854x480 OpenGL window cleared to
// one colour and shown, then nothing but that picture until the benchmark ends it.
#include <allegro5/allegro.h>

int main()
{
    if(!al_init())
        return 1;
    al_set_new_display_flags(ALLEGRO_OPENGL | ALLEGRO_WINDOWED);
    /* the game's title, by which the benchmark finds the window */
    al_set_new_window_title("Quorblex FE");
    ALLEGRO_DISPLAY *display = al_create_display(854, 480);
    if(!display)
        return 2;
    for(;;)
    {
        al_clear_to_color(al_map_rgb(128, 64, 32));
        al_flip_display();
        al_rest(0.1);
    }
}
