// A story's life through its cut-scenes, with the real cut-scene module and small
// fixture scripts: the intro before play (and back pressed during it), the continue
// and quit scenes after a pause, the ending followed by the credits and the way
// back to the title; and the pause, game-over and retry dialogs chosen through
// their menus in play, each leading where the player expects, also when a dialog's
// scene cannot be read; the menus at a game's end with no row chosen, and every
// way into play counted once in games played.
#include "game/effects.h"
#include "game/input.h"
#include "game/menu.h"
#include "game/menu_dialog.h"
#include "game/music_mode_internal.h"
#include "game/music_queue.h"
#include "game/overlays.h"
#include "game/player.h"
#include "game/scoring.h"
#include "game/playlist.h"
#include "game/session_states.h"
#include "game/title.h"
#include "modules/cinema.h"
#include "r7f/core.h"
#include "r7f/music.h"
#include "support/session_fixture.h"

namespace
{

class FlowTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        mkdir((root + "/data/scripts").c_str(), 0700);
        instance->effects = qb_create_effects_data();
        saved_data_path = r7f_data_path;
        r7f_data_path = al_create_path_for_directory(root.c_str());
        profile_path = root + "/profile.dat";
        unlink(profile_path.c_str());
        story.intro_script = "data/scripts/intro.script";
        story.continue_script = "data/scripts/continue.script";
        story.quit_script = "data/scripts/quit.script";
        story.ending_script = "data/scripts/ending.script";
        story.game_over_script = "data/scripts/game_over.script";
        write_script(story.intro_script, 30, -1);
        write_script(story.continue_script, 20, -1);
        write_script(story.quit_script, 25, -1);
        write_script(story.ending_script, 40, 10);
        write_script(story.game_over_script, 15, -1);
        qb_set_menu_driver(instance);
        instance->input_type = QB_INPUT_KEYBOARD;
        instance->menu[QB_MENU_GAME_PAUSED] = qb_create_game_paused_menu(instance);
        instance->menu[QB_MENU_GAME_OVER] = qb_create_game_over_menu(instance);
        instance->menu[QB_MENU_RETRY] = qb_create_retry_menu(instance);
        instance->menu[QB_MENU_TUTORIAL] = qb_create_tutorial_menu(instance);
        saved_music_calls = qb_music_mode_calls;
    }

    void TearDown() override
    {
        qb_music_mode_calls = saved_music_calls;
        qb_destroy_music_queue(instance->music_queue);
        instance->music_queue = nullptr;
        qb_destroy_playlist(instance->playlist);
        instance->playlist = nullptr;
        r7f_set_gui_driver(&r7f_gui_allegro_driver);
        qb_gui_data = nullptr;
        qb_destroy_cinema(instance->cinema);
        instance->cinema = nullptr;
        qb_destroy_effects_data(instance->effects);
        al_destroy_path(r7f_data_path);
        r7f_data_path = saved_data_path;
        SessionTest::TearDown();
    }

    /* A scene of length ticks showing the live game; with scene_at >= 0 an empty
       scene 1 loads at that tick and the live view is added again after it. */
    void write_script(const char *path, int length, int scene_at)
    {
        const char *live_view = "type = 1\nname = game\nbitmap = -1\ns = 1\ncr = 1\ncg = 1\ncb = 1\nca = 1\n";
        std::string text = std::string("[event 0]\ntick = 0\n") + live_view;
        int at = 0;
        if(scene_at >= 0)
        {
            text += "[event 1]\ntick = " + std::to_string(scene_at) + "\ntype = 8\nscene = 1\n[scene 1]\n";
            text += std::string("[event 2]\ntick = 0\n") + live_view;
            at = scene_at;
        }
        text += "[event 3]\ntick = " + std::to_string(length - at) + "\ntype = 255\n";
        qb_write_file(path, text);
    }

    void play_scene(const char *path, QB_CINEMA_VIEW_PROC logic, QB_CINEMA_VIEW_PROC render)
    {
        qb_destroy_cinema(instance->cinema);
        instance->cinema = qb_load_cinema_script(path, 1.0f);
        ASSERT_NE(instance->cinema, nullptr) << path;
        qb_set_cinema_view_callbacks(instance->cinema, logic, render);
    }

    /* logic ticks of the current state with the screen fade, as the program runs them */
    void state_ticks(int n)
    {
        for(int i = 0; i < n; i++)
        {
            qb_state_logic(instance->state, instance);
            qb_process_effects(instance->effects);
        }
    }

    /* one tick of play with back pressed, as the Escape key gives it */
    void press_back()
    {
        instance->user_input.back.pressed = true;
        state_ticks(1);
        instance->user_input = QB_USER_INPUT{};
    }

    /* selects the row of the current menu and presses select for one tick */
    void choose(const char *caption)
    {
        R7F_GUI *menu = instance->menu[instance->current_menu];
        ASSERT_NE(menu, nullptr) << "menu " << instance->current_menu;
        int element = -1;
        for(int i = 0; i < menu->element_count && element < 0; i++)
            if(menu->element[i].text && std::string(menu->element[i].text) == caption)
                element = i;
        ASSERT_GE(element, 0) << "no row " << caption << " in menu " << instance->current_menu;
        menu->selected = element;
        instance->user_input.select.pressed = true;
        state_ticks(1);
        instance->user_input = QB_USER_INPUT{};
    }

    /* Empties the life meter of a standing player: the next tick ends the game. */
    void lose_all_life()
    {
        qb_game_player_subtract_life(1000.0f, instance);
        qb_game_player_subtract_life(1.0f, instance);
    }

    int games_played()
    {
        return instance->profile->games_played;
    }

    bool profile_saved()
    {
        return access(profile_path.c_str(), F_OK) == 0;
    }

    ALLEGRO_PATH *saved_data_path = nullptr;
    QB_MUSIC_MODE_CALLS saved_music_calls{};
    std::string profile_path;
};

TEST_F(FlowTest, TheIntroPlaysItsSceneOrIsCutShortByBackThenPlayStarts)
{
    struct Case
    {
        int back_at;
        int ticks_to_play;
    } cases[] = {{-1, 30}, {5, 6}, {0, 1}};
    for(const Case &c : cases)
    {
        ASSERT_TRUE(start(QB_MODE_STORY, 1, QB_GAME_INIT_NO_MUSIC));
        QB_LEVEL *level = instance->level;
        play_scene(story.intro_script, qb_game_view_logic, qb_game_view_render);
        instance->state = QB_STATE_GAME_INTRO;
        for(int tick = 0; tick < c.ticks_to_play - 1; tick++)
        {
            instance->user_input.back.pressed = tick == c.back_at;
            state_ticks(1);
            ASSERT_EQ(instance->state, QB_STATE_GAME_INTRO) << "tick " << tick;
        }
        instance->user_input.back.pressed = c.ticks_to_play - 1 == c.back_at;
        state_ticks(1);
        instance->user_input.back.pressed = false;
        EXPECT_EQ(instance->state, QB_STATE_GAME) << c.back_at;
        EXPECT_EQ(instance->cinema, nullptr) << "the intro is freed";
        EXPECT_EQ(instance->level, level);
        EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_DROP_IN);
    }
}

TEST_F(FlowTest, AfterAPauseTheContinueSceneLeadsBackToPlayAndTheQuitSceneToTheTitle)
{
    struct Case
    {
        int state;
        const char *scene;
        int length;
        int after;
    } cases[] = {{QB_STATE_GAME_CONTINUE, story.continue_script, 20, QB_STATE_GAME},
                 {QB_STATE_GAME_QUIT, story.quit_script, 25, QB_STATE_TITLE}};
    for(const Case &c : cases)
    {
        unlink(profile_path.c_str());
        ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
        ticks(40);
        play_scene(c.scene, qb_game_paused_view_logic, qb_game_view_render);
        instance->state = c.state;
        state_ticks(c.length - 1);
        EXPECT_EQ(instance->state, c.state);
        state_ticks(1);
        EXPECT_EQ(instance->state, c.after);
        EXPECT_EQ(instance->cinema, nullptr);
        bool left = c.after == QB_STATE_TITLE;
        EXPECT_EQ(profile_saved(), left) << "only leaving the game saves the profile";
        EXPECT_EQ(instance->level == nullptr, left) << "only leaving the game frees its level";
    }
}

TEST_F(FlowTest, AWonStoryShowsTheEndingThenTheCreditsAndBackReturnsToTheTitle)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 2, 0));
    ticks(40);
    instance->game.players[0].score = 900;
    instance->game.story_completed = true;
    qb_game_end(instance);
    ASSERT_EQ(instance->state, QB_STATE_GAME_WIN);
    ASSERT_NE(instance->cinema, nullptr);
    EXPECT_EQ(instance->profile->high_score[QB_MODE_STORY], 900) << "the end of the story records the score";
    float start_position = instance->credits.scroll;

    // the game shows until the ending's first scene, then the title's words
    state_ticks(5);
    EXPECT_EQ(instance->cinema->scene, 0);
    EXPECT_FLOAT_EQ(instance->game.players[0].life, 0.0f) << "the live view drains the meter";
    state_ticks(6);
    EXPECT_EQ(instance->cinema->scene, 1);
    instance->game.players[0].life = 50.0f;
    state_ticks(28);
    EXPECT_FLOAT_EQ(instance->game.players[0].life, 50.0f) << "after its first scene the ending shows the title's words";
    EXPECT_FLOAT_EQ(instance->credits.scroll, start_position) << "no credits while the ending runs";
    state_ticks(1);
    state_ticks(1);
    EXPECT_LT(instance->credits.scroll, start_position) << "the credits scroll once the ending is over";

    instance->user_input.back.pressed = true;
    state_ticks(1);
    instance->user_input.back.pressed = false;
    EXPECT_EQ(instance->win_flag, 1);
    for(int i = 0; i < 70 && instance->state == QB_STATE_GAME_WIN; i++)
        state_ticks(1);
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_EQ(instance->cinema, nullptr) << "the ending is freed with the game";
    EXPECT_EQ(instance->level, nullptr);
    EXPECT_TRUE(profile_saved());
}

TEST_F(FlowTest, BackInPlayPausesAndThePauseMenuContinuesOrQuitsByTheMode)
{
    struct Case
    {
        int mode;
        const char *row;
        int state_after; // the scene or fade the row starts
        int ticks;       // until it is over
        int end_state;
    } cases[] = {
        {QB_MODE_STORY, "CONTINUE", QB_STATE_GAME_CONTINUE, 20, QB_STATE_GAME},
        {QB_MODE_CASUAL, "CONTINUE", QB_STATE_GAME, 0, QB_STATE_GAME},
        {QB_MODE_STORY, "QUIT", QB_STATE_GAME_QUIT, 25, QB_STATE_TITLE},
        {QB_MODE_CASUAL, "QUIT", QB_STATE_GAME_QUIT, 60, QB_STATE_TITLE},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.row);
        unlink(profile_path.c_str());
        instance->profile->games_played = 0;
        ASSERT_TRUE(start(c.mode, 0, 0));
        state_ticks(40);
        ASSERT_EQ(instance->state, QB_STATE_GAME);
        press_back();
        EXPECT_EQ(instance->state, QB_STATE_GAME_PAUSED);
        EXPECT_EQ(instance->current_menu, QB_MENU_GAME_PAUSED);
        choose(c.row);
        EXPECT_EQ(instance->state, c.state_after);
        for(int i = 0; i < c.ticks + 5 && instance->state == c.state_after; i++)
            state_ticks(1);
        EXPECT_EQ(instance->state, c.end_state);
        EXPECT_EQ(instance->cinema, nullptr) << "the scene is freed";
        bool left = c.end_state == QB_STATE_TITLE;
        EXPECT_EQ(instance->level == nullptr, left) << "only leaving frees the game";
        EXPECT_EQ(profile_saved(), left) << "only leaving saves the profile";
        EXPECT_EQ(games_played(), 1);
        if(left)
        {
            QB_PROFILE *saved = qb_load_profile(profile_path.c_str());
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->games_played, 1) << "saved once, with the game counted";
            qb_destroy_profile(saved);
        }
        else
        {
            EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_STAND) << "play goes on where it stood";
            qb_game_exit(instance);
        }
    }
}

TEST_F(FlowTest, ALostGameOffersItsRetryAndTheRetryPlaysTheSameLevelAgain)
{
    struct Case
    {
        int mode;
        int level;
        int lost_state;    // where the loss leads
        int menu;          // the menu it offers once its scene is over
        int scene_ticks;   // the game-over scene's length; 0 without one
        const char *retry;
        int retry_ticks;   // the continue scene that plays before a story's retry
    } cases[] = {
        {QB_MODE_GURU, 0, QB_STATE_GAME_DONE, QB_MENU_RETRY, 0, "PLAY AGAIN", 0},
        {QB_MODE_STORY, 1, QB_STATE_GAME_OVER, QB_MENU_GAME_OVER, 15, "RETRY", 20},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        unlink(profile_path.c_str());
        instance->profile->games_played = 0;
        ASSERT_TRUE(start(c.mode, c.level, 0));
        state_ticks(40);
        QB_LEVEL *level = instance->level;
        instance->game.players[0].score = 0;
        lose_all_life();
        for(int i = 0; i < 3 && instance->state != c.lost_state; i++)
            state_ticks(1);
        ASSERT_EQ(instance->state, c.lost_state);
        EXPECT_EQ(instance->current_menu, c.menu);
        EXPECT_EQ(instance->cinema != nullptr, c.scene_ticks > 0);
        state_ticks(c.scene_ticks);
        EXPECT_TRUE(instance->cinema == nullptr || instance->cinema->tick >= instance->cinema->end_tick)
            << "the game-over scene has played";

        choose(c.retry);
        for(int i = 0; i < c.retry_ticks && instance->state == QB_STATE_GAME_INTRO; i++)
            state_ticks(1);
        EXPECT_EQ(instance->state, QB_STATE_GAME);
        EXPECT_EQ(instance->level, level) << "the lost level is played again";
        EXPECT_EQ(instance->game.players[0].level, c.level);
        EXPECT_FLOAT_EQ(instance->game.players[0].life, 100.0f);
        EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_DROP_IN);
        EXPECT_EQ(instance->cinema, nullptr);
        EXPECT_EQ(games_played(), 2) << "the retry is a new game";
        EXPECT_FALSE(profile_saved()) << "nothing left the game";
        qb_game_exit(instance);
    }
}

// The menu that a game's end brings up starts with no row chosen, however the last
// game left it: a select pressed as the next game ends does not restart it at once.
TEST_F(FlowTest, TheMenuAtAGamesEndStartsWithNoRowChosen)
{
    struct Case
    {
        int mode;
        int level;
        int lost_state;
        int menu;
        int scene_ticks;
        const char *retry;
        int retry_ticks;
    } cases[] = {
        {QB_MODE_GURU, 0, QB_STATE_GAME_DONE, QB_MENU_RETRY, 0, "PLAY AGAIN", 0},
        {QB_MODE_STORY, 1, QB_STATE_GAME_OVER, QB_MENU_GAME_OVER, 15, "RETRY", 20},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        ASSERT_TRUE(start(c.mode, c.level, 0));
        for(int game = 0; game < 2; game++)
        {
            SCOPED_TRACE(testing::Message() << "game " << game + 1);
            state_ticks(40);
            ASSERT_EQ(instance->state, QB_STATE_GAME);
            instance->game.players[0].score = 0;
            lose_all_life();
            for(int i = 0; i < 3 && instance->state != c.lost_state; i++)
                state_ticks(1);
            ASSERT_EQ(instance->state, c.lost_state);
            ASSERT_EQ(instance->current_menu, c.menu);
            state_ticks(c.scene_ticks);
            EXPECT_EQ(instance->menu[c.menu]->selected, -1) << "a row is already chosen";
            instance->user_input.select.pressed = true;
            state_ticks(1);
            instance->user_input = QB_USER_INPUT{};
            EXPECT_EQ(instance->state, c.lost_state) << "select alone chose a row";
            choose(c.retry);
            for(int i = 0; i < c.retry_ticks && instance->state == QB_STATE_GAME_INTRO; i++)
                state_ticks(1);
            ASSERT_EQ(instance->state, QB_STATE_GAME);
        }
        qb_game_exit(instance);
    }
}

// Every way into play counts the game the player started once: from the title with
// or without the story's intro, through the tutorial at the start or viewed from the
// pause menu; a retry or PLAY AGAIN is one more game.
TEST_F(FlowTest, EachGameThePlayerStartsCountsOnceInGamesPlayed)
{
    enum Step
    {
        FROM_THE_TITLE,    // the title's start, the story's intro when it has one
        SKIP_THE_TUTORIAL, // the tutorial that runs at the landing, skipped at once
        VIEW_THE_TUTORIAL, // VIEW TUTORIAL from the pause menu, then skipped
        LOSE_AND_RETRY,    // the game lost, then RETRY or PLAY AGAIN
    };
    struct Case
    {
        const char *name;
        int mode;
        bool tutorials;
        std::vector<Step> steps;
        int games;
    } cases[] = {
        {"casual with its tutorial", QB_MODE_CASUAL, true, {FROM_THE_TITLE, SKIP_THE_TUTORIAL}, 1},
        {"casual, tutorial viewed in play", QB_MODE_CASUAL, false, {FROM_THE_TITLE, VIEW_THE_TUTORIAL}, 1},
        {"story through its intro", QB_MODE_STORY, false, {FROM_THE_TITLE}, 1},
        {"story through its intro and tutorial", QB_MODE_STORY, true, {FROM_THE_TITLE, SKIP_THE_TUTORIAL}, 1},
        {"story retried", QB_MODE_STORY, false, {FROM_THE_TITLE, LOSE_AND_RETRY}, 2},
        {"guru played again", QB_MODE_GURU, false, {FROM_THE_TITLE, LOSE_AND_RETRY, LOSE_AND_RETRY}, 3},
        {"guru with its tutorial, played again", QB_MODE_GURU, true,
         {FROM_THE_TITLE, SKIP_THE_TUTORIAL, LOSE_AND_RETRY}, 2},
    };
    auto tick_until = [&](int state, int limit) {
        for(int i = 0; i < limit && instance->state != state; i++)
            state_ticks(1);
        return instance->state == state;
    };
    auto skip_tutorial = [&]() {
        ASSERT_TRUE(tick_until(QB_STATE_GAME_TUTORIAL, 100)) << "no tutorial at the landing";
        press_back();
        ASSERT_EQ(instance->current_menu, QB_MENU_TUTORIAL);
        choose("YES");
        ASSERT_TRUE(tick_until(QB_STATE_GAME, 600)) << "the game after the tutorial did not start";
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        instance->profile->games_played = 0;
        uint32_t history_before = instance->profile->history_capacity;
        if(c.tutorials)
            instance->profile->flags = 0;
        else
            instance->profile->flags = QB_PROFILE_FLAG_NO_TUTORIALS;
        for(Step step : c.steps)
        {
            switch(step)
            {
            case FROM_THE_TITLE:
                instance->game.mode = c.mode;
                instance->game.players[0].start_level = qb_game_mode_is_story(c.mode) ? -1 : 0;
                instance->state = QB_STATE_TITLE_TO_GAME;
                qb_title_to_game_logic(instance);
                ASSERT_EQ(instance->state, qb_game_mode_is_story(c.mode) ? QB_STATE_GAME_INTRO : QB_STATE_GAME);
                ASSERT_TRUE(tick_until(QB_STATE_GAME, 100)) << "the intro did not lead into play";
                break;
            case SKIP_THE_TUTORIAL:
                skip_tutorial();
                break;
            case VIEW_THE_TUTORIAL:
                state_ticks(40);
                press_back();
                ASSERT_EQ(instance->current_menu, QB_MENU_GAME_PAUSED);
                choose("VIEW TUTORIAL");
                skip_tutorial();
                break;
            case LOSE_AND_RETRY:
                state_ticks(40);
                ASSERT_EQ(instance->state, QB_STATE_GAME);
                lose_all_life();
                ASSERT_TRUE(tick_until(qb_game_mode_is_story(c.mode) ? QB_STATE_GAME_OVER : QB_STATE_GAME_DONE, 3));
                state_ticks(20); // the game-over scene
                choose(qb_game_mode_is_story(c.mode) ? "RETRY" : "PLAY AGAIN");
                ASSERT_TRUE(tick_until(QB_STATE_GAME, 30));
                break;
            }
            ASSERT_FALSE(HasFatalFailure());
        }
        state_ticks(40);
        EXPECT_EQ(instance->state, QB_STATE_GAME) << "play goes on";
        EXPECT_EQ(games_played(), c.games);
        EXPECT_EQ(instance->profile->history_capacity - history_before, 1000u * c.games)
            << "the word history grows once for each game";
        qb_game_exit(instance);
    }
}

int music_not_playing(void)
{
    return R7F_MUSIC_STOPPED;
}

// the next entry's level, read at once instead of on the loader's threads
QB_LEVEL *load_level_now(int index, int, QB_INSTANCE *instance)
{
    return qb_load_level(index, 0, instance);
}

// A music-mode session started from the title counts once and grows the word history
// once, however the transport's buttons move it between the playlist's tracks: next,
// previous, previous on the first entry (which starts it over) and previous with a
// single level and no playlist; a new session after leaving is one more game.
TEST_F(FlowTest, AMusicSessionCountsOnceWhicheverTrackButtonsMoveIt)
{
    enum Button
    {
        PREVIOUS = 0, // the transport row's elements, left to right
        NEXT = 3,
    };
    struct Case
    {
        const char *name;
        std::vector<int> playlist;
        int first_entry;
        std::vector<Button> presses;
        int level_after;
    } cases[] = {
        {"on through every entry", {0, 1, 2}, 0, {NEXT, NEXT}, 2},
        {"back from the last entry", {2, 1, 0}, 2, {PREVIOUS, PREVIOUS}, 2},
        {"the first entry started over", {1, 2}, 0, {PREVIOUS, PREVIOUS, PREVIOUS}, 1},
        {"back and forth", {0, 1, 2}, 0, {NEXT, NEXT, PREVIOUS, NEXT, PREVIOUS, PREVIOUS, PREVIOUS, NEXT}, 1},
        {"a single level without a playlist", {}, 0, {PREVIOUS, PREVIOUS}, 2},
    };
    qb_music_mode_calls.music_state = music_not_playing;
    qb_music_mode_calls.load_level = load_level_now;
    instance->playlist = qb_create_playlist(8);
    instance->music_queue = qb_create_music_queue();
    instance->menu[QB_MENU_MUSIC_OVERLAY] = qb_create_music_overlay_menu(instance);
    R7F_GUI *transport = instance->menu[QB_MENU_MUSIC_OVERLAY];
    ASSERT_NE(transport, nullptr);
    // a click on a transport button as the mode's tick takes it
    auto press = [&](Button button) {
        instance->input_type = QB_INPUT_MOUSE;
        instance->user_input.pointer_x = static_cast<float>(transport->element[button].x + 12);
        instance->user_input.pointer_y = static_cast<float>(transport->element[button].y + 12);
        instance->user_input.select.pressed = instance->user_input.select.held = true;
        state_ticks(1);
        instance->user_input = QB_USER_INPUT{};
        state_ticks(5);
    };
    auto start_session = [&](const Case &c) {
        qb_clear_playlist(instance->playlist);
        for(int level : c.playlist)
            qb_add_level_to_playlist(instance->playlist, level);
        instance->playlist_position = c.first_entry;
        instance->game.mode = QB_MODE_MUSIC;
        instance->game.players[0].start_level = c.playlist.empty() ? 2 : c.playlist[c.first_entry];
        instance->state = QB_STATE_TITLE_TO_GAME;
        for(int i = 0; i < 200 && instance->state == QB_STATE_TITLE_TO_GAME; i++)
            state_ticks(1); // the fade of the last start runs out first
        ASSERT_EQ(instance->state, QB_STATE_MUSIC);
        state_ticks(5);
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        qb_destroy_profile(instance->profile);
        instance->profile = qb_create_profile();
        ASSERT_NO_FATAL_FAILURE(start_session(c));
        EXPECT_EQ(games_played(), 1);
        EXPECT_EQ(instance->profile->history_capacity, 1000u);
        for(Button button : c.presses)
        {
            int level_before = instance->level ? instance->level->level_index : -1;
            press(button);
            ASSERT_EQ(instance->state, QB_STATE_MUSIC);
            ASSERT_NE(instance->level, nullptr);
            if(button == NEXT)
            {
                EXPECT_NE(instance->level->level_index, level_before) << "next moves on";
            }
        }
        EXPECT_EQ(instance->level->level_index, c.level_after);
        EXPECT_EQ(games_played(), 1) << "one session, however many tracks";
        EXPECT_EQ(instance->profile->history_capacity, 1000u) << "the word history grows once a session";

        qb_game_exit(instance);
        ASSERT_NO_FATAL_FAILURE(start_session(c));
        EXPECT_EQ(games_played(), 2) << "a new session is one more game";
        EXPECT_EQ(instance->profile->history_capacity, 2000u);
        qb_game_exit(instance);
    }
}

// A story dialog whose cut-scene cannot be read does what the scene's end would:
// CONTINUE plays on, RETRY plays the level again, and GIVE UP and QUIT leave
// through the game's exit (the profile saved, the level freed) to the title, which
// fades in from black.
TEST_F(FlowTest, AStoryDialogWithoutItsSceneLeadsWhereTheSceneWould)
{
    struct Case
    {
        const char *row;
        bool lost;             // chosen on the game-over menu rather than the pause menu
        const char **missing;  // the script that cannot be read
        int end_state;
    } cases[] = {
        {"CONTINUE", false, &story.continue_script, QB_STATE_GAME},
        {"QUIT", false, &story.quit_script, QB_STATE_TITLE},
        {"RETRY", true, &story.continue_script, QB_STATE_GAME},
        {"GIVE UP", true, &story.quit_script, QB_STATE_TITLE},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.row);
        unlink(profile_path.c_str());
        instance->profile->games_played = 0;
        const char *script = *c.missing;
        *c.missing = "data/scripts/missing.script";
        ASSERT_TRUE(start(QB_MODE_STORY, 1, 0));
        state_ticks(40);
        ASSERT_EQ(instance->state, QB_STATE_GAME);
        if(c.lost)
        {
            lose_all_life();
            for(int i = 0; i < 3 && instance->state != QB_STATE_GAME_OVER; i++)
                state_ticks(1);
            ASSERT_EQ(instance->state, QB_STATE_GAME_OVER);
            state_ticks(15); // the game-over scene
        }
        else
            press_back();
        choose(c.row);
        for(int i = 0; i < 3 && instance->state != c.end_state; i++)
            state_ticks(1);
        *c.missing = script;
        EXPECT_EQ(instance->state, c.end_state);
        EXPECT_EQ(instance->cinema, nullptr);
        bool left = c.end_state == QB_STATE_TITLE;
        EXPECT_EQ(profile_saved(), left) << "leaving saves the profile";
        EXPECT_EQ(instance->level == nullptr, left) << "leaving frees the game's level";
        EXPECT_EQ(games_played(), c.lost && !left ? 2 : 1);
        if(left)
        {
            EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
            EXPECT_TRUE(instance->effects->active) << "the title fades in";
            EXPECT_FLOAT_EQ(instance->effects->from_color.a, 1.0f);
            EXPECT_FLOAT_EQ(instance->effects->to_color.a, 0.0f);
            continue;
        }
        EXPECT_EQ(instance->game.players[0].level, 1);
        if(c.lost)
        {
            EXPECT_FLOAT_EQ(instance->game.players[0].life, 100.0f) << "the level starts again";
            EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_DROP_IN);
        }
        else
            EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_STAND) << "play goes on where it stood";
        qb_game_exit(instance);
    }
}

} // namespace
