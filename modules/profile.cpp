/* profile: creation, the word history, the file "profile.dat" (little-endian,
   written through a temporary file) and the legacy multi-profile import. Every
   count read from a file is checked against the bytes that are left, so a damaged
   file is refused instead of read past its end or allocated for. */
#include "modules/profile.h"
#include "modules/profile_internal.h"
#include "r7f/core.h"
#include "r7f/config.h"
#include "r7f/file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Turns a player profile into one flat block of bytes and back, and takes single profiles out of a
// legacy file. Reading goes through a QB_READER, whose count of remaining bytes and lasting ok
// flag let a run of field reads be checked once at its end. Both formats share the reader for
// name, history and counters, and a slot map moves old records to the current numbering. Saving
// encodes into a single buffer that r7f_save_file_atomically writes out. A history array has one
// owner at a time, so taking a legacy profile also clears the pointer left behind.
#define QB_PROFILE_HEADER_SIZE 16
#define QB_LEGACY_HEADER_SIZE 20
#define QB_SLOT_RECORD_SIZE 9

size_t (*_qb_profile_fwrite)(ALLEGRO_FILE *file, const void *data, size_t size) = al_fwrite;

/* bounded reading from an open file: a read past the end fails and stays failed */
typedef struct
{
    ALLEGRO_FILE *file;
    int64_t left;
    bool ok;
    int error; /* the system's reason when reading failed, not the file's content */
} QB_READER;

// Turns a record's position in the file into its slot in the profile. The result indexes the
// 64-entry arrays unchecked, so a map must return 0 to 63.
typedef int (*QB_SLOT_MAP)(int i);

static const uint8_t _qb_profile_magic[4] = {'Q', 'B', 'R', 'P'};
static const uint8_t _qb_legacy_magic[3] = {'Q', 'B', 'P'};

static QB_READER _qb_start_reading(ALLEGRO_FILE *file)
{
    QB_READER reader = {file, -1, false, 0};
    if(file)
    {
        // al_fsize gives -1 when the size is unknown; such a file is refused, because left is the
        // bound that later reads rely on. Counting from the current position lets the data start
        // past byte 0: size 1516 at position 16 leaves 1500.
        int64_t size = al_fsize(file);
        int64_t position = al_ftell(file);
        reader.ok = size >= 0 && position >= 0 && position <= size;
        reader.left = size - position;
    }
    return reader;
}

static bool _qb_read_bytes(QB_READER *reader, void *data, uint64_t size)
{
    // Asking for more than is left is a matter of the file's content, so error stays 0 here.
    // qb_read_profile uses that to tell refused content from a failed read.
    if(!reader->ok || size > static_cast<uint64_t>(reader->left))
    {
        reader->ok = false;
        return false;
    }
    // Cleared so that a stale errno is not taken for this read's reason; EIO stands in when the
    // stream reports an error but errno was not set.
    errno = 0;
    if(al_fread(reader->file, data, size) != size)
    {
        if(al_ferror(reader->file))
            reader->error = errno ? errno : EIO;
        reader->ok = false;
        return false;
    }
    reader->left -= size;
    return true;
}

static uint32_t _qb_get_u32(const uint8_t *p)
{
    // The top byte is widened before its shift, since 128 or more shifted by 24 does not fit an
    // int. The hex bytes 10 27 00 00 give 0x2710, which is 10000.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

static uint32_t _qb_read_u32(QB_READER *reader)
{
    uint8_t bytes[4];
    // A failed read yields 0, which is also a valid value, so callers look at reader->ok after the
    // last field instead of at the result.
    return _qb_read_bytes(reader, bytes, 4) ? _qb_get_u32(bytes) : 0;
}

static int32_t _qb_read_i32(QB_READER *reader)
{
    return static_cast<int32_t>(_qb_read_u32(reader));
}

static uint8_t _qb_read_u8(QB_READER *reader)
{
    uint8_t byte = 0;
    _qb_read_bytes(reader, &byte, 1);
    return byte;
}

static bool _qb_has_bytes_left(const QB_READER *reader, uint64_t size)
{
    return reader->ok && size <= static_cast<uint64_t>(reader->left);
}

/* a name field must hold its terminator */
static bool _qb_read_name(QB_READER *reader, char *name)
{
    return _qb_read_bytes(reader, name, QB_PROFILE_NAME_SIZE) && memchr(name, '\0', QB_PROFILE_NAME_SIZE);
}

/* n history entries, once n has been checked against the bytes that follow them */
static bool _qb_read_history(QB_READER *reader, QB_PROFILE *profile, uint32_t n, uint64_t size_after)
{
    // Comes before the allocation, so a huge n costs nothing. The product is taken in 64 bits
    // because n * 4 would wrap in 32 bits from n = 2^30 on.
    if(!_qb_has_bytes_left(reader, static_cast<uint64_t>(n) * 4 + size_after))
        return false;
    // qb_expand_profile adds n to the existing capacity, so the old array and its counts go first
    // to make the new one exactly n entries long.
    free(profile->history);
    profile->history = nullptr;
    profile->history_capacity = 0;
    profile->history_count = 0;
    if(!qb_expand_profile(profile, n) || !_qb_read_bytes(reader, profile->history, static_cast<uint64_t>(n) * 4))
        return false;
    // Decoded in place: entry i is built from its own four bytes before it overwrites them, so the
    // result does not depend on the machine's byte order.
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(profile->history);
    for(uint32_t i = 0; i < n; i++)
        profile->history[i] = _qb_get_u32(bytes + i * 4);
    // Set last, so that a read that fails above leaves a count of 0 rather than entries that were
    // not decoded.
    profile->history_count = n;
    return true;
}

/* the fields both formats begin with: name, history and the four counters */
static bool _qb_read_profile_start(QB_READER *reader, QB_PROFILE *profile, uint64_t size_after_history)
{
    if(!_qb_read_name(reader, profile->name))
        return false;
    uint32_t n = _qb_read_u32(reader);
    if(!_qb_read_history(reader, profile, n, size_after_history))
        return false;
    profile->play_ticks = _qb_read_u32(reader);
    profile->moves = _qb_read_u32(reader);
    profile->undos = _qb_read_u32(reader);
    profile->invalid_words = _qb_read_u32(reader);
    return reader->ok;
}

static int _qb_same_slot(int i)
{
    return i;
}

/* old numbering: the main story was slot 0, casual, puzzle and guru 1 to 3 */
static int _qb_old_slot(int i)
{
    if(i == 0)
        return 24;
    return i <= 3 ? i - 1 : QB_PROFILE_SLOTS - 1;
}

static void _qb_read_slot_records(QB_READER *reader, int32_t *value, int32_t *extra, uint8_t *pending, QB_SLOT_MAP map)
{
    // Under _qb_old_slot records 4 to 63 all land in slot 63, each replacing the one before. Slots
    // that no record maps to keep what the profile already held.
    for(int i = 0; i < QB_PROFILE_SLOTS; i++)
    {
        int slot = map(i);
        value[slot] = _qb_read_i32(reader);
        extra[slot] = _qb_read_i32(reader);
        pending[slot] = _qb_read_u8(reader);
    }
}

static bool _qb_read_profile_body(QB_READER *reader, QB_PROFILE *profile, QB_SLOT_MAP map)
{
    // 1516 - 16 - 256 - 4 = 1240 bytes have to follow the history: counters 16, story progress 64,
    // games 4, two tables of 576 and flags 4.
    const uint64_t size_after_history = QB_PROFILE_FILE_BASE_SIZE - QB_PROFILE_HEADER_SIZE - QB_PROFILE_NAME_SIZE - 4;
    if(!_qb_read_profile_start(reader, profile, size_after_history))
        return false;
    for(int i = 0; i < QB_PROFILE_STORIES; i++)
        profile->story_progress[i] = _qb_read_u32(reader);
    profile->games_played = _qb_read_i32(reader);
    _qb_read_slot_records(reader, profile->high_score, profile->high_score_extra, profile->high_score_pending, map);
    _qb_read_slot_records(reader, profile->best_word, profile->best_word_extra, profile->best_word_pending, map);
    profile->flags = _qb_read_u32(reader);
    // One test covers the fields read since the history, because a failure stays set. On false the
    // profile may be partly overwritten and should be discarded.
    return reader->ok;
}

static bool _qb_read_profile_0(QB_READER *reader, QB_PROFILE *profile)
{
    return _qb_read_profile_body(reader, profile, _qb_old_slot);
}

/* Reads a whole profile; *error is the system's reason when the file could not be read. */
static bool _qb_read_profile_file(ALLEGRO_FILE *file, QB_PROFILE *profile, int *error)
{
    QB_READER reader = _qb_start_reading(file);
    uint8_t header[QB_PROFILE_HEADER_SIZE];
    bool ok = false;
    if(profile && _qb_read_bytes(&reader, header, sizeof(header)) && memcmp(header, _qb_profile_magic, 4) == 0)
    {
        // Byte 15 is the version. Version 0 has the same layout as version 1 but the old slot
        // numbering; any other value leaves ok false.
        if(header[15] == 0)
            ok = _qb_read_profile_0(&reader, profile);
        else if(header[15] == QB_PROFILE_VERSION)
            ok = _qb_read_profile_body(&reader, profile, _qb_same_slot);
    }
    *error = reader.error;
    return ok;
}

bool _qb_read_profile_f(ALLEGRO_FILE *file, QB_PROFILE *profile)
{
    int error;
    return _qb_read_profile_file(file, profile, &error);
}

QB_PROFILE *qb_create_profile(void)
{
    QB_PROFILE *profile = static_cast<QB_PROFILE *>(calloc(1, sizeof(QB_PROFILE)));
    if(!profile)
        return nullptr;
    strcpy(profile->name, "GUEST");
    // -1 marks a slot without a best word, which the zeros from calloc would not.
    for(int i = 0; i < QB_PROFILE_SLOTS; i++)
        profile->best_word[i] = -1;
    return profile;
}

void qb_destroy_profile(QB_PROFILE *profile)
{
    if(!profile)
        return;
    free(profile->history);
    free(profile);
}

QB_PROFILE *qb_read_profile(const char *path, R7F_LOAD *load)
{
    R7F_LOAD ignored;
    load = load ? load : &ignored;
    *load = R7F_LOAD{R7F_LOAD_LOADED, 0, ""};
    ALLEGRO_FILE *file = r7f_fopen(path, "rb", &load->error);
    if(!file)
    {
        // Only ENOENT counts as missing. Any other reason means a file may well be there, so it is
        // reported as unreadable.
        load->result = load->error == ENOENT ? R7F_LOAD_MISSING : R7F_LOAD_UNREADABLE;
        return nullptr;
    }
    QB_PROFILE *profile = qb_create_profile();
    bool ok = _qb_read_profile_file(file, profile, &load->error);
    // Closed before the refused file is set aside further down, so this handle is no longer open
    // on it by then.
    al_fclose(file);
    if(ok || !profile)
        return profile;
    qb_destroy_profile(profile);
    // With a system error the content was not judged, so the file stays where it is and no fresh
    // profile is handed out that could later be saved over it.
    if(load->error)
    {
        load->result = R7F_LOAD_UNREADABLE;
        return nullptr;
    }
    // The half-filled profile is gone, so the caller starts from a new GUEST one. The outcome in
    // load is left to r7f_set_aside_refused_file.
    profile = qb_create_profile();
    r7f_set_aside_refused_file(path, load);
    return profile;
}

QB_PROFILE *qb_load_profile(const char *path)
{
    return qb_read_profile(path, nullptr);
}

static uint8_t *_qb_put_u32(uint8_t *p, uint32_t value)
{
    // Shifting instead of copying memory fixes the byte order: 10000 becomes 10 27 00 00 in hex.
    // The returned pointer is where the next field goes.
    for(int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    return p + 4;
}

static uint8_t *_qb_put_slot_records(uint8_t *p, const int32_t *value, const int32_t *extra, const uint8_t *pending)
{
    for(int i = 0; i < QB_PROFILE_SLOTS; i++)
    {
        p = _qb_put_u32(p, static_cast<uint32_t>(value[i]));
        p = _qb_put_u32(p, static_cast<uint32_t>(extra[i]));
        *p++ = pending[i];
    }
    return p;
}

/* lays the whole file out in memory: the header, then the fields in file order */
static void _qb_encode_profile(const QB_PROFILE *profile, uint32_t n, uint8_t *p)
{
    // The caller provides QB_PROFILE_FILE_BASE_SIZE + 4 * n bytes; nothing here checks the bound.
    // The order of fields has to match _qb_read_profile_body, and since version 1 is written,
    // slots read from a version 0 file are stored in the current numbering.
    memset(p, 0, QB_PROFILE_HEADER_SIZE);
    memcpy(p, _qb_profile_magic, 4);
    p[15] = QB_PROFILE_VERSION;
    p += QB_PROFILE_HEADER_SIZE;
    // All 256 bytes are copied, and _qb_read_name refuses a field without a terminator, so the
    // name must be terminated for the file to load again.
    memcpy(p, profile->name, QB_PROFILE_NAME_SIZE);
    p = _qb_put_u32(p + QB_PROFILE_NAME_SIZE, n);
    for(uint32_t i = 0; i < n; i++)
        p = _qb_put_u32(p, profile->history[i]);
    p = _qb_put_u32(p, profile->play_ticks);
    p = _qb_put_u32(p, profile->moves);
    p = _qb_put_u32(p, profile->undos);
    p = _qb_put_u32(p, profile->invalid_words);
    for(int i = 0; i < QB_PROFILE_STORIES; i++)
        p = _qb_put_u32(p, profile->story_progress[i]);
    p = _qb_put_u32(p, static_cast<uint32_t>(profile->games_played));
    p = _qb_put_slot_records(p, profile->high_score, profile->high_score_extra, profile->high_score_pending);
    p = _qb_put_slot_records(p, profile->best_word, profile->best_word_extra, profile->best_word_pending);
    _qb_put_u32(p, profile->flags);
}

typedef struct
{
    const uint8_t *data;
    size_t size;
} QB_BYTES;

static bool _qb_write_bytes(ALLEGRO_FILE *file, const void *data)
{
    const QB_BYTES *bytes = static_cast<const QB_BYTES *>(data);
    // A short write counts as failure, which r7f_save_file_atomically learns through this
    // callback's result.
    return _qb_profile_fwrite(file, bytes->data, bytes->size) == bytes->size;
}

bool qb_save_profile(const QB_PROFILE *profile, const char *path)
{
    if(!profile || !path)
    {
        errno = EINVAL;
        return false;
    }
    // Limited to the capacity so that encoding does not read past the array when the two counts
    // disagree; without an array no entries are written.
    uint32_t n = profile->history ? profile->history_count : 0;
    if(n > profile->history_capacity)
        n = profile->history_capacity;
    // Three history entries give 1516 + 12 = 1528 bytes.
    QB_BYTES bytes = {nullptr, QB_PROFILE_FILE_BASE_SIZE + static_cast<size_t>(n) * 4};
    uint8_t *data = static_cast<uint8_t *>(malloc(bytes.size));
    if(!data)
        return false;
    _qb_encode_profile(profile, n, data);
    bytes.data = data;
    bool ok = r7f_save_file_atomically(path, _qb_write_bytes, &bytes);
    // Kept across free, because the caller is promised the errno of the failed save.
    int error = errno;
    free(data);
    errno = error;
    return ok;
}

bool qb_expand_profile(QB_PROFILE *profile, uint32_t n)
{
    if(!profile)
        return false;
    // Adds n entries to the capacity rather than setting it to n. The sum is taken in 64 bits so
    // that going past UINT32_MAX is noticed instead of wrapping to a small array.
    uint64_t capacity = static_cast<uint64_t>(profile->history_capacity) + n;
    if(capacity == 0)
        return true;
    if(capacity > UINT32_MAX)
        return false;
    // A new array is filled before the old one is freed, so when memory runs out the profile still
    // holds its history unchanged.
    uint32_t *history = static_cast<uint32_t *>(calloc(capacity, sizeof(uint32_t)));
    if(!history)
        return false;
    uint32_t count = profile->history_count < profile->history_capacity ? profile->history_count : profile->history_capacity;
    if(profile->history && count)
        memcpy(history, profile->history, sizeof(uint32_t) * count);
    free(profile->history);
    profile->history = history;
    profile->history_capacity = static_cast<uint32_t>(capacity);
    return true;
}

bool qb_add_profile_word(QB_PROFILE *profile, uint32_t index)
{
    if(!profile)
        return false;
    if(!profile->history || profile->history_count >= profile->history_capacity)
    {
        // At 1000 of 1000 entries the capacity grows to 2000 and the word goes to index 1000. The
        // second test catches a count so far above the capacity that one step does not reach it.
        if(!qb_expand_profile(profile, QB_PROFILE_HISTORY_STEP) || profile->history_count >= profile->history_capacity)
            return false;
    }
    profile->history[profile->history_count++] = index;
    return true;
}

/* One legacy record. Slots that no old slot maps to keep no best word (-1); with
   version 2 only the old casual, puzzle and guru best words survive. */
static bool _qb_read_legacy_record(QB_READER *reader, QB_PROFILE *profile, int version)
{
    // 804 - 256 - 4 = 544 bytes follow the history: counters 16, one story value 4, games 4, two
    // tables of 256, a skipped value 4 and flags 4.
    const uint64_t size_after_history = QB_LEGACY_RECORD_BASE_SIZE - QB_PROFILE_NAME_SIZE - 4;
    for(int i = 0; i < QB_PROFILE_SLOTS; i++)
        profile->best_word[i] = -1;
    if(!_qb_read_profile_start(reader, profile, size_after_history))
        return false;
    profile->story_progress[0] = _qb_read_u32(reader);
    profile->games_played = _qb_read_i32(reader);
    for(int i = 0; i < QB_PROFILE_SLOTS; i++)
        profile->high_score[_qb_old_slot(i)] = _qb_read_i32(reader);
    for(int i = 0; i < QB_PROFILE_SLOTS; i++)
    {
        // Version 2 trace: record 1 goes to slot 0 after pass 0 has cleared that slot, and records
        // 2 and 3 likewise reach slots 1 and 2. Record 0 goes to slot 24, which pass 24 clears,
        // and slot 63 is cleared in the last pass. Storing must therefore come before clearing
        // within a pass.
        profile->best_word[_qb_old_slot(i)] = _qb_read_i32(reader);
        if(version == 2)
            profile->best_word[i] = -1;
    }
    // Read only to move past it, so that the flags come from the right position.
    _qb_read_u32(reader);
    profile->flags = _qb_read_u32(reader);
    return reader->ok;
}

QB_LEGACY_PROFILES *_qb_read_legacy_profiles_f(ALLEGRO_FILE *file)
{
    QB_READER reader = _qb_start_reading(file);
    uint8_t header[QB_LEGACY_HEADER_SIZE];
    if(!_qb_read_bytes(&reader, header, sizeof(header)) || memcmp(header, _qb_legacy_magic, 3) != 0)
        return nullptr;
    int32_t count = static_cast<int32_t>(_qb_get_u32(header + 16));
    // Each record takes at least 804 bytes even without history, so this bounds the count, and
    // with it the allocation below, by the size of the file.
    if(count <= 0 || !_qb_has_bytes_left(&reader, static_cast<uint64_t>(count) * QB_LEGACY_RECORD_BASE_SIZE))
        return nullptr;
    QB_LEGACY_PROFILES *legacy = static_cast<QB_LEGACY_PROFILES *>(calloc(1, sizeof(QB_LEGACY_PROFILES)));
    if(!legacy)
        return nullptr;
    legacy->count = count;
    // One extra zeroed element serves as the terminator. Zeroing also gives each record a null
    // history, which lets a partly read set be destroyed.
    legacy->profile = static_cast<QB_PROFILE *>(calloc(static_cast<size_t>(count) + 1, sizeof(QB_PROFILE)));
    bool ok = legacy->profile != nullptr;
    for(int32_t i = 0; i < count && ok; i++)
        ok = _qb_read_legacy_record(&reader, &legacy->profile[i], header[15]);
    if(!ok)
    {
        qb_destroy_legacy_profiles(legacy);
        return nullptr;
    }
    // Afterwards no real record has an empty name, unlike the all-zero one behind them.
    for(int32_t i = 0; i < count; i++)
    {
        if(!legacy->profile[i].name[0])
            strcpy(legacy->profile[i].name, "ERROR");
    }
    return legacy;
}

QB_LEGACY_PROFILES *qb_read_legacy_profiles(const char *path, int *error)
{
    int ignored;
    error = error ? error : &ignored;
    ALLEGRO_FILE *file = r7f_fopen(path, "rb", error);
    if(!file)
        return nullptr;
    // Lets the errno tested after reading belong to this read and not to an earlier call.
    errno = 0;
    QB_LEGACY_PROFILES *legacy = _qb_read_legacy_profiles_f(file);
    *error = !legacy && al_ferror(file) ? (errno ? errno : EIO) : 0;
    al_fclose(file);
    return legacy;
}

QB_LEGACY_PROFILES *qb_load_legacy_profiles(const char *path)
{
    return qb_read_legacy_profiles(path, nullptr);
}

void qb_destroy_legacy_profiles(QB_LEGACY_PROFILES *legacy)
{
    if(!legacy)
        return;
    // The profiles lie in one array, so only their histories are freed singly; qb_destroy_profile
    // must not be used on them. The terminator's history is null, which free ignores.
    for(int32_t i = 0; legacy->profile && i <= legacy->count; i++)
        free(legacy->profile[i].history);
    free(legacy->profile);
    free(legacy);
}

bool qb_take_legacy_profile(QB_LEGACY_PROFILES *legacy, int index, QB_PROFILE *profile)
{
    if(!legacy || !legacy->profile || !profile || index < 0 || index >= legacy->count)
        return false;
    free(profile->history);
    *profile = legacy->profile[index];
    // The history now belongs to the profile. Without clearing these, qb_destroy_legacy_profiles
    // would free the same array again; taking the index a second time gives the record without its
    // history.
    legacy->profile[index].history = nullptr;
    legacy->profile[index].history_capacity = 0;
    legacy->profile[index].history_count = 0;
    return true;
}
