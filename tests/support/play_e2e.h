// Shared steps of the end-to-end tests that play games from the menus: a home
// whose first-run setup is done and whose profile skips the tutorials, the way
// from the title to a mode's START GAME, and what the captures show.
#ifndef QB_TEST_PLAY_E2E_H
#define QB_TEST_PLAY_E2E_H

#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

static constexpr uint32_t QB_E2E_NO_TUTORIALS = 0x40;
static constexpr size_t QB_E2E_PROFILE_SIZE = 1516; // a profile without history
static constexpr size_t QB_E2E_HIGH_SCORES = 360;   // 64 records of score, extra, pending
static constexpr size_t QB_E2E_BEST_WORDS = 936;    // 64 records of word, extra, pending
static constexpr size_t QB_E2E_FLAGS = 1512;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
static constexpr double QB_E2E_SLOW = 4.0; // sanitizer builds run several times slower
#else
static constexpr double QB_E2E_SLOW = 1.0;
#endif

inline std::string qb_e2e_data_home()
{
    return qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data";
}

inline std::string qb_e2e_profile_path()
{
    return qb_e2e_data_home() + "/profile.dat";
}

inline void qb_e2e_put_u32(std::string &bytes, size_t offset, uint32_t value)
{
    for(int i = 0; i < 4; i++)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

inline uint32_t qb_e2e_get_u32(const std::string &bytes, size_t offset)
{
    uint32_t value = 0;
    for(int i = 0; i < 4 && offset + i < bytes.size(); i++)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

// A home that has been through the first-run setup, with more preference lines
// when given, and a fresh profile named GUEST that has the given flags.
inline void qb_e2e_prepare_home(const std::string &preferences = "", uint32_t profile_flags = QB_E2E_NO_TUTORIALS)
{
    ASSERT_EQ(system(("mkdir -p '" + qb_e2e_data_home() + "'").c_str()), 0);
    qb_write_file(qb_e2e_data_home() + "/user_data.ini", "[Preferences]\nFirst Run=0\n" + preferences);
    std::string profile(QB_E2E_PROFILE_SIZE, '\0');
    profile.replace(0, 4, "QBRP");
    profile[15] = 1;
    profile.replace(16, 5, "GUEST");
    for(int slot = 0; slot < 64; slot++)
        qb_e2e_put_u32(profile, QB_E2E_BEST_WORDS + 9 * slot, 0xffffffffu);
    qb_e2e_put_u32(profile, QB_E2E_FLAGS, profile_flags);
    qb_write_file(qb_e2e_profile_path(), profile);
}

// Ends what is left of the run when the test leaves, also through a failed assertion.
struct QB_E2E_RUN_GUARD
{
    QB_RUNNING_PROGRAM *run;
    ~QB_E2E_RUN_GUARD()
    {
        qb_e2e_finish(run);
    }
};

// pixels of the capture (every second one) close to the colour
inline int qb_e2e_pixels_like(const QB_CAPTURE &capture, int r, int g, int b, int tolerance)
{
    int count = 0;
    for(int y = 0; y < capture.height; y += 2)
        for(int x = 0; x < capture.width; x += 2)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            if(std::abs(rgb[0] - r) < tolerance && std::abs(rgb[1] - g) < tolerance && std::abs(rgb[2] - b) < tolerance)
                count++;
        }
    return count;
}

// the faces of the logo letters Q and X: the title's main or game menu
inline bool qb_e2e_logo_shown(const QB_CAPTURE &capture)
{
    return qb_e2e_pixels_like(capture, 0xff, 0x6b, 0x6b, 20) > 10 && qb_e2e_pixels_like(capture, 0xff, 0x7e, 0xdb, 20) > 10;
}

// mean brightness of the capture (0..765)
inline double qb_e2e_brightness(const QB_CAPTURE &capture)
{
    if(capture.rgb.empty())
        return 0.0;
    double sum = 0.0;
    for(size_t i = 0; i < capture.rgb.size(); i += 3)
        sum += capture.rgb[i] + capture.rgb[i + 1] + capture.rgb[i + 2];
    return sum / double(capture.rgb.size() / 3);
}

// the frame of the life meter at full brightness: the board is playing
inline bool qb_e2e_board_shown(const QB_CAPTURE &capture)
{
    return qb_e2e_pixels_like(capture, 0, 164, 70, 20) > 300;
}

// the same frame at half brightness: the game stands dimmed behind a menu
inline bool qb_e2e_board_dimmed(const QB_CAPTURE &capture)
{
    return !qb_e2e_board_shown(capture) && qb_e2e_pixels_like(capture, 0, 82, 35, 12) > 300;
}

inline bool qb_e2e_black(const QB_CAPTURE &capture)
{
    return qb_e2e_pixels_like(capture, 0, 0, 0, 10) > capture.width * capture.height / 8;
}

// The title's exit question dims the title, logo and all.
inline bool qb_e2e_exit_dialog_shown(const QB_CAPTURE &capture)
{
    return !capture.rgb.empty() && !qb_e2e_black(capture) && !qb_e2e_logo_shown(capture) &&
           qb_e2e_brightness(capture) < 400.0;
}

// Starts the program on the prepared home, with more command-line arguments when
// given, and waits for the title's logo.
inline bool qb_e2e_start_on_title(QB_RUNNING_PROGRAM *run, const std::string &data_base = "",
                                  const std::vector<std::string> &args = {})
{
    if(!qb_start_e2e(run, args, data_base) || !qb_xtest_available(run->x))
        return false;
    return qb_e2e_wait_for(run, 30.0 * QB_E2E_SLOW, qb_e2e_logo_shown);
}

// Presses Down n times from no selection and chooses the row: the n-th selectable
// row of the menu on screen.
inline void qb_e2e_choose_row(QB_RUNNING_PROGRAM *run, int n)
{
    for(int i = 0; i < n; i++)
        qb_xtest_key(run->x, XK_Down);
    qb_xtest_key(run->x, XK_Return);
    qb_pause_ms(300);
}

// GAME, PLAY, then the row of the game type (1 the main story, 2 casual, 3 puzzle
// on a fresh profile)
inline void qb_e2e_open_game_type(QB_RUNNING_PROGRAM *run, int type_row)
{
    qb_e2e_choose_row(run, 1);
    qb_pause_ms(300);
    qb_e2e_choose_row(run, 1);
    qb_pause_ms(300);
    qb_e2e_choose_row(run, type_row);
    qb_pause_ms(300);
}

// Ends the program through the window's close button and the exit question,
// keeping a screenshot of the question when named.
inline void qb_e2e_close_through_exit_dialog(QB_RUNNING_PROGRAM *run, const char *screenshot = nullptr)
{
    qb_send_close_request(run->x, qb_e2e_window(run));
    EXPECT_TRUE(qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, qb_e2e_exit_dialog_shown));
    qb_pause_ms(300);
    if(screenshot)
        qb_keep_screenshot(run->x, qb_e2e_window(run), screenshot);
    qb_e2e_choose_row(run, 1); // EXIT TO OS
    int status = qb_e2e_wait_for_exit(run, 30.0 * QB_E2E_SLOW);
    ASSERT_NE(status, -1) << "the program did not end after EXIT TO OS";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

#endif
