// The leaderboards as a player meets them: the real program under Xvfb, pointed at
// the loopback test service, driven with real X key and mouse events.
// GAME -> LEADERBOARDS downloads the casual board the service holds (names with a
// format specifier, a trailing backslash and invalid UTF-8 among them) and shows its
// rows; DONE goes back; PROFILE -> HIGH SCORES shows the player's own bests. A casual
// game played from the menus ends with its score on the service and nothing left
// pending, and a key the service issued to a run that the exit cuts short is kept.
// With no service, or one that answers "Error", the screen ends its loading with
// DONE and the line saying that the board could not be loaded.
#include "game/leaderboard.h"
#include "online/leaderboard.h"
#include "online/online_helpers.h"
#include "online/request.h"
#include "r7f/file.h"
#include "support/play_e2e.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <string>
#include <vector>

namespace
{

constexpr int LAST_ROW_Y = 448; // the leaderboard's DONE or CANCEL row, in 480 lines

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

// White pixels of the description line under the leaderboard's rows.
int description_line_pixels(const QB_CAPTURE &capture)
{
    int count = 0;
    for(int y = capture.height * 440 / 480; y < capture.height * 476 / 480; y++)
        for(int x = capture.width * 240 / 854; x < capture.width * 620 / 854; x++)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            count += rgb[0] > 235 && rgb[1] > 235 && rgb[2] > 235;
        }
    return count;
}

// Tile face along the last row where only the six cells of CANCEL reach, not the
// four of DONE.
int cancel_only_pixels(const QB_CAPTURE &capture)
{
    int count = 0;
    int y = capture.height * LAST_ROW_Y / 480;
    for(int x = capture.width * 357 / 854; x < capture.width * 377 / 854; x++)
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

// the four endpoint settings, all at the service; a prefix puts a path segment
// (an answer of the service) in front of the upload endpoint
std::vector<std::string> service_arguments(const TestService &service, const std::string &upload_prefix = "")
{
    const struct
    {
        const char *key, *endpoint, *prefix;
    } endpoints[] = {{"leaderboard_key_url", "get_user_key.php", ""},
                     {"leaderboard_username_url", "set_user_name.php", ""},
                     {"leaderboard_upload_url", "update.php", upload_prefix.c_str()},
                     {"leaderboard_download_url", "query.php", ""}};
    std::vector<std::string> args;
    for(const auto &endpoint : endpoints)
        args.insert(args.end(),
                    {"--set-config-value", "Config", endpoint.key, service.url(endpoint.endpoint, endpoint.prefix)});
    return args;
}

// the four endpoint settings at a loopback port where nothing listens
std::vector<std::string> no_service_arguments()
{
    std::vector<std::string> args;
    for(const char *key : {"leaderboard_key_url", "leaderboard_username_url", "leaderboard_upload_url",
                           "leaderboard_download_url"})
        args.insert(args.end(), {"--set-config-value", "Config", key, "http://127.0.0.1:1/scripts/x.php"});
    return args;
}

// the lighter face of the row under the pointer
bool selected_tile_face(const int rgb[3])
{
    return std::abs(rgb[0] - 151) < 30 && std::abs(rgb[1] - 171) < 30 && std::abs(rgb[2] - 206) < 30;
}

// the middle tiles of the leaderboard's ten rows, each of them "..." or longer
int row_tiles(const QB_CAPTURE &capture)
{
    int count = 0;
    for(int row = 0; row < 10; row++)
    {
        int rgb[3];
        qb_capture_pixel(capture, capture.width * 427 / 854, capture.height * (112 + 32 * row) / 480, rgb);
        count += tile_face(rgb) || selected_tile_face(rgb);
    }
    return count;
}

// the leaderboard screen that gave up: ten rows of "...", DONE, and its line
bool board_given_up(const QB_CAPTURE &capture)
{
    return row_tiles(capture) == 10 && wide_row_pixels(capture) == 0 && cancel_only_pixels(capture) == 0 &&
           description_line_pixels(capture) > 150;
}

std::string checksum_text(const std::string &dictionary)
{
    char text[16];
    snprintf(text, sizeof(text), "%" PRIu32, r7f_checksum_file(dictionary.c_str()));
    return text;
}

// GAME, then LEADERBOARDS (the third row)
void open_leaderboards(QB_RUNNING_PROGRAM *run)
{
    qb_e2e_choose_row(run, 1);
    qb_e2e_choose_row(run, 3);
}

// Sends a key and waits until the program has drawn two new pictures of its animated
// screen, so that a tick has taken the key before the next one comes: keys that land
// in one tick of a slow build count as one press.
bool key_taken(QB_RUNNING_PROGRAM *run, KeySym key)
{
    QB_CAPTURE last = qb_capture_window(run->x, qb_e2e_window(run));
    qb_xtest_key(run->x, key);
    int frames = 0;
    return qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [&](const QB_CAPTURE &c) {
        if(qb_capture_difference(c, last) > 0.0)
        {
            frames++;
            last = c;
        }
        return frames >= 2;
    });
}

// GAME, then LEADERBOARDS (the third row), each key taken before the next
bool open_leaderboards_key_by_key(QB_RUNNING_PROGRAM *run)
{
    for(KeySym key : {XK_Down, XK_Return, XK_Down, XK_Down, XK_Down, XK_Return})
        if(!key_taken(run, key))
            return false;
    return true;
}

std::string request_with(const TestService &service, const std::string &part)
{
    for(const std::string &line : service.requests())
        if(line.find(part) != std::string::npos)
            return line;
    return "";
}

// Ten words end a casual game. Each is three hops and a click on the character's
// own tile; the words go along row 3 to the right and back along row 2, so every
// hop is to a neighbour whose letter has been refilled since the last word.
void make_ten_words(QB_RUNNING_PROGRAM *run)
{
    const int paths[2][3][2] = {{{4, 3}, {5, 3}, {6, 3}}, {{6, 2}, {5, 2}, {4, 2}}};
    for(int word = 0; word < 10; word++)
    {
        const int(*path)[2] = paths[word % 2];
        for(int step = 0; step < 3; step++)
        {
            int column = path[step][0], row = path[step][1];
            ASSERT_TRUE(qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW,
                                        [&](const QB_CAPTURE &c) { return !qb_e2e_tile_empty(c, column, row); }))
                << "no letter on " << column << ", " << row;
            ASSERT_TRUE(qb_e2e_hop_onto(run, column, row)) << "no hop onto " << column << ", " << row;
        }
        ASSERT_TRUE(qb_e2e_trade_word(run, path[2][0], path[2][1])) << "word " << word + 1 << " was not taken";
    }
}

// From the title: CASUAL, START GAME, and ten words once the board's letters have
// fallen into place and the character's reach has widened.
void play_ten_word_casual_game(QB_RUNNING_PROGRAM *run)
{
    qb_e2e_open_game_type(run, 2); // CASUAL
    qb_e2e_choose_row(run, 2);     // START GAME
    ASSERT_TRUE(qb_e2e_await(run, "the casual board", 30.0, qb_e2e_board_shown)) << qb_read_file(run->out);
    ASSERT_TRUE(qb_e2e_await(run, "the first word's first tile within reach", 10.0,
                             [](const QB_CAPTURE &c) { return qb_e2e_tile_reachable(c, 4, 3); }));
    make_ten_words(run);
    if(::testing::Test::HasFatalFailure())
        qb_keep_screenshot(run->x, qb_e2e_window(run), "casual_words_not_made");
}

void end_through_exit_dialog(QB_RUNNING_PROGRAM *run)
{
    qb_send_close_request(run->x, qb_e2e_window(run));
    ASSERT_TRUE(qb_e2e_await(run, "the exit question", 10.0, qb_e2e_menu_shown));
    qb_e2e_choose_row(run, 1); // EXIT TO OS
    int status = qb_e2e_wait_for_exit(run, 40.0 * QB_E2E_SLOW);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << qb_read_file(run->out);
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
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_start_e2e(&run, service_arguments(service))) << qb_read_file(run.out);
    ASSERT_TRUE(qb_e2e_await(&run, "the main menu", 30.0, [](const QB_CAPTURE &c) {
        return logo_or_menu_drawn(c) && qb_e2e_menu_shown(c);
    })) << qb_read_file(run.out);

    open_leaderboards(&run);
    ASSERT_TRUE(wait_for_request(service, "query.php", 1, qb_test_seconds(60.0))) << qb_read_file(run.out);
    bool shown = qb_e2e_wait_for(&run, qb_test_seconds(20.0), [](const QB_CAPTURE &c) { return wide_row_pixels(c) > 40; });
    QB_CAPTURE board = qb_keep_screenshot(run.x, qb_e2e_window(&run), "leaderboard_casual");
    EXPECT_TRUE(shown) << "the casual rows are drawn (" << wide_row_pixels(board) << " face pixels)";
    std::vector<std::string> requests = service.requests();
    EXPECT_NE(requests.back().find("mode=high_score_casual&mode_option=" + std::string(option) + "&limit=10"),
              std::string::npos)
        << requests.back();

    // DONE (Escape) goes back to the game menu; PROFILE, then HIGH SCORES
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(&run, "the game menu under the logo after DONE", 10.0, [](const QB_CAPTURE &c) {
        return qb_e2e_logo_shown(c) && qb_e2e_menu_shown(c);
    }));
    qb_e2e_choose_row(&run, 2);
    qb_e2e_choose_row(&run, 1);
    bool left_board = qb_e2e_wait_for(&run, qb_test_seconds(10.0), [](const QB_CAPTURE &c) { return wide_row_pixels(c) < 10; });
    QB_CAPTURE bests = qb_keep_screenshot(run.x, qb_e2e_window(&run), "high_scores");
    EXPECT_TRUE(left_board);
    EXPECT_GT(qb_capture_difference(bests, board), 0.01);

    qb_send_close_request(run.x, qb_e2e_window(&run));
    EXPECT_TRUE(qb_e2e_await(&run, "the exit question", 10.0, qb_e2e_menu_shown));
    qb_e2e_choose_row(&run, 1); // EXIT TO OS
    int status = qb_e2e_wait_for_exit(&run, 40.0 * QB_E2E_SLOW);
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

// Names that are no well-formed UTF-8, one with a code point above U+10FFFF among
// them, as a hostile service may send them: the screen shows their rows, the program
// goes on answering, ends with status 0 when closed, and keeps the key it was issued.
TEST(LeaderboardScreens, NamesThatAreNoUtf8KeepTheProgramDrawingAndAnswering)
{
    isolate_curl_environment();
    TestService service;
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    std::string option = checksum_text(qb_build_dir() + "/data/misc/dictionary.txt");
    ASSERT_TRUE(r7net_setup(nullptr, test_temp_dir().c_str()));
    const std::string names[] = {"\xf4\x90\x80\x80hi", "\xf4\x8f\xbf\xbf\xf4\x90\x80\x80", std::string(40, '\x80'),
                                 "\xed\xa0\x80\xc0\xaf" "A\xe2\x82", "\\\xf4\x90\x80\x80"};
    int score = 900;
    for(const std::string &name : names)
    {
        char *key = r7net_get_new_leaderboard_user_key(service.url("get_user_key.php").c_str(), name.c_str());
        ASSERT_NE(key, nullptr);
        char extra[] = "0";
        ASSERT_TRUE(r7net_upload_score(service.url("update.php").c_str(), "quorblex", "1.0", "high_score_casual",
                                       option.c_str(), key, qb_obfuscate_score(score -= 100), extra));
        free(key);
    }
    // the service hands the names back byte for byte
    R7NET_LEADERBOARD *check = r7net_get_leaderboard(service.url("query.php").c_str(), "quorblex", "1.0",
                                                     "high_score_casual", option.c_str(), 10, false);
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(check->entries_filled, 5);
    EXPECT_EQ(std::string(check->entry[0]->name), names[0]);
    r7net_destroy_leaderboard(check);

    qb_e2e_prepare_home();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, "", service_arguments(service))) << qb_read_file(run.out);
    ASSERT_TRUE(open_leaderboards_key_by_key(&run)) << "the title stopped drawing";
    ASSERT_TRUE(wait_for_request(service, "query.php", 2, 60.0 * QB_E2E_SLOW)) << "the program's download";
    bool shown =
        qb_e2e_wait_for(&run, 20.0 * QB_E2E_SLOW, [](const QB_CAPTURE &c) { return wide_row_pixels(c) > 40; });
    QB_CAPTURE board = qb_keep_screenshot(run.x, qb_e2e_window(&run), "leaderboard_hostile_names");
    EXPECT_TRUE(shown) << "the rows are drawn (" << wide_row_pixels(board) << " face pixels)";

    // the window still answers: its close request opens the exit question, and EXIT TO OS ends it
    end_through_exit_dialog(&run);
    service.stop();
    std::string user_data = qb_read_file(qb_e2e_data_home() + "/user_data.ini");
    EXPECT_NE(user_data.find("user_key=K6"), std::string::npos) << user_data;
}

TEST(LeaderboardScreens, ACasualGamePlayedFromTheMenusEndsWithItsScoreOnTheService)
{
    isolate_curl_environment();
    TestService service;
    ASSERT_TRUE(service.start());
    std::string tree = qb_e2e_word_tree("casual_words", qb_e2e_every_three_tile_word());
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home("Upload Scores=1\n");
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree, service_arguments(service))) << qb_read_file(run.out);

    play_ten_word_casual_game(&run);
    ASSERT_FALSE(HasFatalFailure());

    // the end of the game uploads, then the casual board comes down with the new row
    ASSERT_TRUE(wait_for_request(service, "query.php", 1, 60.0 * QB_E2E_SLOW)) << qb_read_file(run.out);
    bool shown = qb_e2e_wait_for(&run, 20.0 * QB_E2E_SLOW, [](const QB_CAPTURE &c) { return wide_row_pixels(c) > 40; });
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "casual_game_on_leaderboard");
    EXPECT_TRUE(shown) << "the board with the game's row is drawn";
    end_through_exit_dialog(&run);

    std::string profile = qb_read_file(qb_e2e_profile_path());
    ASSERT_GE(profile.size(), QB_E2E_PROFILE_SIZE);
    uint32_t words = qb_e2e_get_u32(profile, 272);
    ASSERT_EQ(words, 10u) << "ten words end a casual game";
    const size_t casual = 0, high_score = QB_E2E_HIGH_SCORES + 4 * size_t(words) + 9 * casual;
    const size_t best_word = QB_E2E_BEST_WORDS + 4 * size_t(words) + 9 * casual;
    int32_t score = int32_t(qb_e2e_get_u32(profile, high_score));
    EXPECT_GT(score, 0);
    EXPECT_EQ(profile[high_score + 8], 0) << "the uploaded high score is no longer pending";
    EXPECT_EQ(profile[best_word + 8], 0) << "the uploaded best word is no longer pending";

    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    std::string option = checksum_text(tree + "/data/misc/dictionary.txt");
    EXPECT_EQ(request_with(service, "mode=high_score_casual&mode_option=" + option + "&user_key="),
              "/scripts/leaderboards/update.php?game=quorblex&version=1.0&mode=high_score_casual&mode_option=" +
                  option + "&user_key=K1&score=" + std::to_string(qb_obfuscate_score(score)) + "&extra=0");
    std::string best = request_with(service, "mode=best_word_casual&mode_option=" + option + "&user_key=K1&score=");
    EXPECT_NE(best.find("&extra=" + std::to_string(qb_e2e_get_u32(profile, best_word))), std::string::npos) << best;

    // what the service holds: the player's row with the game's score
    ASSERT_TRUE(r7net_setup(nullptr, test_temp_dir().c_str()));
    R7NET_LEADERBOARD *board = r7net_get_leaderboard(service.url("query.php").c_str(), "quorblex", "1.0",
                                                     "high_score_casual", option.c_str(), 10, false);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->entries_filled, 1);
    EXPECT_STREQ(board->entry[0]->name, "GUEST");
    EXPECT_EQ(qb_unobfuscate_score(board->entry[0]->score), score);
    r7net_destroy_leaderboard(board);
    service.stop();
}

TEST(LeaderboardScreens, AKeyIssuedToARunThatTheExitCutsShortIsKeptForTheNextStart)
{
    isolate_curl_environment();
    TestService service;
    ASSERT_TRUE(service.start());
    qb_e2e_prepare_home("Upload Scores=1\n");
    std::string profile = qb_read_file(qb_e2e_profile_path());
    const size_t casual_high_score = QB_E2E_HIGH_SCORES;
    qb_e2e_put_u32(profile, casual_high_score, 777);
    profile[casual_high_score + 8] = 1;
    qb_write_file(qb_e2e_profile_path(), profile);
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    // the service issues a key, then never answers the upload
    ASSERT_TRUE(qb_e2e_start_on_title(&run, "", service_arguments(service, "/stall"))) << qb_read_file(run.out);

    open_leaderboards(&run);
    ASSERT_TRUE(wait_for_request(service, "update.php", 1, 60.0 * QB_E2E_SLOW)) << qb_read_file(run.out);
    end_through_exit_dialog(&run);
    service.stop();

    std::string user_data = qb_read_file(qb_e2e_data_home() + "/user_data.ini");
    EXPECT_NE(user_data.find("user_key=K1"), std::string::npos) << user_data;
    profile = qb_read_file(qb_e2e_profile_path());
    ASSERT_GE(profile.size(), QB_E2E_PROFILE_SIZE);
    EXPECT_EQ(qb_e2e_get_u32(profile, casual_high_score), 777u);
    EXPECT_EQ(profile[casual_high_score + 8], 1) << "the score the service never took is still pending";
}

// A board that cannot be downloaded, with no service at the configured address and
// with a service that answers "Error", ends its loading: the rows stay "...", the
// last row is DONE, and the line under them says that the board could not be loaded.
TEST(LeaderboardScreens, ABoardThatCannotBeDownloadedSaysSoAndOffersDone)
{
    isolate_curl_environment();
    TestService service;
    struct StopService
    {
        TestService *service;
        ~StopService()
        {
            service->stop();
        }
    } stop_service{&service};
    ASSERT_TRUE(service.start());
    std::vector<std::string> no_service = no_service_arguments();
    std::vector<std::string> error_reply = service_arguments(service);
    error_reply.back() = service.url("query.php", "/error");
    const struct
    {
        const char *name;
        std::vector<std::string> args;
    } cases[] = {{"leaderboard_no_service", no_service}, {"leaderboard_error_reply", error_reply}};
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        qb_e2e_prepare_home();
        QB_RUNNING_PROGRAM run;
        QB_E2E_RUN_GUARD guard{&run};
        ASSERT_TRUE(qb_e2e_start_on_title(&run, "", c.args)) << qb_read_file(run.out);
        open_leaderboards(&run);
        bool shown = qb_e2e_wait_for(&run, 60.0 * QB_E2E_SLOW, board_given_up);
        QB_CAPTURE screen = qb_keep_screenshot(run.x, qb_e2e_window(&run), c.name);
        EXPECT_TRUE(shown) << "line " << description_line_pixels(screen) << ", past DONE "
                           << cancel_only_pixels(screen) << ", rows " << row_tiles(screen) << ", wide "
                           << wide_row_pixels(screen);
        if(std::string(c.name) == "leaderboard_error_reply")
        {
            EXPECT_FALSE(request_with(service, "/error/scripts/leaderboards/query.php").empty())
                << "the board was asked for";
        }

        // DONE (Escape) leaves the screen, and its line with it
        qb_xtest_key(run.x, XK_Escape);
        EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0 * QB_E2E_SLOW,
                                    [](const QB_CAPTURE &capture) { return description_line_pixels(capture) < 20; }));
        end_through_exit_dialog(&run);
    }
}

// The board shown at the end of a casual game, with no service to upload to or
// download from, gives up the same way, and its DONE leads to the retry dialog.
TEST(LeaderboardScreens, TheBoardAfterAGameWithNoServiceSaysSoAndOffersDone)
{
    std::string tree = qb_e2e_word_tree("casual_words", qb_e2e_every_three_tile_word());
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home("Upload Scores=1\n");
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree, no_service_arguments())) << qb_read_file(run.out);
    play_ten_word_casual_game(&run);
    ASSERT_FALSE(HasFatalFailure());

    bool shown = qb_e2e_wait_for(&run, 60.0 * QB_E2E_SLOW, board_given_up);
    QB_CAPTURE screen = qb_keep_screenshot(run.x, qb_e2e_window(&run), "leaderboard_after_game_no_service");
    EXPECT_TRUE(shown) << "line " << description_line_pixels(screen) << ", past DONE " << cancel_only_pixels(screen)
                       << ", rows " << row_tiles(screen) << ", wide " << wide_row_pixels(screen);
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0 * QB_E2E_SLOW,
                                [](const QB_CAPTURE &capture) { return description_line_pixels(capture) < 20; }))
        << "DONE leads on to the retry dialog";
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "retry_after_board_no_service");
    end_through_exit_dialog(&run);
}
