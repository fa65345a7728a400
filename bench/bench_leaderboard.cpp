// Leaderboard speed on the main thread: what one logic tick does for the leaderboard
// while its run waits on a service that accepts the connection and never answers
// (polling the run and building the screen with its loading rows), and building the
// screen from a landed board of ten rows.
#include "game/instance.h"
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/leaderboard_screen.h"
#include "game/menu.h"
#include "modules/profile.h"
#include "online/leaderboard.h"
#include "online/request.h"
#include "r7f/async_loader.h"
#include "r7f/core.h"
#include "r7f/gui.h"

#include <allegro5/allegro.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

/* a loopback listener that is never served: connections wait in its backlog */
int stalled_listener(int *port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system pick a free one; getsockname then reads back
    // which it was.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    // Each of these calls returns 0 on success, so the first nonzero result ends the chain. The
    // system completes connections for a listening socket without accept, so a client connects and
    // then waits for a reply.
    if(fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), size) || listen(fd, 8) ||
       getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size))
        return -1;
    *port = ntohs(address.sin_port);
    return fd;
}

QB_INSTANCE *make_instance()
{
    // The null argument registers no exit handler for Allegro. Repeated calls are harmless, which
    // matters because the benchmark library may run a benchmark function several times.
    al_install_system(ALLEGRO_VERSION_INT, nullptr);
    QB_INSTANCE *instance = qb_create_instance();
    qb_set_menu_driver(instance);
    instance->profile = qb_create_profile();
    instance->preference[3] = 1;
    snprintf(instance->profile->name, sizeof(instance->profile->name), "PLAYERONE");
    r7f_config = al_create_config();
    r7f_user_data = al_create_config();
    return instance;
}

void free_instance(QB_INSTANCE *instance)
{
    // What hangs off the instance goes first, while its pointers can still be read; the instance
    // itself follows.
    qb_free_leaderboard_data(instance);
    free(instance->user_key);
    for(R7F_GUI *&menu : instance->menu)
        r7f_destroy_gui(menu);
    qb_destroy_profile(instance->profile);
    qb_destroy_instance(instance);
    al_destroy_config(r7f_config);
    al_destroy_config(r7f_user_data);
    // The configs are globals, so they are cleared to leave no dangling pointers between one
    // benchmark and the next.
    r7f_config = r7f_user_data = nullptr;
}

void BM_TickWhileTheServiceStalls(benchmark::State &state)
{
    int port = 0;
    int listener = stalled_listener(&port);
    if(listener < 0)
    {
        state.SkipWithError("no loopback listener");
        return;
    }
    QB_INSTANCE *instance = make_instance();
    r7net_setup(nullptr, "/tmp/");
    std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    // Each setting gets the listener's base address plus its own name as the path, so all four
    // requests lead to the stalled port. They must be set before the run starts below.
    for(const char *key : {"leaderboard_key_url", "leaderboard_username_url", "leaderboard_upload_url",
                           "leaderboard_download_url"})
        al_set_config_value(r7f_config, "Config", key, (base + key).c_str());
    instance->profile->high_score_pending[0] = 1;
    instance->leaderboard_loader = r7f_create_object_loader();
    instance->state = QB_STATE_TITLE_LEADERBOARDS;
    instance->leaderboard = qb_start_leaderboard_run(instance);
    for(auto _ : state)
    {
        // Polls as a tick does: the result is fetched only once the loader reports it ready, and
        // the screen is rebuilt on each pass either way.
        if(r7f_object_ready(instance->leaderboard_loader))
            instance->leaderboard = qb_fetch_leaderboard(instance);
        benchmark::DoNotOptimize(r7f_object_loading(instance->leaderboard_loader));
        qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance);
    }
    // Read before the run is stopped: 1 means it was still loading when timing ended, 0 that it
    // had finished and some passes may have timed another state.
    state.counters["still_waiting"] = r7f_object_loading(instance->leaderboard_loader) ? 1 : 0;
    // The run is stopped before its loader is destroyed, and the listener closes last so that the
    // connection stays stalled until then.
    qb_stop_leaderboard(instance);
    r7f_destroy_object_loader(instance->leaderboard_loader);
    instance->leaderboard_loader = nullptr;
    free_instance(instance);
    close(listener);
}
// At least a second of timing, all of it meant to fall within the wait.
BENCHMARK(BM_TickWhileTheServiceStalls)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_ScreenFromALandedBoard(benchmark::State &state)
{
    QB_INSTANCE *instance = make_instance();
    instance->leaderboard = r7net_create_leaderboard(QB_LEADERBOARD_ROWS);
    for(int i = 0; i < QB_LEADERBOARD_ROWS; i++)
    {
        // Every row gets its own heap copies, so no two rows share a string.
        instance->leaderboard->entry[i]->name = strdup("A PLAYER WITH A LONG NAME");
        // Scores fall by one per row from 100000, so with ten rows the last is 99991 before it is
        // encoded.
        instance->leaderboard->entry[i]->score = qb_obfuscate_score(100000 - i);
        instance->leaderboard->entry[i]->extra = strdup("0");
    }
    // The rows were filled by hand, so the count has to be set by hand too.
    instance->leaderboard->entries_filled = QB_LEADERBOARD_ROWS;
    for(auto _ : state)
        qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance);
    free_instance(instance);
}
BENCHMARK(BM_ScreenFromALandedBoard)->Unit(benchmark::kMicrosecond);

} // namespace
