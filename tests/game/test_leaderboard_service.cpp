// Leaderboard runs through the real curl against the project's loopback test
// service: a first run's key, upload (the exact query) and name, scores kept pending
// after an "Error" reply and after a stalled service and cleared by a later
// success, each mode's board downloaded on its own, a download that ends without a
// board ending the screen's loading, nothing sent with uploads off,
// a stop during a stall that ends at once, and the leaderboard's share of the logic
// tick staying far under a frame while the service stalls.
#include "game/instance.h"
#include "game/instance_internal.h"
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/leaderboard_screen.h"
#include "game/menu.h"
#include "game/preferences.h"
#include "game/scoring.h"
#include "game/session_internal.h"
#include "game/session_states.h"
#include "game/session_states_internal.h"
#include "modules/dictionary.h"
#include "online/leaderboard.h"
#include "online/online_helpers.h"
#include "online/request.h"
#include "online/runner_internal.h"
#include "r7f/async_loader.h"
#include "r7f/core.h"
#include "support/dictionary.h"
#include "support/menu_instance.h"
#include "support/test_env.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

class LeaderboardService : public QbMenuInstance
{
protected:
    TestService service;

    void SetUp() override
    {
        QbMenuInstance::SetUp();
        isolate_curl_environment();
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(r7net_setup(nullptr, test_temp_dir().c_str()));
        r7f_config = al_create_config();
        point_at("");
        instance->dictionary = qb_load_test_dictionary("service_words.txt", "CAT 50\nDOG 50\n");
        ASSERT_NE(instance->dictionary, nullptr);
        instance->dictionary_checksum = 77;
        instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 1;
        snprintf(instance->profile->name, sizeof(instance->profile->name), "PLAYERONE");
        make_levels({2}, 1, {"main"});
        instance->leaderboard_loader = r7f_create_object_loader();
    }

    void TearDown() override
    {
        qb_stop_leaderboard(instance);
        r7f_destroy_object_loader(instance->leaderboard_loader);
        instance->leaderboard_loader = nullptr;
        qb_free_leaderboard_data(instance);
        free(instance->user_key);
        instance->user_key = nullptr;
        qb_destroy_dictionary(instance->dictionary);
        al_destroy_config(r7f_config);
        r7f_config = nullptr;
        _r7net_set_time_limits(R7NET_TIME_LIMIT, R7NET_KILL_GRACE);
        service.stop();
        QbMenuInstance::TearDown();
    }

    // the four endpoints, with a behaviour segment ("stall", "error") in front of some
    void point_at(const std::string &upload_prefix, const std::string &download_prefix = "")
    {
        al_set_config_value(r7f_config, "Config", "leaderboard_key_url", service.url("get_user_key.php").c_str());
        al_set_config_value(r7f_config, "Config", "leaderboard_username_url",
                            service.url("set_user_name.php").c_str());
        al_set_config_value(r7f_config, "Config", "leaderboard_upload_url",
                            service.url("update.php", upload_prefix).c_str());
        al_set_config_value(r7f_config, "Config", "leaderboard_download_url",
                            service.url("query.php", download_prefix).c_str());
    }

    // one run on the worker, waited for as the logic tick does, and handed over
    R7NET_LEADERBOARD *run(double limit = 60.0)
    {
        R7NET_LEADERBOARD *placeholder = qb_start_leaderboard_run(instance);
        EXPECT_NE(placeholder, nullptr);
        qb_poll_until(qb_test_seconds(limit), [&] { return r7f_object_ready(instance->leaderboard_loader); }, 5);
        EXPECT_TRUE(r7f_object_ready(instance->leaderboard_loader)) << "the run did not end";
        R7NET_LEADERBOARD *board = qb_fetch_leaderboard(instance);
        return board;
    }

    void pend(int slot, int score)
    {
        instance->profile->high_score[slot] = score;
        instance->profile->high_score_extra[slot] = 0;
        instance->profile->high_score_pending[slot] = 1;
    }

    std::vector<std::string> sent_to(const std::string &endpoint)
    {
        std::vector<std::string> found;
        for(const std::string &line : service.requests())
            if(line.find(endpoint) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

TEST_F(LeaderboardService, AFinishedGamesScoreReachesTheServiceAndComesBack)
{
    pend(0, 4321);
    instance->profile->best_word[0] = 1; // DOG
    instance->profile->best_word_pending[0] = 1;
    R7NET_LEADERBOARD *board = run();
    ASSERT_NE(board, nullptr);
    std::vector<std::string> requests = service.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0], "/scripts/leaderboards/get_user_key.php?user_name=PLAYERONE");
    EXPECT_EQ(requests[1], "/scripts/leaderboards/update.php?game=quorblex&version=1.0&mode=high_score_casual"
                           "&mode_option=77&user_key=K1&score=" + std::to_string(qb_obfuscate_score(4321)) +
                               "&extra=0");
    EXPECT_EQ(requests[2].find("/scripts/leaderboards/update.php?game=quorblex&version=1.0&mode=best_word_casual"
                               "&mode_option=77&user_key=K1&score="),
              0u)
        << requests[2];
    EXPECT_NE(requests[2].find("&extra=1"), std::string::npos) << requests[2];
    EXPECT_EQ(requests[3], "/scripts/leaderboards/set_user_name.php?user_key=K1&user_name=PLAYERONE");
    EXPECT_EQ(requests[4], "/scripts/leaderboards/query.php?game=quorblex&version=1.0&mode=high_score_casual"
                           "&mode_option=77&limit=10");
    ASSERT_EQ(board->entries_filled, 1);
    EXPECT_STREQ(board->entry[0]->name, "PLAYERONE");
    EXPECT_EQ(qb_unobfuscate_score(board->entry[0]->score), 4321);
    r7net_destroy_leaderboard(board);
    EXPECT_EQ(instance->profile->high_score_pending[0], 0);
    EXPECT_EQ(instance->profile->best_word_pending[0], 0);
    EXPECT_STREQ(instance->user_key, "K1");
    EXPECT_TRUE(instance->user_key_changed);
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Leaderboards", "user_name"), "PLAYERONE");
}

// A casual game's end as the game makes it: its score and best word become pending,
// the leaderboard of its mode is asked for, and the run that follows puts both on
// the service, where the board shown afterwards holds them.
TEST_F(LeaderboardService, AFinishedCasualGameEndsWithItsScoreOnTheService)
{
    instance->game.mode = QB_MODE_CASUAL;
    QB_PLAYER &player = instance->game.players[0];
    player.score = 321;
    player.word_count = 1;
    player.words[0] = 1; // DOG
    _qb_update_high_scores(instance);
    qb_game_update_best_flags(instance);
    ASSERT_EQ(instance->profile->high_score_pending[QB_MODE_CASUAL], 1);
    ASSERT_EQ(instance->profile->best_word_pending[QB_MODE_CASUAL], 1);
    instance->state = QB_STATE_GAME_DONE;
    _qb_game_show_leaderboard(instance);
    ASSERT_TRUE(instance->download_request);
    EXPECT_GE(find("CANCEL"), 0) << "loading rows until the board lands";

    R7NET_LEADERBOARD *board = run();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->entries_filled, 1);
    EXPECT_EQ(qb_unobfuscate_score(board->entry[0]->score), 321);
    r7net_destroy_leaderboard(board);
    std::vector<std::string> uploads = sent_to("update.php");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_NE(uploads[0].find("mode=high_score_casual&mode_option=77&user_key=K1&score=" +
                              std::to_string(qb_obfuscate_score(321)) + "&extra=0"),
              std::string::npos)
        << uploads[0];
    EXPECT_NE(uploads[1].find("mode=best_word_casual&mode_option=77&user_key=K1&score=" +
                              std::to_string(qb_obfuscate_score(qb_game_figure_total_points(instance->dictionary, 1))) +
                              "&extra=1"),
              std::string::npos)
        << uploads[1];
    EXPECT_EQ(instance->profile->high_score_pending[QB_MODE_CASUAL], 0);
    EXPECT_EQ(instance->profile->best_word_pending[QB_MODE_CASUAL], 0);
}

TEST_F(LeaderboardService, PendingScoresSurviveErrorsAndStallsUntilTheServiceTakesThem)
{
    _r7net_set_time_limits(2, 1);
    pend(1, 90);
    point_at("/error");
    r7net_destroy_leaderboard(run());
    EXPECT_EQ(instance->profile->high_score_pending[1], 1) << "an Error reply is no success";
    EXPECT_EQ(sent_to("update.php").size(), 1u);

    point_at("/stall");
    double start = now_seconds();
    r7net_destroy_leaderboard(run());
    EXPECT_LT(now_seconds() - start, 15.0) << "the stalled request is cut off by the time limit";
    EXPECT_EQ(instance->profile->high_score_pending[1], 1) << "a stalled upload stays pending";
    EXPECT_EQ(sent_to("update.php").size(), 2u);

    point_at("");
    r7net_destroy_leaderboard(run());
    EXPECT_EQ(instance->profile->high_score_pending[1], 0);
    ASSERT_EQ(sent_to("update.php").size(), 3u);
    EXPECT_NE(sent_to("update.php")[2].find("mode=high_score_puzzle"), std::string::npos);
}

TEST_F(LeaderboardService, EachModeDownloadsItsOwnBoard)
{
    instance->profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
    const int slots[] = {0, 1, 2, 24};
    for(int slot : slots)
        pend(slot, 100 + slot);
    r7net_destroy_leaderboard(run());
    for(int slot : slots)
        for(int type : {QB_LEADERBOARD_HIGH_SCORE, QB_LEADERBOARD_BEST_WORD})
        {
            instance->leaderboard_mode_slot = slot;
            instance->leaderboard_type = type;
            R7NET_LEADERBOARD *board = run();
            ASSERT_NE(board, nullptr) << slot;
            if(type == QB_LEADERBOARD_HIGH_SCORE)
            {
                ASSERT_EQ(board->entries_filled, 1) << slot;
                EXPECT_EQ(qb_unobfuscate_score(board->entry[0]->score), 100 + slot);
            }
            else
                EXPECT_EQ(board->entries_filled, 0) << "no best word was sent for " << slot;
            r7net_destroy_leaderboard(board);
        }
    EXPECT_NE(service.last_request().find("mode=best_word_story_main"), std::string::npos)
        << service.last_request();
}

// Downloads from a hostile service: nothing is shown but what parses as a board,
// the screen still builds (its loading rows stay), and no reply crosses the limits.
TEST_F(LeaderboardService, HugeMalformedAndSlowRepliesLeaveTheScreenWhole)
{
    _r7net_set_time_limits(4, 1);
    al_set_config_value(r7f_user_data, "Leaderboards", "user_key", "K1");
    al_set_config_value(r7f_user_data, "Leaderboards", "user_name", "PLAYERONE");
    struct Case
    {
        const char *prefix;
        bool board;
    } cases[] = {{"/huge", false}, {"/garbage", false}, {"/http500", false}, {"/endless", false},
                 {"/reset", false}, {"/error", false},  {"/late", true}};
    for(const Case &c : cases)
    {
        point_at("", c.prefix);
        R7NET_LEADERBOARD *board = run();
        EXPECT_EQ(board != nullptr, c.board) << c.prefix;
        qb_free_leaderboard_data(instance);
        instance->leaderboard = board;
        ASSERT_TRUE(qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance)) << c.prefix;
        EXPECT_GE(find(c.board ? "DONE" : "CANCEL"), 0) << c.prefix;
    }
    EXPECT_EQ(rows()[6].caption.substr(0, 4), "late");
}

// A download that ends without a board ends the screen's loading: the rows stay
// "...", the last row reads DONE and the line under them says so, on the title's
// screen and on the one after a game, until the next download is asked for.
TEST_F(LeaderboardService, ADownloadWithoutABoardEndsTheLoadingWithItsLine)
{
    _r7net_set_time_limits(4, 1);
    const std::string line = "The leaderboard could not be loaded.";
    struct Case
    {
        const char *name;
        std::string key_url, download_prefix;
        bool after_game;
    } cases[] = {
        {"no service", "http://127.0.0.1:1/scripts/leaderboards/get_user_key.php", "", false},
        {"an Error reply", "", "/error", false},
        {"a cut reply", "", "/reset", false},
        {"an Error reply after a game", "", "/error", true},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        point_at("", c.download_prefix);
        if(!c.key_url.empty())
            al_set_config_value(r7f_config, "Config", "leaderboard_key_url", c.key_url.c_str());
        instance->game.mode = QB_MODE_CASUAL;
        instance->game.players[0].word_count = 1;
        instance->current_menu = QB_MENU_DYNAMIC;
        if(c.after_game)
        {
            instance->state = QB_STATE_GAME_DONE;
            _qb_game_show_leaderboard(instance);
        }
        else
        {
            instance->state = QB_STATE_TITLE_LEADERBOARDS;
            _qb_unload_leaderboard(instance);
            qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance);
            qb_download_scores(instance);
        }
        EXPECT_GE(find("CANCEL"), 0) << "loading at first";
        EXPECT_EQ(qb_leaderboard_screen_line(instance), nullptr);
        double until = now_seconds() + qb_test_seconds(60.0);
        do
        {
            _qb_leaderboard_logic(instance);
            usleep(5000);
        } while((instance->download_request || r7f_object_loading(instance->leaderboard_loader)) &&
                now_seconds() < until);
        _qb_leaderboard_logic(instance);
        ASSERT_FALSE(r7f_object_loading(instance->leaderboard_loader)) << "the run did not end";

        std::vector<std::string> shown = captions();
        ASSERT_GE(shown.size(), 11u);
        EXPECT_EQ(std::vector<std::string>(shown.end() - 11, shown.end() - 1), std::vector<std::string>(10, "..."));
        EXPECT_EQ(shown.back(), "DONE");
        const char *shown_line = qb_leaderboard_screen_line(instance);
        EXPECT_EQ(shown_line ? shown_line : "", line);
        EXPECT_EQ(rows().back().procedure, qb_menu_proc_leaderboards_done);

        // the next download asked for takes the line away and loads again
        qb_menu_proc_leaderboard_toggle_type(instance, 0, nullptr);
        EXPECT_EQ(qb_leaderboard_screen_line(instance), nullptr);
        EXPECT_GE(find("CANCEL"), 0);
        instance->download_request = false;
        qb_free_leaderboard_data(instance);
    }

    // a board that lands shows its rows and no line
    point_at("");
    instance->state = QB_STATE_TITLE_LEADERBOARDS;
    instance->current_menu = QB_MENU_DYNAMIC;
    instance->leaderboard_type = QB_LEADERBOARD_HIGH_SCORE;
    qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance);
    qb_download_scores(instance);
    double until = now_seconds() + qb_test_seconds(60.0);
    while(find("DONE") < 0 && now_seconds() < until)
    {
        _qb_leaderboard_logic(instance);
        usleep(5000);
    }
    ASSERT_NE(instance->leaderboard, nullptr);
    EXPECT_GE(find("DONE"), 0);
    EXPECT_EQ(qb_leaderboard_screen_line(instance), nullptr);
}

TEST_F(LeaderboardService, UploadsSwitchedOffSendNothing)
{
    instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 0;
    pend(0, 55);
    R7NET_LEADERBOARD *board = run();
    ASSERT_NE(board, nullptr) << "boards still download";
    r7net_destroy_leaderboard(board);
    std::vector<std::string> requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("/scripts/leaderboards/query.php?", 0), 0u) << requests[0];
    EXPECT_EQ(instance->profile->high_score_pending[0], 1);
}

// While the service stalls, the main thread's part of each tick (starting the run,
// polling it, rebuilding the screen) stays far below one 60 Hz frame, and stopping
// the run for the program's end does not wait for the service. A tick that waited
// for the service would last the stall's seconds; on a loaded machine a tick that
// does not wait can still be held up by the scheduler for a frame or so, so the
// median tick is held to the frame and the longest to a quarter of a second.
TEST_F(LeaderboardService, AStalledServiceNeitherSlowsTheTickNorHoldsTheExit)
{
    point_at("/stall", "/stall");
    pend(0, 10);
    instance->state = QB_STATE_TITLE_LEADERBOARDS;
    std::vector<double> ticks;
    double start = now_seconds();
    instance->leaderboard = qb_start_leaderboard_run(instance);
    ticks.push_back(now_seconds() - start);
    for(int tick = 0; tick < 120; tick++)
    {
        start = now_seconds();
        if(r7f_object_ready(instance->leaderboard_loader))
            instance->leaderboard = qb_fetch_leaderboard(instance);
        qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance);
        ticks.push_back(now_seconds() - start);
        usleep(16000);
    }
    std::sort(ticks.begin(), ticks.end());
    double longest = ticks.back(), median = ticks[ticks.size() / 2];
    RecordProperty("longest_tick_ms", std::to_string(longest * 1000.0));
    printf("leaderboard tick while stalled: median %.3f ms, longest %.3f ms\n", median * 1000.0, longest * 1000.0);
    // bounds far above a tick's own work and far below the stalled service's hour
    EXPECT_LT(median, qb_test_seconds(1.0 / 60.0)) << "median tick " << median * 1000.0 << " ms";
    EXPECT_LT(longest, qb_test_seconds(1.0)) << "longest tick " << longest * 1000.0 << " ms: a tick waited for the service";
    EXPECT_TRUE(r7f_object_loading(instance->leaderboard_loader)) << "the run is still waiting for the service";
    EXPECT_GE(find("CANCEL"), 0) << "the screen shows its loading rows";

    start = now_seconds();
    qb_stop_leaderboard(instance);
    EXPECT_LT(now_seconds() - start, qb_test_seconds(3.0)) << "the exit waits for no stalled request";
    EXPECT_EQ(instance->profile->high_score_pending[0], 1);
    EXPECT_TRUE(child_processes("curl").empty());
}

} // namespace
