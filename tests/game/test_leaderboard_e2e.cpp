// The leaderboard and high-score screens as a player reaches them: the real program
// under Xvfb, pointed at the loopback test service, driven with real X key events.
// GAME -> LEADERBOARDS downloads the casual board the service holds (names with a
// format specifier, a trailing backslash and invalid UTF-8 among them) and shows its
// rows; DONE goes back; PROFILE -> HIGH SCORES shows the player's own bests.
#include "game/leaderboard.h"
#include "online/leaderboard.h"
#include "online/online_helpers.h"
#include "online/request.h"
#include "r7f/file.h"
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <string>
#include <vector>

namespace
{

// the letter tiles' face, darkened as rows that cannot be chosen are
bool tile_face(const int rgb[3])
{
    return std::abs(rgb[0] - 113) < 30 && std::abs(rgb[1] - 126) < 30 && std::abs(rgb[2] - 149) < 30;
}

// Pixels of tile face along the height of the first leaderboard row, left of where a
// "..." row ends: only a row of 21 cells reaches there.
int wide_row_pixels(const QB_CAPTURE &capture)
{
    int count = 0;
    int y = capture.height * 112 / 480;
    for(int x = capture.width * 190 / 854; x < capture.width * 330 / 854; x++)
    {
        int rgb[3];
        qb_capture_pixel(capture, x, y, rgb);
        count += tile_face(rgb);
    }
    return count;
}

bool logo_or_menu_drawn(const QB_CAPTURE &capture)
{
    int rgb[3];
    qb_capture_pixel(capture, capture.width / 2, capture.height / 12, rgb);
    return rgb[0] + rgb[1] + rgb[2] > 400;
}

bool wait_for_request(const TestService &service, const std::string &endpoint, size_t count, double seconds)
{
    double until = now_seconds() + seconds;
    for(;;)
    {
        size_t seen = 0;
        for(const std::string &line : service.requests())
            seen += line.find(endpoint) != std::string::npos;
        if(seen >= count)
            return true;
        if(now_seconds() > until)
            return false;
        qb_pause_ms(50);
    }
}

} // namespace

TEST(LeaderboardScreens, GameLeaderboardsShowsTheServicesCasualRowsAndProfileShowsTheBests)
{
    isolate_curl_environment();
    TestService service;
    ASSERT_TRUE(service.start());

    // the casual board of the shipped word list, filled through the client itself
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    uint32_t checksum = r7f_checksum_file((qb_build_dir() + "/data/misc/dictionary.txt").c_str());
    char option[16];
    snprintf(option, sizeof(option), "%" PRIu32, checksum);
    ASSERT_TRUE(r7net_setup(nullptr, test_temp_dir().c_str()));
    const struct
    {
        const char *name;
        int score;
    } rows[] = {{"ANN", 912}, {"%s%n%x", 640}, {"BACKSLASH\\", 333}, {"BAD\xff\xfe", 120}};
    for(const auto &row : rows)
    {
        char *key = r7net_get_new_leaderboard_user_key(service.url("get_user_key.php").c_str(), row.name);
        ASSERT_NE(key, nullptr);
        char extra[] = "0";
        ASSERT_TRUE(r7net_upload_score(service.url("update.php").c_str(), "quorblex", "1.0", "high_score_casual",
                                       option, key, qb_obfuscate_score(row.score), extra));
        free(key);
    }

    std::string data_dir = qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data";
    ASSERT_EQ(system(("mkdir -p '" + data_dir + "'").c_str()), 0);
    qb_write_file(data_dir + "/user_data.ini", "[Preferences]\nFirst Run=0\n");
    std::vector<std::string> args;
    const char *endpoints[][2] = {{"leaderboard_key_url", "get_user_key.php"},
                                  {"leaderboard_username_url", "set_user_name.php"},
                                  {"leaderboard_upload_url", "update.php"},
                                  {"leaderboard_download_url", "query.php"}};
    for(const auto &endpoint : endpoints)
        args.insert(args.end(), {"--set-config-value", "Config", endpoint[0], service.url(endpoint[1])});
    QB_RUNNING_PROGRAM run;
    ASSERT_TRUE(qb_start_e2e(&run, args)) << qb_read_file(run.out);
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0, logo_or_menu_drawn)) << qb_read_file(run.out);
    qb_pause_ms(1000);

    // GAME, then LEADERBOARDS (the third row)
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(400);
    for(int i = 0; i < 3; i++)
        qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    ASSERT_TRUE(wait_for_request(service, "query.php", 1, 60.0)) << qb_read_file(run.out);
    bool shown = qb_e2e_wait_for(&run, 20.0, [](const QB_CAPTURE &c) { return wide_row_pixels(c) > 40; });
    QB_CAPTURE board = qb_keep_screenshot(run.x, qb_e2e_window(&run), "leaderboard_casual");
    EXPECT_TRUE(shown) << "the casual rows are drawn (" << wide_row_pixels(board) << " face pixels)";
    std::vector<std::string> requests = service.requests();
    EXPECT_NE(requests.back().find("mode=high_score_casual&mode_option=" + std::string(option) + "&limit=10"),
              std::string::npos)
        << requests.back();

    // DONE (Escape) goes back to the game menu; PROFILE, then HIGH SCORES
    qb_xtest_key(run.x, XK_Escape);
    qb_pause_ms(400);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(400);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    bool left_board = qb_e2e_wait_for(&run, 10.0, [](const QB_CAPTURE &c) { return wide_row_pixels(c) < 10; });
    QB_CAPTURE bests = qb_keep_screenshot(run.x, qb_e2e_window(&run), "high_scores");
    EXPECT_TRUE(left_board);
    EXPECT_GT(qb_capture_difference(bests, board), 0.01);

    qb_close_through_exit_dialog(run.x, qb_e2e_window(&run));
    int status = qb_e2e_wait_for_exit(&run, 40.0);
    qb_e2e_finish(&run);
    service.stop();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << qb_read_file(run.out);
    // the key the service issued is kept for later starts, and never printed
    std::string user_data = qb_read_file(data_dir + "/user_data.ini");
    EXPECT_NE(user_data.find("user_key=K5"), std::string::npos) << user_data;
    EXPECT_NE(user_data.find("user_name=GUEST"), std::string::npos) << user_data;
    EXPECT_EQ(qb_read_file(run.out).find("K5"), std::string::npos);
}
