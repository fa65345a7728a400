// A game instance with a dictionary read from fixture text, for tests of play that
// need no display: the Allegro system, the instance, its dictionary and the game
// and first player the tests drive. A fixture opens it first in SetUp and closes it
// last in TearDown, around what it adds of its own.
#ifndef QB_TEST_DICTIONARY_INSTANCE_H
#define QB_TEST_DICTIONARY_INSTANCE_H

#include "game/instance.h"
#include "modules/dictionary.h"
#include "support/dictionary.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

class QbDictionaryInstance : public ::testing::Test
{
protected:
    QB_INSTANCE *instance = nullptr;
    QB_GAME *game = nullptr;
    QB_PLAYER *player = nullptr;

    // Starts Allegro and makes the instance with the words ("WORD value" lines) as its
    // dictionary, written to the scratch file of that name.
    void open_instance(const std::string &file_name, const std::string &words)
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        instance->dictionary = qb_load_test_dictionary(file_name, words);
        ASSERT_NE(instance->dictionary, nullptr);
        game = &instance->game;
        player = &game->players[0];
    }

    // Frees the dictionary and the instance and stops Allegro.
    void close_instance()
    {
        if(instance)
            qb_destroy_dictionary(instance->dictionary);
        qb_destroy_instance(instance);
        instance = nullptr;
        al_uninstall_system();
    }

    // The entry of a word in the dictionary by a plain scan; -1 when it is not there.
    int word_index(const char *word) const
    {
        for(int i = 0; i < instance->dictionary->count; i++)
            if(strcmp(instance->dictionary->entry[i].word, word) == 0)
                return i;
        return -1;
    }
};

#endif
