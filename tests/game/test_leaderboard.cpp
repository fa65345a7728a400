// Leaderboard runs with a scripted service in place of curl: the order and exact
// queries of a run, what keeps a score pending, what the switched-off upload
// preference holds back, and a threaded run whose results reach the profile only
// after the hand-over while the main thread goes on changing the profile.
#include "game/instance.h"
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/preferences.h"
#include "game/scoring.h"
#include "modules/dictionary.h"
#include "online/leaderboard.h"
#include "online/request.h"
#include "r7f/async_loader.h"
#include "r7f/core.h"
#include "support/dictionary.h"
#include "support/menu_instance.h"
#include "support/test_env.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const char *const words = "CAT 50\n"
                          "DOG 50\n"
                          "JAZZ 10\n";

// What the scripted service answers per endpoint; a missing answer is no reply.
struct Script
{
    std::mutex lock;
    std::vector<std::string> urls;
    std::string key = "OK\r\n\r\n\tstatus: new\r\n\r\n\tuser_key: K1\r\n\r\n";
    std::string name = "ack";
    std::string update = "ack";
    std::string query = "OK\r\n\r\n\tname: ANN\r\n\tscore: 2038\r\n\textra: 0\r\n\r\n";
    bool reply = true;
    std::atomic<bool> hold{false}; // the service keeps the next request waiting
} *script = nullptr;

char *scripted_runner(const char *url)
{
    qb_poll_until(qb_test_seconds(60.0), [] { return !script->hold.load(); }, 1); // a failed test may never let go
    std::lock_guard<std::mutex> guard(script->lock);
    script->urls.push_back(url);
    std::string u = url;
    const std::string *answer = u.find("get_user_key") != std::string::npos    ? &script->key
                                : u.find("set_user_name") != std::string::npos ? &script->name
                                : u.find("update") != std::string::npos        ? &script->update
                                                                               : &script->query;
    return script->reply ? strdup(answer->c_str()) : nullptr;
}

const std::string base = "http://lb.test/";

class LeaderboardRun : public QbMenuInstance
{
protected:
    Script service;

    void SetUp() override
    {
        QbMenuInstance::SetUp();
        script = &service;
        r7net_setup(scripted_runner, nullptr);
        r7f_config = al_create_config();
        set_endpoint("leaderboard_key_url", "get_user_key.php");
        set_endpoint("leaderboard_username_url", "set_user_name.php");
        set_endpoint("leaderboard_upload_url", "update.php");
        set_endpoint("leaderboard_download_url", "query.php");
        instance->dictionary = qb_load_test_dictionary("leaderboard_words.txt", words);
        ASSERT_NE(instance->dictionary, nullptr);
        instance->dictionary_checksum = 4000000000u;
        instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 1;
        snprintf(instance->profile->name, sizeof(instance->profile->name), "Zo\xc3\xab & Co");
        make_levels({2}, 1, {"main"});
    }

    void TearDown() override
    {
        qb_free_leaderboard_data(instance);
        free(instance->user_key);
        instance->user_key = nullptr;
        qb_destroy_dictionary(instance->dictionary);
        al_destroy_config(r7f_config);
        r7f_config = nullptr;
        r7net_setup(nullptr, nullptr);
        script = nullptr;
        QbMenuInstance::TearDown();
    }

    void set_endpoint(const char *key, const char *endpoint)
    {
        al_set_config_value(r7f_config, "Config", key, (base + endpoint).c_str());
    }

    // one whole run on this thread: prepared, run, its results applied
    R7NET_LEADERBOARD *run()
    {
        QB_LEADERBOARD_RUN *record = _qb_prepare_leaderboard_run(instance);
        EXPECT_NE(record, nullptr);
        R7NET_LEADERBOARD *board = _qb_run_leaderboard(record);
        _qb_apply_leaderboard_run(instance, record);
        _qb_destroy_leaderboard_run(record);
        return board;
    }

    std::vector<std::string> urls()
    {
        std::lock_guard<std::mutex> guard(service.lock);
        return service.urls;
    }

    void pend_high_score(int slot, int score, int extra = 0)
    {
        instance->profile->high_score[slot] = score;
        instance->profile->high_score_extra[slot] = extra;
        instance->profile->high_score_pending[slot] = 1;
    }

    void pend_best_word(int slot, int index)
    {
        instance->profile->best_word[slot] = index;
        instance->profile->best_word_pending[slot] = 1;
    }

    std::string user_data(const char *key)
    {
        const char *value = al_get_config_value(r7f_user_data, "Leaderboards", key);
        return value ? value : "(none)";
    }
};

TEST(LeaderboardScores, TheScrambleIsIncreasingAndExactlyReversedOnGameScores)
{
    const int scores[] = {0, 1, 2, 15, 999, 123456, 5000000, QB_OBFUSCATE_MAX - 1, QB_OBFUSCATE_MAX};
    int previous = -1;
    for(int score : scores)
    {
        int scrambled = qb_obfuscate_score(score);
        EXPECT_GE(scrambled, 0) << score;
        EXPECT_GT(scrambled, previous) << score;
        EXPECT_NE(scrambled, score) << score;
        EXPECT_EQ(qb_unobfuscate_score(scrambled), score) << score;
        previous = scrambled;
    }
    // outside the game's scores both directions leave the value alone
    for(int value : {-1, -5, INT_MIN, QB_OBFUSCATE_MAX + 1, INT_MAX})
        EXPECT_EQ(qb_obfuscate_score(value), value) << value;
    for(int value : {-1, INT_MIN, 0, 1000, qb_obfuscate_score(7) + 1})
        EXPECT_EQ(qb_unobfuscate_score(value), value) << value;
}

TEST_F(LeaderboardRun, BoardNamesFollowTheModeSlot)
{
    instance->level_list->stories[0].name = "main";
    struct Case
    {
        int slot;
        const char *prefix;
        const char *name; // null: no board
    } cases[] = {
        {0, "high_score_", "high_score_casual"},   {1, "best_word_", "best_word_puzzle"},
        {2, "high_score_", "high_score_guru"},     {24, "best_word_", "best_word_story_main"},
        {25, "high_score_", "high_score_story_none"}, {63, "best_word_", "best_word_story_none"},
        {3, "high_score_", nullptr},               {23, "best_word_", nullptr},
        {-1, "high_score_", nullptr},              {64, "high_score_", nullptr},
    };
    for(const Case &c : cases)
    {
        char buffer[QB_LEADERBOARD_NAME_SIZE] = "untouched";
        EXPECT_EQ(_qb_get_mode_name(instance, buffer, c.prefix, c.slot), c.name != nullptr) << c.slot;
        EXPECT_STREQ(buffer, c.name ? c.name : "untouched") << c.slot;
    }
    // a story without a name, or one whose name does not fit, has no board
    char buffer[QB_LEADERBOARD_NAME_SIZE] = "untouched";
    instance->level_list->stories[0].name = nullptr;
    EXPECT_FALSE(_qb_get_mode_name(instance, buffer, "high_score_", 24));
    std::string long_name(250, 'x');
    instance->level_list->stories[0].name = long_name.c_str();
    EXPECT_FALSE(_qb_get_mode_name(instance, buffer, "high_score_", 24));
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(LeaderboardRun, AFirstRunGetsAKeyUploadsNamesAndDownloadsInOrder)
{
    pend_high_score(0, 1234);
    pend_high_score(1, 50, 3);
    pend_best_word(0, 2); // JAZZ
    R7NET_LEADERBOARD *board = run();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->entries_filled, 1);
    EXPECT_STREQ(board->entry[0]->name, "ANN");
    r7net_destroy_leaderboard(board);

    const std::string option = "&mode_option=4000000000";
    const std::string jazz = std::to_string(qb_obfuscate_score(qb_game_figure_total_points(instance->dictionary, 2)));
    std::vector<std::string> expected = {
        base + "get_user_key.php?user_name=Zo%C3%AB%20%26%20Co",
        base + "update.php?game=quorblex&version=1.0&mode=high_score_casual" + option + "&user_key=K1&score=" +
            std::to_string(qb_obfuscate_score(1234)) + "&extra=0",
        base + "update.php?game=quorblex&version=1.0&mode=high_score_puzzle" + option + "&user_key=K1&score=" +
            std::to_string(qb_obfuscate_score(50)) + "&extra=3",
        base + "update.php?game=quorblex&version=1.0&mode=best_word_casual" + option + "&user_key=K1&score=" + jazz +
            "&extra=2",
        base + "set_user_name.php?user_key=K1&user_name=Zo%C3%AB%20%26%20Co",
        base + "query.php?game=quorblex&version=1.0&mode=high_score_casual" + option + "&limit=10",
    };
    EXPECT_EQ(urls(), expected);
    // applied on this thread: the key waits for the next tick to be saved
    ASSERT_NE(instance->user_key, nullptr);
    EXPECT_STREQ(instance->user_key, "K1");
    EXPECT_TRUE(instance->user_key_changed);
    EXPECT_EQ(user_data("user_name"), "Zo\xc3\xab & Co");
    EXPECT_EQ(instance->profile->high_score_pending[0], 0);
    EXPECT_EQ(instance->profile->high_score_pending[1], 0);
    EXPECT_EQ(instance->profile->best_word_pending[0], 0);

    // the next run holds the key and the name: only the download
    service.urls.clear();
    r7net_destroy_leaderboard(run());
    ASSERT_EQ(urls().size(), 1u);
    EXPECT_NE(urls()[0].find("query.php"), std::string::npos);
}

TEST_F(LeaderboardRun, AFailedUploadOrNameChangeKeepsWhatWasNotTaken)
{
    al_set_config_value(r7f_user_data, "Leaderboards", "user_key", "K9");
    struct Case
    {
        const char *what;
        const char *update, *name; // null: no reply
        bool high_pending, name_stored, board;
    } cases[] = {
        {"upload refused", "Error: nope", "ack", true, true, true},
        {"no reply to the upload", nullptr, "ack", true, true, true},
        {"upload taken, name refused", "ack", "Error: taken", false, false, false},
        {"upload taken, garbage to the name", "ack", "nope\n", false, false, false},
    };
    for(const Case &c : cases)
    {
        pend_high_score(2, 77);
        al_remove_config_key(r7f_user_data, "Leaderboards", "user_name");
        service.update = c.update ? c.update : "";
        service.name = c.name ? c.name : "";
        service.reply = true;
        if(!c.update)
            service.update = "\x01"; // not a reply of any form
        R7NET_LEADERBOARD *board = run();
        EXPECT_EQ(board != nullptr, c.board) << c.what;
        r7net_destroy_leaderboard(board);
        EXPECT_EQ(instance->profile->high_score_pending[2], c.high_pending ? 1 : 0) << c.what;
        EXPECT_EQ(user_data("user_name") != "(none)", c.name_stored) << c.what;
        EXPECT_FALSE(instance->user_key_changed) << c.what;
    }
    // nothing answers at all: everything stays, no board
    pend_high_score(2, 78);
    service.reply = false;
    EXPECT_EQ(run(), nullptr);
    EXPECT_EQ(instance->profile->high_score_pending[2], 1);
}

TEST_F(LeaderboardRun, UploadsSwitchedOffSendNothingButTheDownload)
{
    instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 0;
    pend_high_score(0, 500);
    pend_best_word(1, 0);
    r7net_destroy_leaderboard(run());
    ASSERT_EQ(urls().size(), 1u) << "no key, upload or name request";
    EXPECT_EQ(urls()[0].rfind(base + "query.php?", 0), 0u) << urls()[0];
    EXPECT_EQ(instance->user_key, nullptr);
    EXPECT_EQ(instance->profile->high_score_pending[0], 1);
    EXPECT_EQ(instance->profile->best_word_pending[1], 1);
    EXPECT_EQ(user_data("user_name"), "(none)");
}

TEST_F(LeaderboardRun, MissingEndpointsAndStoredNamesCutTheRunShort)
{
    al_set_config_value(r7f_user_data, "Leaderboards", "user_key", "K2");
    al_set_config_value(r7f_user_data, "Leaderboards", "user_name", instance->profile->name);
    // the stored name is the profile's: no name request
    r7net_destroy_leaderboard(run());
    EXPECT_EQ(urls().size(), 1u);

    // scores pending without an upload address: the name is tried, nothing downloaded
    al_remove_config_key(r7f_user_data, "Leaderboards", "user_name");
    al_remove_config_key(r7f_config, "Config", "leaderboard_upload_url");
    service.urls.clear();
    pend_high_score(0, 10);
    EXPECT_EQ(run(), nullptr);
    ASSERT_EQ(urls().size(), 1u);
    EXPECT_NE(urls()[0].find("set_user_name.php"), std::string::npos);
    EXPECT_EQ(instance->profile->high_score_pending[0], 1);

    // no key and no key address: no request at all
    free(instance->user_key);
    instance->user_key = nullptr;
    al_remove_config_key(r7f_user_data, "Leaderboards", "user_key");
    al_remove_config_key(r7f_config, "Config", "leaderboard_key_url");
    service.urls.clear();
    EXPECT_EQ(run(), nullptr);
    EXPECT_TRUE(urls().empty());
}

TEST_F(LeaderboardRun, ABestWordOutsideTheDictionaryIsDroppedUnsent)
{
    al_set_config_value(r7f_user_data, "Leaderboards", "user_key", "K3");
    pend_best_word(0, 3);  // one past the last word
    pend_best_word(1, -2);
    pend_best_word(5, 1);  // a slot without board is never sent and never cleared
    r7net_destroy_leaderboard(run());
    for(const std::string &url : urls())
        EXPECT_EQ(url.find("update.php"), std::string::npos) << url;
    EXPECT_EQ(instance->profile->best_word_pending[0], 0);
    EXPECT_EQ(instance->profile->best_word_pending[1], 0);
    EXPECT_EQ(instance->profile->best_word_pending[5], 1);
}

// The run goes on the worker while the main thread keeps playing: a better score
// made meanwhile stays pending for the next run, the one sent is cleared.
TEST_F(LeaderboardRun, AThreadedRunHandsItsResultsOverOnlyAtTheFetch)
{
    instance->leaderboard_loader = r7f_create_object_loader();
    ASSERT_NE(instance->leaderboard_loader, nullptr);
    pend_high_score(0, 100);
    pend_high_score(1, 40);
    service.hold = true;
    R7NET_LEADERBOARD *placeholder = qb_start_leaderboard_run(instance);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->entry_count, 10);
    EXPECT_EQ(placeholder->entries_filled, 0);
    instance->leaderboard = placeholder;
    // the main thread changes what the run copied
    pend_high_score(0, 300);
    snprintf(instance->profile->name, sizeof(instance->profile->name), "RENAMED");
    al_set_config_value(r7f_config, "Config", "leaderboard_upload_url", "http://elsewhere/");
    _qb_unload_leaderboard(instance); // a loading run keeps its placeholder
    EXPECT_EQ(instance->leaderboard, placeholder);
    service.hold = false;
    qb_poll_until(qb_test_seconds(5.0), [&] { return r7f_object_ready(instance->leaderboard_loader); }, 1);
    ASSERT_TRUE(r7f_object_ready(instance->leaderboard_loader));
    EXPECT_EQ(instance->user_key, nullptr) << "nothing is applied before the fetch";
    instance->leaderboard = qb_fetch_leaderboard(instance);
    ASSERT_NE(instance->leaderboard, nullptr);
    EXPECT_EQ(instance->leaderboard->entries_filled, 1);
    EXPECT_EQ(instance->leaderboard_run, nullptr);

    EXPECT_STREQ(instance->user_key, "K1");
    EXPECT_EQ(instance->profile->high_score_pending[0], 1) << "300 was made after 100 was sent";
    EXPECT_EQ(instance->profile->high_score_pending[1], 0);
    EXPECT_EQ(user_data("user_name"), "Zo\xc3\xab & Co") << "the name the service took";
    for(const std::string &url : urls())
        EXPECT_EQ(url.find("elsewhere"), std::string::npos) << url;
    r7f_destroy_object_loader(instance->leaderboard_loader);
    instance->leaderboard_loader = nullptr;
}

// Ending the program during a run: the run stops before its next request and what
// it achieved is kept.
TEST_F(LeaderboardRun, StoppingARunKeepsWhatItSentAndSendsNoMore)
{
    instance->leaderboard_loader = r7f_create_object_loader();
    ASSERT_NE(instance->leaderboard_loader, nullptr);
    al_set_config_value(r7f_user_data, "Leaderboards", "user_key", "K4");
    pend_high_score(0, 100);
    pend_high_score(1, 40);
    service.hold = true;
    instance->leaderboard = qb_start_leaderboard_run(instance);
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        service.hold = false;
    });
    // the stop flag is raised before the held first upload goes on
    qb_stop_leaderboard(instance);
    release.join();
    EXPECT_FALSE(r7f_object_loading(instance->leaderboard_loader));
    EXPECT_EQ(instance->leaderboard_run, nullptr);
    EXPECT_LE(urls().size(), 1u) << "no request after the stop";
    EXPECT_EQ(instance->profile->high_score_pending[1], 1);
    r7f_destroy_object_loader(instance->leaderboard_loader);
    instance->leaderboard_loader = nullptr;
}

// A run that ends between two ticks, right before the program ends: no tick takes
// its key over, so the exit must write it, or the next start asks for a new one.
TEST_F(LeaderboardRun, AKeyFromARunThatEndsJustBeforeTheExitIsInTheSavedUserData)
{
    const std::string saved = qb_scratch_dir() + "/exit_user_data.ini";
    unlink(saved.c_str());
    snprintf(r7f_user_data_filename, sizeof(r7f_user_data_filename), "%s", saved.c_str());
    r7f_data_path = al_create_path_for_directory(qb_scratch_dir().c_str()); // where the profile goes
    instance->leaderboard_loader = r7f_create_object_loader();
    ASSERT_NE(instance->leaderboard_loader, nullptr);
    instance->leaderboard = qb_start_leaderboard_run(instance);
    qb_poll_until(qb_test_seconds(30.0), [&] { return r7f_object_ready(instance->leaderboard_loader); }, 1);
    ASSERT_TRUE(r7f_object_ready(instance->leaderboard_loader)) << "the run did not end";
    ASSERT_EQ(instance->user_key, nullptr) << "no tick has taken the run over";

    qb_exit(instance);
    r7f_save_user_data(); // as the framework's finish does after the game's exit
    r7f_user_data_filename[0] = '\0';
    al_destroy_path(r7f_data_path);
    r7f_data_path = nullptr;
    std::string text = qb_read_file(saved);
    EXPECT_NE(text.find("user_key=K1"), std::string::npos) << text;
    EXPECT_NE(text.find("user_name=Zo\xc3\xab & Co"), std::string::npos) << text;
}

} // namespace
