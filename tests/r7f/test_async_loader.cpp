/*
 * Exercises an object loader that can run a load procedure at once or on a worker thread, handing
 * back a placeholder in the meantime. The load procedures make heap ints and the destroy
 * procedures log each value before deleting it, so a test can check what was destroyed, in which
 * order and through which procedure. Threaded tests hold the worker at a job's gate, start a load,
 * then open the gate directly or from a helper thread while the loader call blocks. The fixture
 * gives each test a new loader and empty logs.
 */
#include "r7f/async_loader.h"
#include "r7f/async_loader_internal.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Runs during static initialization, before any test body; SetUp asserts the result, so a failed
// start shows up as a test failure.
static const bool allegro_ready = al_init();

/* A load request: the value of the object to make, and a gate the worker waits at. */
struct Job
{
    int value = 0;
    bool gated = false;
    std::mutex mutex;
    std::condition_variable opened_signal;
    bool opened = false;
    // Atomic because the worker sets it and the test thread reads it without taking the mutex.
    std::atomic<bool> finished{false};

    void open(void)
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        opened_signal.notify_all();
    }
};

static const int PLACEHOLDER = -1;

/* Objects are heap ints; the placeholder (no data) holds -1. */
static void *load_proc(void *data)
{
    if(!data)
        return new int(PLACEHOLDER);
    Job *job = static_cast<Job *>(data);
    if(job->gated)
    {
        std::unique_lock<std::mutex> lock(job->mutex);
        // The predicate lets the worker pass when the gate was opened before it got here, and
        // sends it back to waiting after a spurious wakeup.
        job->opened_signal.wait(lock, [job] { return job->opened; });
    }
    job->finished = true;
    return new int(job->value);
}

static void *load_none_proc(void *data)
{
    // Null data still yields a placeholder, so only the real load comes back empty.
    return data ? nullptr : new int(PLACEHOLDER);
}

// Two logs let a test that starts two loads tell whose destroy procedure was used.
static std::vector<int> destroyed_a, destroyed_b;

static void destroy_a(void *object)
{
    destroyed_a.push_back(*static_cast<int *>(object));
    delete static_cast<int *>(object);
}

static void destroy_b(void *object)
{
    destroyed_b.push_back(*static_cast<int *>(object));
    delete static_cast<int *>(object);
}

// Null reads as 0, a value no test gives its job, so a missing object fails the comparison instead
// of crashing.
static int value_of(void *object)
{
    return object ? *static_cast<int *>(object) : 0;
}

static void free_object(void *object)
{
    delete static_cast<int *>(object);
}

static bool wait_ready(R7F_OBJECT_LOADER *loader)
{
    return qb_poll_until(qb_test_seconds(5.0), [&] { return r7f_object_ready(loader); }, 1);
}

/* Opens a job's gate a little later, from another thread. */
static std::thread open_later(Job &job)
{
    return std::thread([&job] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        job.open();
    });
}

class ObjectLoader : public ::testing::Test
{
protected:
    R7F_OBJECT_LOADER *loader = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        destroyed_a.clear();
        destroyed_b.clear();
        loader = r7f_create_object_loader();
        ASSERT_NE(loader, nullptr);
    }

    void TearDown() override
    {
        r7f_destroy_object_loader(loader);
        // Undoes the replacement made by FailedThreadStartLoadsAtOnce, so later tests get real
        // workers again.
        _r7f_object_loader_create_thread = al_create_thread;
    }
};

TEST_F(ObjectLoader, StartsIdle)
{
    EXPECT_FALSE(r7f_object_loading(loader));
    EXPECT_FALSE(r7f_object_ready(loader));
    EXPECT_EQ(r7f_fetch_object(loader), nullptr);
}

TEST_F(ObjectLoader, AtOnceLoadHandsOverTheObjectItself)
{
    Job job;
    job.value = 7;
    void *object = r7f_load_object(loader, load_proc, destroy_a, &job, false);
    EXPECT_EQ(value_of(object), 7);
    EXPECT_TRUE(r7f_object_ready(loader));
    EXPECT_FALSE(r7f_object_loading(loader));
    // Fetching passes ownership to the caller: the loader forgets the object, and the test has to
    // free it.
    EXPECT_EQ(r7f_fetch_object(loader), object);
    EXPECT_TRUE(destroyed_a.empty());
    EXPECT_FALSE(r7f_object_ready(loader));
    EXPECT_EQ(r7f_fetch_object(loader), nullptr);
    free_object(object);
}

TEST_F(ObjectLoader, ThreadedLoadGivesPlaceholderThenObject)
{
    Job job;
    job.value = 7;
    job.gated = true;
    void *placeholder = r7f_load_object(loader, load_proc, destroy_a, &job, true);
    EXPECT_EQ(value_of(placeholder), PLACEHOLDER);
    // These two checks cannot race with the worker, which is still held at the closed gate.
    EXPECT_TRUE(r7f_object_loading(loader));
    EXPECT_FALSE(r7f_object_ready(loader));
    job.open();
    ASSERT_TRUE(wait_ready(loader));
    // Loading stays true once the object is ready; it is the fetch that ends it.
    EXPECT_TRUE(r7f_object_loading(loader));
    void *object = r7f_fetch_object(loader);
    EXPECT_EQ(value_of(object), 7);
    // The fetch destroyed the placeholder, so that pointer must not be used from here on.
    EXPECT_EQ(destroyed_a, std::vector<int>{PLACEHOLDER});
    EXPECT_FALSE(r7f_object_loading(loader));
    EXPECT_FALSE(r7f_object_ready(loader));
    EXPECT_EQ(r7f_fetch_object(loader), nullptr);
    EXPECT_EQ(destroyed_a, std::vector<int>{PLACEHOLDER});
    free_object(object);
}

TEST_F(ObjectLoader, SecondLoadWaitsForTheRunningWorker)
{
    Job first;
    first.value = 1;
    first.gated = true;
    void *first_placeholder = r7f_load_object(loader, load_proc, destroy_a, &first, true);
    std::thread opener = open_later(first);
    Job second;
    second.value = 2;
    // Blocks until the first worker is done. Its object 1 was never fetched, so it goes through
    // destroy_a, while the second load's placeholder later goes through destroy_b.
    void *second_placeholder = r7f_load_object(loader, load_proc, destroy_b, &second, true);
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(destroyed_a, std::vector<int>{1});
    ASSERT_TRUE(wait_ready(loader));
    void *object = r7f_fetch_object(loader);
    EXPECT_EQ(value_of(object), 2);
    free_object(object);
    EXPECT_EQ(destroyed_a, std::vector<int>{1});
    EXPECT_EQ(destroyed_b, std::vector<int>{PLACEHOLDER});
    opener.join();
    /* The first placeholder was handed out and never fetched: it stays the caller's. */
    EXPECT_EQ(value_of(first_placeholder), PLACEHOLDER);
    free_object(first_placeholder);
    (void)second_placeholder;
}

TEST_F(ObjectLoader, FetchBeforeReadyGivesNoneAndDestroysTheLateObject)
{
    Job job;
    job.value = 5;
    job.gated = true;
    r7f_load_object(loader, load_proc, destroy_a, &job, true);
    std::thread opener = open_later(job);
    // An early fetch waits for the worker but still returns null. The log shows the order:
    // placeholder -1 first, then the late object 5.
    EXPECT_EQ(r7f_fetch_object(loader), nullptr);
    opener.join();
    EXPECT_TRUE(job.finished);
    EXPECT_EQ(destroyed_a, (std::vector<int>{PLACEHOLDER, 5}));
    EXPECT_FALSE(r7f_object_loading(loader));
    EXPECT_FALSE(r7f_object_ready(loader));
}

static ALLEGRO_THREAD *no_thread(void *(*)(ALLEGRO_THREAD *, void *), void *)
{
    return nullptr;
}

/* Without a worker the load runs at once; the placeholder never reached the caller,
   so the loader destroys it. */
TEST_F(ObjectLoader, FailedThreadStartLoadsAtOnce)
{
    _r7f_object_loader_create_thread = no_thread;
    Job job;
    job.value = 9;
    void *object = r7f_load_object(loader, load_proc, destroy_a, &job, true);
    EXPECT_EQ(value_of(object), 9);
    EXPECT_EQ(destroyed_a, std::vector<int>{PLACEHOLDER});
    EXPECT_FALSE(r7f_object_loading(loader));
    EXPECT_TRUE(r7f_object_ready(loader));
    EXPECT_EQ(r7f_fetch_object(loader), object);
    EXPECT_EQ(destroyed_a, std::vector<int>{PLACEHOLDER});
    free_object(object);
}

TEST_F(ObjectLoader, FailedLoadIsReadyWithNone)
{
    // The loader pointer serves merely as non-null data; load_none_proc never dereferences it.
    void *placeholder = r7f_load_object(loader, load_none_proc, destroy_a, loader, true);
    EXPECT_EQ(value_of(placeholder), PLACEHOLDER);
    ASSERT_TRUE(wait_ready(loader));
    EXPECT_EQ(r7f_fetch_object(loader), nullptr);
    EXPECT_EQ(destroyed_a, std::vector<int>{PLACEHOLDER});

    // With no load procedure there is no placeholder either, yet the load still becomes ready and
    // fetches as null.
    EXPECT_EQ(r7f_load_object(loader, nullptr, destroy_a, loader, true), nullptr);
    ASSERT_TRUE(wait_ready(loader));
    EXPECT_EQ(r7f_fetch_object(loader), nullptr);
    EXPECT_EQ(r7f_load_object(loader, nullptr, destroy_a, loader, false), nullptr);
    EXPECT_TRUE(r7f_object_ready(loader));
}

TEST_F(ObjectLoader, WithoutDestroyProcedureNothingIsDestroyed)
{
    Job job;
    job.value = 3;
    // With a null destroy procedure the placeholder survives the fetch, so the test frees both
    // ints itself.
    void *placeholder = r7f_load_object(loader, load_proc, nullptr, &job, true);
    ASSERT_TRUE(wait_ready(loader));
    void *object = r7f_fetch_object(loader);
    EXPECT_EQ(value_of(object), 3);
    EXPECT_EQ(value_of(placeholder), PLACEHOLDER);
    free_object(placeholder);
    free_object(object);
}

TEST_F(ObjectLoader, LoadAfterUnfetchedAtOnceLoadDestroysTheHeldObject)
{
    Job job;
    job.value = 4;
    r7f_load_object(loader, load_proc, destroy_a, &job, false);
    // Reusing the job is fine here because the ungated load at once has already copied 4 into its
    // object.
    job.value = 6;
    void *object = r7f_load_object(loader, load_proc, destroy_b, &job, false);
    EXPECT_EQ(destroyed_a, std::vector<int>{4});
    EXPECT_EQ(value_of(object), 6);
    EXPECT_TRUE(destroyed_b.empty());
}

TEST_F(ObjectLoader, StopJoinsAndDestroysTheUnfetchedObject)
{
    Job job;
    job.value = 8;
    job.gated = true;
    void *placeholder = r7f_load_object(loader, load_proc, destroy_a, &job, true);
    std::thread opener = open_later(job);
    r7f_stop_object_loader(loader);
    opener.join();
    EXPECT_TRUE(job.finished);
    // Only 8 is logged: stopping destroys the unfetched object but leaves the placeholder to the
    // caller, who frees it below.
    EXPECT_EQ(destroyed_a, std::vector<int>{8});
    EXPECT_FALSE(r7f_object_loading(loader));
    EXPECT_FALSE(r7f_object_ready(loader));
    /* A fetch after the stop has nothing to give and leaves the placeholder alone. */
    EXPECT_EQ(r7f_fetch_object(loader), nullptr);
    EXPECT_EQ(destroyed_a, std::vector<int>{8});
    free_object(placeholder);
}

TEST_F(ObjectLoader, DestroyWaitsForTheWorkerAndFreesTheObject)
{
    Job job;
    job.value = 2;
    job.gated = true;
    void *placeholder = r7f_load_object(loader, load_proc, destroy_a, &job, true);
    std::thread opener = open_later(job);
    r7f_destroy_object_loader(loader);
    // Keeps TearDown from destroying the same loader twice; it then passes null, which the last
    // call here also exercises.
    loader = nullptr;
    opener.join();
    EXPECT_EQ(destroyed_a, std::vector<int>{2});
    free_object(placeholder);
    r7f_destroy_object_loader(nullptr);
}
