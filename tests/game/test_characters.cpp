// Characters from fixture trees made here (memory bitmaps, no display): which files
// count as characters, the sorted order, the nine required animations, the cap of
// 16, names confined to the data tree, the atlas and lookup by name; then the
// characters shipped in the assembled data directory.
#include "game/characters.h"
#include "game/instance.h"
#include "r7f/animation.h"
#include "r7f/atlas.h"
#include "r7f/bitmap.h"
#include "r7f/bitmap_internal.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "support/test_env.h"
#include "support/test_images.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Builds character directories of small images and ini files in a scratch tree, loads them through
// the game's own loaders and checks what ends up in the instance. The loaders work on paths
// relative to the working directory, so SetUp changes into the tree and TearDown has to change
// back. Each pose image has a width that depends on its slot, which lets a test tell from a first
// frame which file it came from. This constant is set during static initialization, and SetUp
// stops a test if Allegro or its image addon did not start.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

// The index is the slot number, so the order must match the instance's animation arrays:
// write_character stores pose<slot>.png under keys[slot], and the tests read it back from
// animation[slot]. For example keys[8], shadow, names pose8.png, which is 10 pixels wide.
const char *const keys[QB_CHARACTER_ANIMATIONS] = {
    "state_normal", "state_happy", "state_sad",   "state_hurt", "state_up",
    "state_down",   "state_left",  "state_right", "shadow",
};

// Creates each parent in turn by cutting the path at its slashes: "a/b" makes "a", then "a/b".
// Starting at 1 skips the empty prefix before the slash of an absolute path. The result of mkdir
// is ignored, because the leading directories usually exist already.
void make_dirs(const std::string &path)
{
    for(size_t i = 1; i <= path.size(); i++)
        if(i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0700);
}

// Owns the instance and, through its slots, the characters a scan loads. A character that a test
// loads directly with qb_load_character is in no slot, so the test must destroy it itself.
class CharacterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        // Memory bitmaps need no display. The flag has to be set before any image is created or
        // loaded.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        ASSERT_TRUE(_r7f_initialize_resource_manager(1024));
        ASSERT_TRUE(_r7f_init_bitmap_system());
        // Saved before the chdir below, since TearDown needs it to leave the scratch tree.
        ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
        // The running test's name is part of the path, so tests of this fixture do not scan each
        // other's characters.
        root = qb_scratch_dir() + "/characters/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        make_dirs(root + "/data/characters");
        ASSERT_EQ(chdir(root.c_str()), 0);
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override
    {
        // Goes over the whole array, not just up to character_count, and runs before the instance
        // that holds the pointers is destroyed.
        for(int i = 0; i < QB_MAX_CHARACTERS; i++)
            qb_destroy_character(instance->character[i]);
        qb_destroy_instance(instance);
        // Takes the first atlas until the count reaches zero, so an atlas is released even when a
        // failed assertion ended the test early. The loop depends on r7f_destroy_atlas removing
        // its entry from the list.
        while(r7f_atlases > 0)
            r7f_destroy_atlas(r7f_atlas[0]);
        EXPECT_EQ(chdir(old_cwd), 0);
        // Shut down in the reverse order of SetUp, after the characters and atlases that use
        // bitmaps are gone.
        _r7f_exit_bitmap_system();
        _r7f_uninitialize_resource_manager();
    }

    /* an image of width 2 + slot, so that each slot's animation tells which file it came from */
    void save_pose(const std::string &path, int slot)
    {
        // The directory must exist before al_save_bitmap can write into it. The path needs a
        // slash: without one, rfind finds nothing and the file name itself would become a
        // directory.
        make_dirs(path.substr(0, path.rfind('/')));
        ALLEGRO_BITMAP *image = qb_fixture_image(2 + slot, 3);
        ASSERT_TRUE(al_save_bitmap(path.c_str(), image));
        al_destroy_bitmap(image);
    }

    /* data/characters/<dir>/<file> with every key but the one left out */
    void write_character(const std::string &dir, const std::string &name, const char *left_out = nullptr,
                         const std::string &file = "character.ini")
    {
        std::string base = "data/characters/" + dir;
        std::string text = "[Character]\nname = " + name + "\n";
        for(int slot = 0; slot < QB_CHARACTER_ANIMATIONS; slot++)
        {
            // The image is written even for the key left out, so the character lacks only the ini
            // entry and not the file.
            std::string pose = "pose" + std::to_string(slot) + ".png";
            save_pose(base + "/" + pose, slot);
            if(!left_out || std::string(left_out) != keys[slot])
                text += std::string(keys[slot]) + " = " + pose + "\n";
        }
        qb_write_file(base + "/" + file, text);
    }

    // Names in array order, so one comparison checks which characters were loaded, how many and in
    // what order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> list;
        for(int i = 0; i < instance->character_count; i++)
            list.push_back(instance->character[i]->name);
        return list;
    }

    char old_cwd[PATH_MAX] = {};
    std::string root;
    QB_INSTANCE *instance = nullptr;
};

// Returns -1 for a missing animation or one without frames, a value no real width can equal, so a
// check for a positive width fails instead of reading through a null pointer.
float first_frame_width(const R7F_ANIMATION *animation)
{
    return animation && animation->data && animation->data->frames > 0 ? animation->data->frame[0]->width : -1.0f;
}

} // namespace

// The directories are written out of order, so creation order would give Second first. The third
// lies one level deeper, which the scan must also reach. Widths run from 2 in slot 0 to 10 in slot
// 8, so a strict rise from slot to slot shows that no two keys were swapped.
TEST_F(CharacterTest, LoadsInSortedOrderWithEachKeyInItsSlot)
{
    write_character("b_second", "Second");
    write_character("a_first", "First");
    write_character("c_third/deeper", "Third");
    ASSERT_TRUE(qb_load_characters(instance));
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second", "Third"}));
    for(int i = 0; i < instance->character_count; i++)
    {
        for(int slot = 1; slot < QB_CHARACTER_ANIMATIONS; slot++)
        {
            ASSERT_NE(instance->character[i]->animation[slot], nullptr);
            EXPECT_GT(first_frame_width(instance->character[i]->animation[slot]),
                      first_frame_width(instance->character[i]->animation[slot - 1]))
                << keys[slot];
        }
    }
}

TEST_F(CharacterTest, CharacterMissingAnyAnimationIsRefusedAndTheNextTakesItsSlot)
{
    for(const char *key : keys)
    {
        SCOPED_TRACE(key);
        // Runs the fixture by hand to give each key an empty instance. The files of the previous
        // round are written over, and the framework's own TearDown cleans up after the last key.
        TearDown();
        SetUp();
        write_character("a_broken", "Broken", key);
        write_character("b_good", "Good");
        ASSERT_TRUE(qb_load_characters(instance));
        EXPECT_EQ(names(), std::vector<std::string>{"Good"});
        // The broken character sorts first, so a slot kept for it would have pushed Good to index
        // 1.
        EXPECT_EQ(instance->character[1], nullptr);
    }
}

TEST_F(CharacterTest, CharacterWhoseAnimationFileIsMissingIsRefused)
{
    write_character("a_broken", "Broken");
    // Removes the image of the shadow slot while its ini entry and the other eight images stay in
    // place.
    ASSERT_EQ(unlink("data/characters/a_broken/pose8.png"), 0);
    EXPECT_EQ(qb_load_character("data/characters/a_broken/character.ini", 1.0f), nullptr);
    write_character("b_good", "Good");
    ASSERT_TRUE(qb_load_characters(instance));
    EXPECT_EQ(names(), std::vector<std::string>{"Good"});
}

TEST_F(CharacterTest, MoreThanSixteenAreCutAtSixteen)
{
    for(int i = 0; i < 17; i++)
    {
        char name[8];
        // Two digits make text order equal number order; unpadded, c10 would sort before c2. The
        // names run from c00 to c16, so c16 is the one cut.
        snprintf(name, sizeof(name), "c%02d", i);
        write_character(name, name);
    }
    ASSERT_TRUE(qb_load_characters(instance));
    ASSERT_EQ(instance->character_count, QB_MAX_CHARACTERS);
    EXPECT_EQ(names().back(), "c15");
    EXPECT_EQ(qb_get_character_by_name("c16", instance), -1);
}

TEST_F(CharacterTest, OnlyIniFilesWithANameInTheCharacterSectionCount)
{
    // Upper shows that the extension matches in any case. The others fail for one reason each: b
    // has the wrong extension, d has no name, and e has its name in another section.
    write_character("a", "Upper", nullptr, "UPPER.INI");
    write_character("b", "Text", nullptr, "character.txt");
    write_character("c", "Plain");
    qb_write_file("data/characters/d/other.ini", "[Character]\nstate_normal = pose0.png\n");
    qb_write_file("data/characters/e/misplaced.ini", "[Elsewhere]\nname = Misplaced\n");
    ASSERT_TRUE(qb_load_characters(instance));
    EXPECT_EQ(names(), (std::vector<std::string>{"Upper", "Plain"}));
}

TEST_F(CharacterTest, AnimationNamesStayInsideTheDataTree)
{
    save_pose("data/shared/shadow.png", 8);
    // This image really exists, so the row that points to it is refused for its location and not
    // for a missing file.
    save_pose("outside/shadow.png", 8);
    struct Row
    {
        const char *shadow;
        bool loads;
    };
    const std::string absolute = root + "/data/shared/shadow.png";
    // Only the form relative to the working directory loads. From data/characters/a, the second
    // row leads to the very file the first row names and is still refused, as is its absolute
    // path; the third leaves the data tree.
    const Row rows[] = {
        {"data/shared/shadow.png", true},
        {"../../shared/shadow.png", false},
        {"../../../outside/shadow.png", false},
        {absolute.c_str(), false},
    };
    for(const Row &row : rows)
    {
        SCOPED_TRACE(row.shadow);
        // Leaving shadow out keeps the line appended below from being a duplicate key. [Character]
        // is the only section, so the line lands in it, and rewriting the file each round drops
        // the previous row's line.
        write_character("a", "Guy", "shadow");
        std::string text = qb_read_file("data/characters/a/character.ini") + "shadow = " + row.shadow + "\n";
        qb_write_file("data/characters/a/character.ini", text);
        QB_CHARACTER *character = qb_load_character("data/characters/a/character.ini", 1.0f);
        EXPECT_EQ(character != nullptr, row.loads);
        qb_destroy_character(character);
    }
}

TEST_F(CharacterTest, SizeSectionFollowsTheResourceScale)
{
    make_dirs("data/characters/a");
    std::string text = "[Character]\nname = Scaled\n";
    save_pose("data/characters/a/small.png", 0);
    save_pose("data/characters/a/large.png", 6);
    for(const char *key : keys)
        text += std::string(key) + " = pose.ini\n";
    qb_write_file("data/characters/a/character.ini", text);
    qb_write_file("data/characters/a/pose.ini",
                  "[Animation]\nfilename = small.png\n[Size 1.0]\nfilename = small.png\n"
                  "[Size 2.0]\nfilename = large.png\n");
    // Must be set before the scan, which takes its scale from the instance. Scale 2 should pick
    // large.png, 8 pixels wide, and the direct load at 1.0 small.png, 2 pixels wide.
    instance->resource_scale = 2.0f;
    ASSERT_TRUE(qb_load_characters(instance));
    ASSERT_EQ(instance->character_count, 1);
    QB_CHARACTER *small = qb_load_character("data/characters/a/character.ini", 1.0f);
    ASSERT_NE(small, nullptr);
    EXPECT_GT(first_frame_width(instance->character[0]->animation[QB_CHARACTER_SHADOW]),
              first_frame_width(small->animation[QB_CHARACTER_SHADOW]));
    qb_destroy_character(small);
}

// A target size no picture can have, in the descriptions a character names, counts as
// not given: the frames keep the image's own size.
TEST_F(CharacterTest, AbsurdTargetSizesLeaveTheImagesOwnSize)
{
    save_pose("data/characters/a/pose.png", 0);
    std::string text = "[Character]\nname = Absurd\n";
    for(const char *key : keys)
        text += std::string(key) + " = pose.ini\n";
    qb_write_file("data/characters/a/character.ini", text);
    // Covers values that are not finite, finite ones too large for a 32-bit integer, and the
    // lowest 32-bit integer. The image is 2 by 3, so those must be the frame's sizes each time.
    for(const char *size : {"nan", "inf", "-inf", "1e30", "99999999999999", "-2147483648"})
    {
        qb_write_file("data/characters/a/pose.ini", std::string("[Animation]\nfilename = pose.png\ntarget_width = ") +
                                                        size + "\ntarget_height = " + size + "\n");
        QB_CHARACTER *character = qb_load_character("data/characters/a/character.ini", 1.0f);
        ASSERT_NE(character, nullptr) << size;
        for(const R7F_ANIMATION *animation : character->animation)
        {
            EXPECT_EQ(first_frame_width(animation), 2.0f) << size;
            EXPECT_EQ(animation->data->frame[0]->height, 3.0f) << size;
        }
        qb_destroy_character(character);
    }
}

TEST_F(CharacterTest, MissingDirectoryFailsTheScan)
{
    // rmdir removes only an empty directory, which holds here because no character was written.
    ASSERT_EQ(rmdir("data/characters"), 0);
    EXPECT_FALSE(qb_load_characters(instance));
    EXPECT_EQ(instance->character_count, 0);
}

TEST_F(CharacterTest, LookupIsExactAndFindsTheFirst)
{
    write_character("a", "Guru");
    write_character("b", "Quorblex Guy");
    write_character("c", "Guru");
    ASSERT_TRUE(qb_load_characters(instance));
    ASSERT_EQ(instance->character_count, 3);
    struct Row
    {
        const char *name;
        int index;
    };
    // Guru is stored at 0 and 2, and the lower index wins. A different case, a trailing space or
    // an empty name finds nothing.
    const Row rows[] = {{"Guru", 0}, {"Quorblex Guy", 1}, {"guru", -1}, {"Quorblex guy", -1}, {"Guru ", -1}, {"", -1}};
    for(const Row &row : rows)
        EXPECT_EQ(qb_get_character_by_name(row.name, instance), row.index) << row.name;
    EXPECT_EQ(qb_get_character_by_name(nullptr, instance), -1);
}

TEST_F(CharacterTest, EveryAnimationGoesOntoTheAtlas)
{
    write_character("a", "Guy");
    ASSERT_TRUE(qb_load_characters(instance));
    R7F_ATLAS *atlas = r7f_create_atlas(128, 128);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(qb_add_character_to_atlas(instance->character[0], atlas), 1);
    EXPECT_EQ(atlas->slots, QB_CHARACTER_ANIMATIONS);
    write_character("b", "Other");
    QB_CHARACTER *other = qb_load_character("data/characters/b/character.ini", 1.0f);
    ASSERT_NE(other, nullptr);
    r7f_destroy_animation(other->animation[QB_CHARACTER_HAPPY]);
    // Cleared after the destroy so that qb_destroy_character does not meet a dangling pointer. The
    // atlas then holds 9 + 8 = 17 slots.
    other->animation[QB_CHARACTER_HAPPY] = nullptr;
    EXPECT_EQ(qb_add_character_to_atlas(other, atlas), 1) << "only the animations present are added";
    EXPECT_EQ(atlas->slots, 2 * QB_CHARACTER_ANIMATIONS - 1);
    qb_destroy_character(other);
    EXPECT_EQ(qb_add_character_to_atlas(nullptr, atlas), 0);
}

TEST_F(CharacterTest, ShippedCharactersLoad)
{
    // Leaves the fixture tree so that the scan finds the build's data directory; TearDown still
    // returns to the saved one.
    ASSERT_EQ(chdir(qb_build_dir().c_str()), 0);
    ASSERT_TRUE(qb_load_characters(instance));
    for(const char *name : {"Quorblex Guy", "Guru"})
    {
        SCOPED_TRACE(name);
        int index = qb_get_character_by_name(name, instance);
        ASSERT_GE(index, 0);
        for(const R7F_ANIMATION *animation : instance->character[index]->animation)
            EXPECT_GT(first_frame_width(animation), 0.0f);
    }
}
