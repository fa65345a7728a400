/* leaderboard: leaderboard runs on the loader's worker. The main thread copies what a
   run needs into a run record before the worker starts and applies the record's
   results after the worker has been joined; the worker touches nothing else, so the
   game goes on at full speed whatever the service does. */
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/preferences.h"
#include "game/scoring.h"
#include "modules/dictionary.h"
#include "online/leaderboard.h"
#include "online/runner.h"
#include "r7f/async_loader.h"
#include "r7f/core.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Sends the profile's pending scores and fetches one board, all within a single run.
// qb_start_leaderboard_run fills a record and hands it to the loader, whose worker obtains a user
// key, uploads, updates the player's name and downloads, in that order. A failed key or name step
// ends the run without a board, whereas a failed upload only leaves its score pending.
// qb_fetch_leaderboard collects the board and applies the record once the loader is idle.
// qb_stop_leaderboard ends a run early and still keeps what it achieved.
static const char qb_leaderboard_game[] = "quorblex";
static const char qb_leaderboard_version[] = "1.0";
// Index 0 is for high scores and 1 for best words. The mode suffix is appended to form a board
// name such as high_score_casual.
static const char *const qb_board_prefix[2] = {"high_score_", "best_word_"};

/* ---- scores and names ----------------------------------------------------- */

int qb_obfuscate_score(int score)
{
    if(score < 0 || score > QB_OBFUSCATE_MAX)
        return score;
    return score * QB_OBFUSCATE_FACTOR + QB_OBFUSCATE_OFFSET;
}

int qb_unobfuscate_score(int score)
{
    // Widened to 64 bits first, so that subtracting the offset cannot overflow for a very low
    // score.
    int64_t shifted = static_cast<int64_t>(score) - QB_OBFUSCATE_OFFSET;
    // A value that is not the offset plus a whole multiple of the factor was not made by the
    // function above and is returned as it is. The offset itself gives 0.
    if(shifted < 0 || shifted % QB_OBFUSCATE_FACTOR != 0)
        return score;
    return static_cast<int>(shifted / QB_OBFUSCATE_FACTOR);
}

/* The mode suffix of a slot; false for a slot without board. */
static bool _qb_mode_suffix(const QB_INSTANCE *instance, int slot, char *suffix, size_t size)
{
    static const char *const built_in[3] = {"casual", "puzzle", "guru"};
    int n;
    if(slot >= 0 && slot < 3)
        n = snprintf(suffix, size, "%s", built_in[slot]);
    else if(slot >= QB_MODE_STORY && slot < QB_PROFILE_SLOTS)
    {
        const QB_LEVEL_LIST *list = instance->level_list;
        // Story slots count from QB_MODE_STORY, so that slot is story 0 and the next one story 1.
        // With no list, or one that is too short, the slot gets the common name story_none.
        int story = slot - QB_MODE_STORY;
        if(!list || story >= list->story_count)
            n = snprintf(suffix, size, "story_none");
        else if(!list->stories[story].name)
            return false; /* a story without a name has no board of its own */
        else
            n = snprintf(suffix, size, "story_%s", list->stories[story].name);
    }
    else
        return false;
    // snprintf returns the length it needed, so a result that reaches the size means the suffix
    // was cut off. A cut name could match another board and is refused.
    return n >= 0 && static_cast<size_t>(n) < size;
}

// The name is built in a local array and copied only on success, so the caller's buffer is
// untouched on failure. It must hold QB_LEADERBOARD_NAME_SIZE bytes. For high_score_ and casual
// the length is 17, and 18 bytes are copied with the terminator.
bool _qb_get_mode_name(const QB_INSTANCE *instance, char *buffer, const char *prefix, int slot)
{
    char suffix[QB_LEADERBOARD_NAME_SIZE];
    if(!_qb_mode_suffix(instance, slot, suffix, sizeof(suffix)))
        return false;
    char name[QB_LEADERBOARD_NAME_SIZE];
    int n = snprintf(name, sizeof(name), "%s%s", prefix, suffix);
    if(n < 0 || static_cast<size_t>(n) >= sizeof(name))
        return false;
    memcpy(buffer, name, static_cast<size_t>(n) + 1);
    return true;
}

/* ---- the run record --------------------------------------------------------- */

static char *_qb_copy_config(const ALLEGRO_CONFIG *config, const char *section, const char *key)
{
    // The value belongs to the config, which the main thread may change during the run, so the run
    // gets its own copy. A missing config or key gives null.
    const char *value = config ? al_get_config_value(config, section, key) : nullptr;
    return value ? strdup(value) : nullptr;
}

static void _qb_prepare_uploads(QB_INSTANCE *instance, QB_LEADERBOARD_RUN *run)
{
    const QB_PROFILE *profile = instance->profile;
    const QB_DICTIONARY *dictionary = instance->dictionary;
    for(int slot = 0; profile && slot < QB_PROFILE_SLOTS; slot++)
    {
        QB_LEADERBOARD_UPLOAD *high = &run->high_score[slot];
        // The name is written straight into the record. A slot without a board is left out of the
        // run, and its pending flag in the profile remains.
        if(profile->high_score_pending[slot] && _qb_get_mode_name(instance, high->board, qb_board_prefix[0], slot))
        {
            high->pending = true;
            // Kept for the upload and also for the later comparison that tells whether the profile
            // has moved on.
            high->score = profile->high_score[slot];
            high->extra = profile->high_score_extra[slot];
        }
        QB_LEADERBOARD_UPLOAD *best = &run->best_word[slot];
        if(!profile->best_word_pending[slot] || !_qb_get_mode_name(instance, best->board, qb_board_prefix[1], slot))
            continue;
        // The best word is stored as an index into the dictionary, and its score is worked out
        // from that.
        best->extra = profile->best_word[slot];
        // An index outside the dictionary cannot be scored. With 1000 words, 999 is sent and 1000
        // is marked dropped, which later clears its pending flag without an upload.
        if(!dictionary || best->extra < 0 || best->extra >= dictionary->count)
            best->dropped = true;
        else
        {
            best->pending = true;
            best->score = qb_game_figure_total_points(dictionary, best->extra);
        }
    }
}

QB_LEADERBOARD_RUN *_qb_prepare_leaderboard_run(QB_INSTANCE *instance)
{
    QB_LEADERBOARD_RUN *run = new(std::nothrow) QB_LEADERBOARD_RUN();
    if(!run)
        return nullptr;
    run->key_url = _qb_copy_config(r7f_config, "Config", "leaderboard_key_url");
    run->name_url = _qb_copy_config(r7f_config, "Config", "leaderboard_username_url");
    run->upload_url = _qb_copy_config(r7f_config, "Config", "leaderboard_upload_url");
    run->download_url = _qb_copy_config(r7f_config, "Config", "leaderboard_download_url");
    // The stored key is read only while the instance has none, and later runs reuse it.
    if(!instance->user_key)
        instance->user_key = _qb_copy_config(r7f_user_data, "Leaderboards", "user_key");
    run->key = instance->user_key ? strdup(instance->user_key) : nullptr;
    run->stored_name = _qb_copy_config(r7f_user_data, "Leaderboards", "user_name");
    if(instance->profile)
        snprintf(run->profile_name, sizeof(run->profile_name), "%s", instance->profile->name);
    run->uploads_allowed = instance->preference[QB_PREFERENCE_UPLOAD_SCORES] != 0;
    // The dictionary's checksum goes with both the uploads and the download, so the run asks for
    // the board under the same option it sends scores with.
    snprintf(run->mode_option, sizeof(run->mode_option), "%" PRIu32, instance->dictionary_checksum);
    _qb_prepare_uploads(instance, run);
    int type = instance->leaderboard_type == QB_LEADERBOARD_BEST_WORD ? 1 : 0;
    // An empty board name makes the run skip the download, while its uploads still go out.
    if(!_qb_get_mode_name(instance, run->download_board, qb_board_prefix[type], instance->leaderboard_mode_slot))
        run->download_board[0] = '\0';
    return run;
}

// Takes null as well. Call it only when the worker is finished with the record.
void _qb_destroy_leaderboard_run(QB_LEADERBOARD_RUN *run)
{
    if(!run)
        return;
    free(run->key_url);
    free(run->name_url);
    free(run->upload_url);
    free(run->download_url);
    free(run->key);
    free(run->stored_name);
    delete run;
}

/* ---- the run's steps (worker) ------------------------------------------------ */

char *qb_get_leaderboard_user_key(QB_LEADERBOARD_RUN *run)
{
    // The caller owns the returned string, so a key the run already has is copied rather than
    // handed out.
    if(run->key)
        return strdup(run->key);
    // A new key is requested only for uploading. The stop flag is read just before the request, so
    // a stopped run does not begin another one.
    if(!run->uploads_allowed || !run->key_url || run->stop.load())
        return nullptr;
    return r7net_get_new_leaderboard_user_key(run->key_url, run->profile_name);
}

bool qb_update_leaderboard_username(QB_LEADERBOARD_RUN *run)
{
    // The service already knows this name, so no request is needed and the step counts as done.
    if(run->stored_name && strcmp(run->stored_name, run->profile_name) == 0)
        return true;
    if(!run->name_url || !run->key || !run->uploads_allowed || run->stop.load())
        return false;
    // Remembered in the record, because storing the accepted name in the user data is left to the
    // main thread.
    run->name_accepted = r7net_update_leaderboard_user_name(run->name_url, run->key, run->profile_name);
    return run->name_accepted;
}

static bool _qb_any_upload(const QB_LEADERBOARD_RUN *run)
{
    // Dropped words count too, although nothing is sent for them.
    for(int slot = 0; slot < QB_PROFILE_SLOTS; slot++)
        if(run->high_score[slot].pending || run->best_word[slot].pending || run->best_word[slot].dropped)
            return true;
    return false;
}

static void _qb_send_uploads(QB_LEADERBOARD_RUN *run, QB_LEADERBOARD_UPLOAD *uploads)
{
    // The stop flag is checked before each upload. Slots not reached keep sent false and stay
    // pending for a later run.
    for(int slot = 0; slot < QB_PROFILE_SLOTS && !run->stop.load(); slot++)
    {
        QB_LEADERBOARD_UPLOAD *upload = &uploads[slot];
        if(!upload->pending)
            continue;
        // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes
        // are enough.
        char extra[16];
        snprintf(extra, sizeof(extra), "%" PRId32, upload->extra);
        upload->sent = r7net_upload_score(run->upload_url, qb_leaderboard_game, qb_leaderboard_version, upload->board,
                                          run->mode_option, run->key, qb_obfuscate_score(upload->score), extra);
    }
}

R7NET_LEADERBOARD *_qb_run_leaderboard(QB_LEADERBOARD_RUN *run)
{
    // With uploads turned off no key is needed, and the run goes straight to the download.
    if(!run->key && run->uploads_allowed)
    {
        run->key = qb_get_leaderboard_user_key(run);
        if(!run->key)
            return nullptr;
        // Set at once, so the new key reaches the instance even if a later step ends the run.
        run->key_obtained = true;
    }
    if(run->uploads_allowed)
    {
        if(_qb_any_upload(run))
        {
            // Scores are waiting but there is nowhere to send them. The name is still updated, and
            // the run then ends without a board.
            if(!run->upload_url)
            {
                qb_update_leaderboard_username(run);
                return nullptr;
            }
            _qb_send_uploads(run, run->high_score);
            _qb_send_uploads(run, run->best_word);
        }
        if(!qb_update_leaderboard_username(run))
            return nullptr;
    }
    if(!run->download_url || !run->download_board[0] || run->stop.load())
        return nullptr;
    return r7net_get_leaderboard(run->download_url, qb_leaderboard_game, qb_leaderboard_version, run->download_board,
                                 run->mode_option, QB_LEADERBOARD_ROWS, false);
}

/* ---- applying a finished run (main thread) ---------------------------------------- */

void _qb_apply_leaderboard_run(QB_INSTANCE *instance, const QB_LEADERBOARD_RUN *run)
{
    // A key the instance already holds is never replaced. The flag makes the next tick write the
    // new one to the user data.
    if(run->key_obtained && run->key && !instance->user_key)
    {
        instance->user_key = strdup(run->key);
        instance->user_key_changed = instance->user_key != nullptr;
    }
    // The next run compares the profile's name with this entry and skips the request while they
    // match.
    if(run->name_accepted && r7f_user_data)
        al_set_config_value(r7f_user_data, "Leaderboards", "user_name", run->profile_name);
    QB_PROFILE *profile = instance->profile;
    for(int slot = 0; profile && slot < QB_PROFILE_SLOTS; slot++)
    {
        /* a score beaten while the run went on is still to be sent */
        const QB_LEADERBOARD_UPLOAD &high = run->high_score[slot];
        // If 500 was sent and the profile now holds 700, the values differ and the flag stays set,
        // so the next run sends 700.
        if(high.sent && profile->high_score[slot] == high.score && profile->high_score_extra[slot] == high.extra)
            profile->high_score_pending[slot] = 0;
        const QB_LEADERBOARD_UPLOAD &best = run->best_word[slot];
        // The index alone is compared, since a best word's score follows from it.
        if((best.sent || best.dropped) && profile->best_word[slot] == best.extra)
            profile->best_word_pending[slot] = 0;
    }
}

/* ---- the loader ------------------------------------------------------------------ */

void *_qb_leaderboard_download_proc(void *data)
{
    if(!data)
        return r7net_create_leaderboard(QB_LEADERBOARD_ROWS);
    // The pointer to the record is all the worker takes from the instance. It must therefore be
    // set before the load starts and stay put until the load has ended.
    QB_LEADERBOARD_RUN *run = static_cast<QB_INSTANCE *>(data)->leaderboard_run;
    return run ? _qb_run_leaderboard(run) : nullptr;
}

void _qb_leaderboard_destroy_proc(void *object)
{
    r7net_destroy_leaderboard(static_cast<R7NET_LEADERBOARD *>(object));
}

/* Applies and forgets the run record of a run that has ended. */
static void _qb_finish_run(QB_INSTANCE *instance)
{
    // Without a record there is nothing to do, so this can be called again after a run has been
    // finished.
    if(!instance->leaderboard_run)
        return;
    _qb_apply_leaderboard_run(instance, instance->leaderboard_run);
    _qb_destroy_leaderboard_run(instance->leaderboard_run);
    instance->leaderboard_run = nullptr;
}

R7NET_LEADERBOARD *qb_start_leaderboard_run(QB_INSTANCE *instance)
{
    R7F_OBJECT_LOADER *loader = instance->leaderboard_loader;
    if(!loader)
        return nullptr;
    // The previous run is applied before the new record is filled. Otherwise scores it has sent
    // would still look pending and be uploaded twice. The worker must be idle here.
    _qb_finish_run(instance);
    instance->leaderboard_run = _qb_prepare_leaderboard_run(instance);
    if(!instance->leaderboard_run)
        return nullptr;
    return static_cast<R7NET_LEADERBOARD *>(
        r7f_load_object(loader, _qb_leaderboard_download_proc, _qb_leaderboard_destroy_proc, instance, true));
}

R7NET_LEADERBOARD *qb_fetch_leaderboard(QB_INSTANCE *instance)
{
    if(!instance->leaderboard_loader)
        return nullptr;
    R7NET_LEADERBOARD *board = static_cast<R7NET_LEADERBOARD *>(r7f_fetch_object(instance->leaderboard_loader));
    // While the loader is still loading, its worker may be using the record, so the record is
    // applied and freed only afterwards.
    if(!r7f_object_loading(instance->leaderboard_loader))
        _qb_finish_run(instance);
    return board;
}

void qb_stop_leaderboard(QB_INSTANCE *instance)
{
    // The order matters. The flag stops the run from beginning new requests, the abort breaks off
    // the one in progress, and only then is the loader stopped. Aborting is turned off again so
    // that later requests work.
    if(instance->leaderboard_run)
        instance->leaderboard_run->stop.store(true);
    r7net_abort_requests(true);
    if(instance->leaderboard_loader)
        r7f_stop_object_loader(instance->leaderboard_loader);
    r7net_abort_requests(false);
    // The worker has ended, so the record can be applied. Uploads that finished before the stop
    // are no longer pending.
    _qb_finish_run(instance);
}

void qb_store_leaderboard_user_key(QB_INSTANCE *instance)
{
    // The flag limits saving to ticks with a new key, as this is called on every normal tick.
    if(!instance->user_key_changed)
        return;
    if(r7f_user_data && instance->user_key)
        al_set_config_value(r7f_user_data, "Leaderboards", "user_key", instance->user_key);
    r7f_save_user_data();
    instance->user_key_changed = false;
}

void qb_update_leaderboard(QB_INSTANCE *instance)
{
    R7F_OBJECT_LOADER *loader = instance->leaderboard_loader;
    if(!loader || !r7f_object_ready(loader))
        return;
    /* the placeholder shown while loading belongs to the loader, which destroys it */
    if(instance->leaderboard != loader->placeholder)
        r7net_destroy_leaderboard(instance->leaderboard);
    instance->leaderboard = qb_fetch_leaderboard(instance);
}

// Frees the record without applying it, so qb_stop_leaderboard has to come first, both to end the
// worker and to keep the run's results.
void qb_free_leaderboard_data(QB_INSTANCE *instance)
{
    r7net_destroy_leaderboard(instance->leaderboard);
    instance->leaderboard = nullptr;
    _qb_destroy_leaderboard_run(instance->leaderboard_run);
    instance->leaderboard_run = nullptr;
    free(instance->user_key);
    instance->user_key = nullptr;
}

void _qb_unload_leaderboard(QB_INSTANCE *instance)
{
    instance->leaderboard_failed = false; /* a new download follows */
    // During a load the board may be the loader's placeholder, so it is left in place for the
    // loader to destroy.
    if(instance->leaderboard_loader && r7f_object_loading(instance->leaderboard_loader))
        return;
    r7net_destroy_leaderboard(instance->leaderboard);
    instance->leaderboard = nullptr;
}

// Only records the request, and the result is always true. The run starts in the logic tick's
// leaderboard step, so several calls before that lead to one run.
bool qb_download_scores(QB_INSTANCE *instance)
{
    instance->download_request = true;
    instance->leaderboard_failed = false;
    return true;
}
