/*
 * Tests the table that records how objects were made, so that they can be destroyed on unload and
 * made again in the same slots on reload. fake_handler takes the place of a real loader: it builds
 * a Fake that keeps the arguments it was given, and a test compares that with what was asked for.
 * The counters made and destroyed tell whether the handler ran. The ResourceManager fixture sets
 * up the table before each test and afterwards unloads it, then frees it. Objects without an entry
 * are out of the table's reach, so the tests delete those themselves.
 */
#include "r7f/resource.h"
#include "r7f/resource_internal.h"

#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// Runs before main, where no test can report a failure, so the result is kept for SetUp to assert.
static const bool allegro_ready = al_init();

/* What the fake handler makes: a record of how it was asked for. */
struct Fake
{
    // Tells a remade object from the one before it even if both got the same address.
    int serial;
    std::string filename;
    int option;
    uintptr_t data;
    int offset;
    bool from_open_file;
    const ALLEGRO_FILE_INTERFACE *file_interface;
};

// Atomic because the last test runs the handler on two threads. SetUp resets made and destroyed
// but not serials, so no serial comes twice.
static std::atomic<int> made{0}, destroyed{0}, serials{0};
static std::atomic<bool> fail_loads{false};

/* Counts makes and destroys; a file named "fail" (or any file while fail_loads is
   set) makes nothing. */
static bool fake_handler(void **slot, ALLEGRO_FILE *fp, const char *filename, int option, uintptr_t data, int offset,
                         bool destroy)
{
    // The slot is left as it is here, so where a test finds it null after a destroy, the manager
    // cleared it.
    if(destroy)
    {
        delete static_cast<Fake *>(*slot);
        destroyed++;
        return true;
    }
    if(fail_loads || std::string(filename) == "fail")
    {
        *slot = nullptr;
        return false;
    }
    *slot = new Fake{++serials, filename, option, data, offset, fp != nullptr, al_get_new_file_interface()};
    made++;
    return true;
}

static Fake *fake(void *object)
{
    return static_cast<Fake *>(object);
}

/* A record that keeps its tracked object in a field, as bitmaps do. */
struct Holder
{
    // The table knows an entry by the address of this field, so a Holder must not move or go away
    // while it is tracked.
    void *object = nullptr;
};

/* The records live in the fixture so their slots outlive the entries until the
   table is unloaded and freed. */
class ResourceManager : public ::testing::Test
{
protected:
    Holder a, b, copy;
    std::vector<Holder> holders;

    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        ASSERT_TRUE(_r7f_initialize_resource_manager(R7F_MAX_RESOURCES));
        made = destroyed = 0;
        fail_loads = false;
    }

    void TearDown() override
    {
        // Unloading comes first because it destroys the objects still tracked through their slots,
        // which needs the entries. Both calls also run after a test has already taken the table
        // down itself.
        r7f_unload_resources();
        _r7f_uninitialize_resource_manager();
    }
};

TEST_F(ResourceManager, InitializingTwiceKeepsTheTable)
{
    r7f_load_resource(&a.object, fake_handler, "a.png", 0, 0, 0);
    EXPECT_TRUE(_r7f_initialize_resource_manager(R7F_MAX_RESOURCES));
    EXPECT_EQ(_r7f_resources, 1);
    EXPECT_EQ(_r7f_max_resources, R7F_MAX_RESOURCES);
}

TEST_F(ResourceManager, LoadWithoutSlotIsUntracked)
{
    void *object = r7f_load_resource(nullptr, fake_handler, "a.png", 1, 2, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(_r7f_resources, 0);
    EXPECT_FALSE(r7f_destroy_resource(nullptr));
    delete fake(object);
}

TEST_F(ResourceManager, LoadRecordsHowTheObjectWasMade)
{
    void *object = r7f_load_resource(&a.object, fake_handler, "a.png", 64, 5, 12);
    ASSERT_EQ(object, a.object);
    ASSERT_EQ(_r7f_resources, 1);
    R7F_RESOURCE *entry = _r7f_resource[0];
    EXPECT_EQ(entry->proc, fake_handler);
    EXPECT_STREQ(entry->filename, "a.png");
    EXPECT_EQ(entry->option, 64);
    EXPECT_EQ(entry->data, 5u);
    EXPECT_EQ(entry->offset, 12);
    EXPECT_EQ(entry->slot, &a.object);
    EXPECT_EQ(entry->file_interface, al_get_new_file_interface());
    EXPECT_EQ(fake(object)->offset, 12);
    EXPECT_FALSE(fake(object)->from_open_file);
}

TEST_F(ResourceManager, FailedOrMissingHandlerTracksNothing)
{
    EXPECT_EQ(r7f_load_resource(&a.object, fake_handler, "fail", 0, 0, 0), nullptr);
    EXPECT_EQ(r7f_load_resource(&b.object, nullptr, "b.png", 0, 0, 0), nullptr);
    EXPECT_EQ(_r7f_resources, 0);
    EXPECT_FALSE(r7f_destroy_resource(&a.object));
}

TEST_F(ResourceManager, LoadFromOpenFileRecordsItsPosition)
{
    char bytes[16] = "0123456789";
    ALLEGRO_FILE *fp = al_open_memfile(bytes, sizeof(bytes), "r");
    al_fseek(fp, 5, ALLEGRO_SEEK_SET);
    // No offset is passed: the 5 checked below comes from the file's position at the call.
    void *object = r7f_load_resource_f(&a.object, fake_handler, fp, "pack.dat", 3, 1);
    // Closed before the reload, which can then only use the recorded name and offset; the handler
    // gets no open file.
    al_fclose(fp);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(fake(object)->from_open_file);
    EXPECT_EQ(fake(object)->offset, 5);
    ASSERT_EQ(_r7f_resources, 1);
    EXPECT_EQ(_r7f_resource[0]->offset, 5);

    r7f_unload_resources();
    r7f_reload_resources();
    ASSERT_NE(a.object, nullptr);
    EXPECT_FALSE(fake(a.object)->from_open_file);
    EXPECT_EQ(fake(a.object)->filename, "pack.dat");
    EXPECT_EQ(fake(a.object)->offset, 5);
    EXPECT_EQ(r7f_load_resource_f(nullptr, fake_handler, nullptr, "x", 0, 0), nullptr);
}

TEST_F(ResourceManager, FullTableLeavesFurtherObjectsUntracked)
{
    // Sized once, before the first load: growing the vector later would move the slots whose
    // addresses the table holds. The extra holder is for the load that finds it full.
    holders.resize(R7F_MAX_RESOURCES + 1);
    for(int i = 0; i < R7F_MAX_RESOURCES; i++)
        ASSERT_NE(r7f_load_resource(&holders[i].object, fake_handler, "a.png", i, 0, 0), nullptr);
    EXPECT_EQ(_r7f_resources, R7F_MAX_RESOURCES);
    Holder &extra = holders[R7F_MAX_RESOURCES];
    // The load itself succeeds with a full table; only reload and destroy are lost for this
    // object, so it is deleted by hand.
    EXPECT_NE(r7f_load_resource(&extra.object, fake_handler, "a.png", 0, 0, 0), nullptr);
    EXPECT_EQ(_r7f_resources, R7F_MAX_RESOURCES);
    EXPECT_FALSE(r7f_destroy_resource(&extra.object));
    delete fake(extra.object);
}

/* An object a worker made is tracked without its handler running, and a lost
   display remakes it through that handler from the recorded file. */
TEST_F(ResourceManager, AdoptedObjectIsTrackedAndRemadeByItsHandler)
{
    // Its name differs from the "a.png" given on adoption, so the name after the reload shows that
    // the object was remade from the recorded arguments.
    Fake *finished = new Fake{++serials, "worker", 0, 0, 0, false, nullptr};
    EXPECT_EQ(_r7f_adopt_resource(&a.object, finished, fake_handler, "a.png", 7, 8, 9), finished);
    EXPECT_EQ(a.object, finished);
    EXPECT_EQ(made, 0);
    ASSERT_EQ(_r7f_resources, 1);
    EXPECT_EQ(_r7f_resource[0]->slot, &a.object);
    EXPECT_EQ(_r7f_resource[0]->file_interface, al_get_new_file_interface());
    r7f_unload_resources();
    EXPECT_EQ(destroyed, 1);
    r7f_reload_resources();
    ASSERT_NE(a.object, nullptr);
    EXPECT_EQ(fake(a.object)->filename, "a.png");
    EXPECT_EQ(fake(a.object)->option, 7);
    EXPECT_EQ(fake(a.object)->data, 8u);
    EXPECT_EQ(fake(a.object)->offset, 9);
    EXPECT_TRUE(r7f_destroy_resource(&a.object));
    EXPECT_EQ(_r7f_resources, 0);
}

TEST_F(ResourceManager, AdoptingNothingOrIntoAFullTableTracksNothing)
{
    EXPECT_EQ(_r7f_adopt_resource(&a.object, nullptr, fake_handler, "a.png", 0, 0, 0), nullptr);
    EXPECT_EQ(_r7f_adopt_resource(nullptr, &b, fake_handler, "b.png", 0, 0, 0), nullptr);
    EXPECT_EQ(_r7f_resources, 0);
    holders.resize(R7F_MAX_RESOURCES + 1);
    for(int i = 0; i < R7F_MAX_RESOURCES; i++)
        ASSERT_NE(r7f_load_resource(&holders[i].object, fake_handler, "a.png", i, 0, 0), nullptr);
    Fake *finished = new Fake{++serials, "worker", 0, 0, 0, false, nullptr};
    Holder &extra = holders[R7F_MAX_RESOURCES];
    // The slot is filled although no entry could be made, so the object stays with the caller.
    EXPECT_EQ(_r7f_adopt_resource(&extra.object, finished, fake_handler, "c.png", 0, 0, 0), finished);
    EXPECT_EQ(extra.object, finished);
    EXPECT_FALSE(r7f_destroy_resource(&extra.object));
    delete finished;
}

TEST_F(ResourceManager, DestroyRemovesOnlyItsOwnEntry)
{
    // Both share a file name, so only the slot address can tell the entries apart.
    r7f_load_resource(&a.object, fake_handler, "same.png", 0, 0, 0);
    r7f_load_resource(&b.object, fake_handler, "same.png", 0, 0, 0);
    ASSERT_EQ(_r7f_resources, 2);
    EXPECT_TRUE(r7f_destroy_resource(&a.object));
    EXPECT_EQ(a.object, nullptr);
    EXPECT_EQ(destroyed, 1);
    ASSERT_EQ(_r7f_resources, 1);
    EXPECT_EQ(_r7f_resource[0]->slot, &b.object);
    EXPECT_NE(b.object, nullptr);
    EXPECT_FALSE(r7f_destroy_resource(&a.object));
}

TEST_F(ResourceManager, UnloadAndReloadRefillTheSameSlots)
{
    r7f_load_resource(&a.object, fake_handler, "a.png", 1, 10, 0);
    r7f_load_resource(&b.object, fake_handler, "b.png", 2, 20, 30);
    int serial_a = fake(a.object)->serial, serial_b = fake(b.object)->serial;
    r7f_unload_resources();
    EXPECT_EQ(a.object, nullptr);
    EXPECT_EQ(b.object, nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(_r7f_resources, 2);
    r7f_reload_resources();
    ASSERT_NE(a.object, nullptr);
    ASSERT_NE(b.object, nullptr);
    EXPECT_NE(fake(a.object)->serial, serial_a);
    EXPECT_NE(fake(b.object)->serial, serial_b);
    EXPECT_EQ(fake(a.object)->filename, "a.png");
    EXPECT_EQ(fake(a.object)->option, 1);
    EXPECT_EQ(fake(a.object)->data, 10u);
    EXPECT_EQ(fake(b.object)->filename, "b.png");
    EXPECT_EQ(fake(b.object)->offset, 30);
    EXPECT_EQ(made, 4);
}

TEST_F(ResourceManager, FailedReloadLeavesSlotEmptyAndRetriesLater)
{
    r7f_load_resource(&a.object, fake_handler, "a.png", 0, 0, 0);
    r7f_unload_resources();
    fail_loads = true;
    r7f_reload_resources();
    EXPECT_EQ(a.object, nullptr);
    // A failed remake does not cost the entry, so the next reload can try again.
    EXPECT_EQ(_r7f_resources, 1);
    fail_loads = false;
    r7f_reload_resources();
    EXPECT_NE(a.object, nullptr);
}

/* An emptied slot never stands for another record's entry: destroying one record's
   empty slot removes that record's entry and nothing else. */
TEST_F(ResourceManager, EmptySlotsAreRemovedByAddress)
{
    r7f_load_resource(&a.object, fake_handler, "a.png", 0, 0, 0);
    r7f_load_resource(&b.object, fake_handler, "b.png", 0, 0, 0);
    r7f_unload_resources();
    // The unload has already destroyed b's object; removing its entry must not run the handler a
    // second time on a null object.
    int destroyed_before = destroyed;
    EXPECT_TRUE(r7f_destroy_resource(&b.object));
    EXPECT_EQ(destroyed, destroyed_before);
    ASSERT_EQ(_r7f_resources, 1);
    EXPECT_EQ(_r7f_resource[0]->slot, &a.object);
    // A null slot address matches no entry, although the entry of a now has a null object.
    EXPECT_FALSE(r7f_destroy_resource(nullptr));
    EXPECT_EQ(_r7f_resources, 1);
    r7f_reload_resources();
    EXPECT_NE(a.object, nullptr);
    EXPECT_EQ(b.object, nullptr);
}

/* Remaking into a slot that still holds an object would lose that object. */
TEST_F(ResourceManager, ReloadLeavesFilledSlotsAlone)
{
    r7f_load_resource(&a.object, fake_handler, "a.png", 0, 0, 0);
    void *kept = a.object;
    r7f_reload_resources();
    EXPECT_EQ(a.object, kept);
    EXPECT_EQ(made, 1);
}

TEST_F(ResourceManager, CloneMakesASeparatelyTrackedCopy)
{
    r7f_load_resource(&a.object, fake_handler, "a.png", 7, 8, 9);
    // The source is found by its object, the copy is made by running its handler again with the
    // recorded arguments, and the new entry goes at the end of the table.
    void *clone = r7f_clone_resource(&copy.object, a.object);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone, copy.object);
    EXPECT_NE(clone, a.object);
    EXPECT_EQ(fake(clone)->filename, "a.png");
    EXPECT_EQ(fake(clone)->option, 7);
    EXPECT_EQ(fake(clone)->data, 8u);
    EXPECT_EQ(fake(clone)->offset, 9);
    ASSERT_EQ(_r7f_resources, 2);
    EXPECT_EQ(_r7f_resource[1]->slot, &copy.object);
    EXPECT_TRUE(r7f_destroy_resource(&a.object));
    EXPECT_NE(copy.object, nullptr);
    EXPECT_EQ(_r7f_resources, 1);
}

TEST_F(ResourceManager, CloneOfUntrackedOrNoneChangesNothing)
{
    void *untracked = r7f_load_resource(nullptr, fake_handler, "a.png", 0, 0, 0);
    // Only its address is used, as an object that the slot held before; a clone that fails must
    // return that and leave it in place.
    int previous;
    copy.object = &previous;
    EXPECT_EQ(r7f_clone_resource(&copy.object, untracked), &previous);
    r7f_load_resource(&a.object, fake_handler, "a.png", 0, 0, 0);
    // Leaves a's entry with a null object, so the null source below would match it if nulls were
    // compared.
    r7f_unload_resources();
    EXPECT_EQ(r7f_clone_resource(&copy.object, nullptr), &previous);
    EXPECT_EQ(_r7f_resources, 1);
    EXPECT_EQ(r7f_clone_resource(nullptr, untracked), nullptr);
    delete fake(untracked);
}

/* Each entry is remade under the file interface it was loaded with, and the
   caller's interface is in force again afterwards. */
TEST_F(ResourceManager, ReloadUsesRecordedFileInterfaceAndRestoresTheCurrent)
{
    const ALLEGRO_FILE_INTERFACE *standard = al_get_new_file_interface();
    // Copies work like the standard interface but have their own addresses, by which the checks
    // tell them apart.
    ALLEGRO_FILE_INTERFACE custom = *standard, other = *standard;
    al_set_new_file_interface(&custom);
    r7f_load_resource(&a.object, fake_handler, "a.png", 0, 0, 0);
    al_set_new_file_interface(standard);
    r7f_load_resource(&b.object, fake_handler, "b.png", 0, 0, 0);
    r7f_unload_resources();
    // A third interface, different from both recorded ones, so that the check after the reload
    // cannot pass by chance.
    al_set_new_file_interface(&other);
    r7f_reload_resources();
    EXPECT_EQ(fake(a.object)->file_interface, &custom);
    EXPECT_EQ(fake(b.object)->file_interface, standard);
    EXPECT_EQ(al_get_new_file_interface(), &other);

    r7f_clone_resource(&copy.object, a.object);
    EXPECT_EQ(fake(copy.object)->file_interface, &custom);
    EXPECT_EQ(_r7f_resource[2]->file_interface, &custom);
    EXPECT_EQ(al_get_new_file_interface(), &other);
    // custom and other end with this function, so the thread's setting must not keep pointing at
    // them.
    al_set_new_file_interface(standard);
}

TEST_F(ResourceManager, ShowResourcesListsTheTable)
{
    r7f_load_resource(&a.object, fake_handler, "a.png", 0, 0, 0);
    testing::internal::CaptureStdout();
    r7f_show_resources();
    std::string shown = testing::internal::GetCapturedStdout();
    std::string expected = "Total resources: 1\nResource 0: a.png (" +
                           std::to_string(reinterpret_cast<uintptr_t>(a.object)) + ")\n";
    EXPECT_EQ(shown, expected);
}

TEST_F(ResourceManager, WithoutTheManagerLoadsWorkUntracked)
{
    _r7f_uninitialize_resource_manager();
    EXPECT_NE(r7f_load_resource(&a.object, fake_handler, "a.png", 0, 0, 0), nullptr);
    EXPECT_EQ(_r7f_resources, 0);
    EXPECT_FALSE(r7f_destroy_resource(&a.object));
    delete fake(a.object);
}

/* A worker loads and destroys its own resources while the main thread does the
   same and runs unload and reload; the mutex orders every table change. */
TEST_F(ResourceManager, WorkerAndMainThreadShareTheTable)
{
    const int rounds = 200;
    std::thread worker([] {
        for(int i = 0; i < rounds; i++)
        {
            // A local slot, so its entry has to be removed before the round ends. The main thread
            // may have unloaded it by then, in which case h.object is null and only the entry
            // goes.
            Holder h;
            r7f_load_resource(&h.object, fake_handler, "worker.png", i, 0, 0);
            r7f_destroy_resource(&h.object);
            delete fake(r7f_load_resource(nullptr, fake_handler, "untracked.png", i, 0, 0));
        }
    });
    r7f_load_resource(&a.object, fake_handler, "kept.png", 0, 0, 0);
    for(int i = 0; i < rounds; i++)
    {
        Holder h;
        r7f_load_resource(&h.object, fake_handler, "main.png", i, 0, 0);
        // Every tenth round, 20 times in all, and it also reaches whatever the worker has tracked
        // at that moment.
        if(i % 10 == 0)
        {
            r7f_unload_resources();
            r7f_reload_resources();
        }
        r7f_destroy_resource(&h.object);
    }
    worker.join();
    EXPECT_EQ(_r7f_resources, 1);
    EXPECT_NE(a.object, nullptr);
    // Loads and destroys cancel out, and so do unload and reload. What remains is the kept object
    // and the worker's 200 untracked ones, which are deleted without the handler and so never
    // counted as destroyed: 201.
    EXPECT_EQ(made - destroyed, 1 + rounds);
}
